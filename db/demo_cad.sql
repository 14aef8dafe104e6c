/* Demo rows for the Telvo catalogue. This file is UTF-8; the catalogue is
   WIN1252, so the connection character set must be declared for the server
   to transcode the accents. */
set names UTF8;

/* Products: weighed goods (unit KG) have short codes that scale labels carry
   and no barcode; packaged goods have one or two EAN-13 barcodes. */
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000001', 'Maçã Fuji kg', 'KG', 9.98);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000002', 'Banana Prata kg', 'KG', 5.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000003', 'Tomate Italiano kg', 'KG', 7.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000004', 'Batata Inglesa kg', 'KG', 4.59);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000005', 'Cebola Nacional kg', 'KG', 3.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000010', 'Pão Francês kg', 'KG', 14.90);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000011', 'Mamão Formosa kg', 'KG', 6.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000123', 'Café Torrado e Moído 500g', 'UN', 12.90);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000124', 'Açúcar Refinado 1kg', 'UN', 4.79);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000125', 'Arroz Branco Tipo 1 5kg', 'UN', 27.90);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000126', 'Feijão Carioca 1kg', 'UN', 8.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000127', 'Feijão Preto 1kg', 'UN', 9.29);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000128', 'Óleo de Soja 900ml', 'UN', 6.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000129', 'Macarrão Espaguete 500g', 'UN', 4.29);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000130', 'Farinha de Mandioca 500g', 'UN', 5.19);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000131', 'Sal Refinado 1kg', 'UN', 2.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000132', 'Leite UHT Integral 1L', 'UN', 4.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000133', 'Manteiga com Sal 200g', 'UN', 11.29);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000134', 'Requeijão Cremoso 200g', 'UN', 7.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000135', 'Iogurte Natural 170g', 'UN', 2.79);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000136', 'Biscoito D''Ouro 200g', 'UN', 3.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000137', 'Biscoito Cream Cracker 400g', 'UN', 5.89);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000138', 'Chocolate ao Leite 90g', 'UN', 5.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000139', 'Refrigerante Guaraná 2L', 'UN', 8.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000140', 'Água Mineral sem Gás 500ml', 'UN', 1.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000141', 'Suco de Laranja Integral 1L', 'UN', 9.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000142', 'Cerveja Pilsen Lata 350ml', 'UN', 3.79);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000143', 'Café Solúvel Tradicional 100g', 'UN', 13.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000144', 'Sabão em Pó 1kg', 'UN', 11.90);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000145', 'Detergente Líquido Neutro 500ml', 'UN', 2.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000146', 'Papel Higiênico Folha Dupla 12 Rolos', 'UN', 19.90);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000147', 'Creme Dental Menta 90g', 'UN', 4.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000148', 'Sabonete de Glicerina 90g', 'UN', 2.19);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000149', 'Esponja de Aço 8 Unidades', 'UN', 3.29);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000150', 'Pilha Alcalina AA c/ 2', 'UN', 10.00);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000151', 'Ovos Brancos Grandes Dúzia', 'DZ', 11.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000152', 'Pão de Forma Integral 500g', 'UN', 8.79);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000153', 'Pão de Queijo Congelado 400g', 'UN', 12.49);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000000154', 'Linguiça Toscana kg', 'KG', 21.90);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000012345', 'Queijo Minas Frescal kg', 'KG', 10.99);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000012346', 'Presunto Cozido Fatiado kg', 'KG', 32.90);
insert into produto (procod, prodes, prounid, proprc1) values ('00000000012347', 'Muçarela Fatiada kg', 'KG', 39.90);

/* Barcodes, zero-filled to 14 like every code the terminal looks up. */
insert into produtoaux (procodaux, procod) values ('07891234567895', '00000000000123');
insert into produtoaux (procodaux, procod) values ('07891000100103', '00000000000123');
insert into produtoaux (procodaux, procod) values ('07891000200117', '00000000000124');
insert into produtoaux (procodaux, procod) values ('07891000300121', '00000000000125');
insert into produtoaux (procodaux, procod) values ('07891000400135', '00000000000126');
insert into produtoaux (procodaux, procod) values ('07891000400203', '00000000000127');
insert into produtoaux (procodaux, procod) values ('07891000500149', '00000000000128');
insert into produtoaux (procodaux, procod) values ('07891000600153', '00000000000129');
insert into produtoaux (procodaux, procod) values ('07891000700167', '00000000000130');
insert into produtoaux (procodaux, procod) values ('07891000800171', '00000000000131');
insert into produtoaux (procodaux, procod) values ('07896100012349', '00000000000132');
insert into produtoaux (procodaux, procod) values ('07896100012417', '00000000000133');
insert into produtoaux (procodaux, procod) values ('07896100012585', '00000000000134');
insert into produtoaux (procodaux, procod) values ('07896100012653', '00000000000135');
insert into produtoaux (procodaux, procod) values ('07896023005114', '00000000000136');
insert into produtoaux (procodaux, procod) values ('07896023005282', '00000000000137');
insert into produtoaux (procodaux, procod) values ('07896023005350', '00000000000138');
insert into produtoaux (procodaux, procod) values ('07898987654322', '00000000000139');
insert into produtoaux (procodaux, procod) values ('07898987654490', '00000000000140');
insert into produtoaux (procodaux, procod) values ('07898987654568', '00000000000141');
insert into produtoaux (procodaux, procod) values ('07898987654636', '00000000000141');
insert into produtoaux (procodaux, procod) values ('07898987654704', '00000000000142');
insert into produtoaux (procodaux, procod) values ('07891000100271', '00000000000143');
insert into produtoaux (procodaux, procod) values ('07893001000185', '00000000000144');
insert into produtoaux (procodaux, procod) values ('07893001000253', '00000000000145');
insert into produtoaux (procodaux, procod) values ('07893001000321', '00000000000146');
insert into produtoaux (procodaux, procod) values ('07893001000499', '00000000000147');
insert into produtoaux (procodaux, procod) values ('07893001000567', '00000000000148');
insert into produtoaux (procodaux, procod) values ('07893001000635', '00000000000149');
insert into produtoaux (procodaux, procod) values ('07893001000703', '00000000000150');
insert into produtoaux (procodaux, procod) values ('07896023005428', '00000000000152');

insert into funcionario (funcod, fundes, funinativo) values ('000007', 'JOÃO PEREIRA', 'N');
insert into funcionario (funcod, fundes, funinativo) values ('000012', 'MARIA DA SILVA', 'N');
insert into funcionario (funcod, fundes, funinativo) values ('000099', 'CARLOS ANTÔNIO', 'S');

/* FZDTRC 'S' marks the card tenders. */
insert into FINALIZADORA (FZDCOD, FZDDES, FZDTRC) values (1, 'Dinheiro', 'N');
insert into FINALIZADORA (FZDCOD, FZDDES, FZDTRC) values (2, 'Cartão Débito', 'S');
insert into FINALIZADORA (FZDCOD, FZDDES, FZDTRC) values (3, 'Cartão Crédito', 'S');
insert into FINALIZADORA (FZDCOD, FZDDES, FZDTRC) values (4, 'PIX', 'N');

commit;
