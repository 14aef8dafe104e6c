/* Minimal Telvo server database: the consumption tickets the terminal
   writes. Create the database with DEFAULT CHARACTER SET WIN1252. */

create table consumo (
    cso_numero        integer not null,
    ficcod            varchar(10) not null,
    funcod            char(6),
    cso_data_emissao  timestamp,
    cso_hora_emissao  char(4),
    cso_valor         numeric(18,2),
    cso_status        char(1),
    constraint PK_CONSUMO primary key (cso_numero)
);

/* No key: one ticket may carry the same product on several lines. */
create table consumo_item (
    cso_numero        integer not null,
    Procod            char(14) not null,
    funcod            char(6),
    csi_qtd_venda     numeric(18,3) not null,
    CSI_PRECO_VENDA   numeric(18,2),
    csi_tipo_preco    char(1),
    csi_status        char(1),
    csi_ficha_origem  varchar(10),
    csihorlanc        char(4),
    CSO_ORIGEM        integer
);

create index IX_CONSUMO_ITEM_NUMERO on consumo_item (cso_numero);

commit;
