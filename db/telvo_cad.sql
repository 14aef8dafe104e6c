/* Minimal Telvo catalogue: only what the terminal reads. Create the database
   with DEFAULT CHARACTER SET WIN1252, as real installations do; clients connect
   as UTF8 and the server transcodes. */

create table produto (
    procod   char(14) not null,
    /* Case- and accent-insensitive, so that the upper-case description search
       finds "Café" when "CAFÉ" or "CAFE" is typed. */
    prodes   varchar(80) collate WIN_PTBR,
    prounid  varchar(6),
    proprc1  numeric(18,2),
    constraint PK_PRODUTO primary key (procod)
);

/* No foreign key to produto: Telvo keeps codes that may point nowhere. */
create table produtoaux (
    procodaux  char(14) not null,
    procod     char(14) not null,
    constraint PK_PRODUTOAUX primary key (procodaux)
);

create index IX_PRODUTOAUX_PROCOD on produtoaux (procod);

create table funcionario (
    funcod      char(6) not null,
    fundes      varchar(30),
    funinativo  char(1),
    constraint PK_FUNCIONARIO primary key (funcod)
);

create table FINALIZADORA (
    FZDCOD  integer not null,
    FZDDES  varchar(40),
    FZDTRC  char(1),
    constraint PK_FINALIZADORA primary key (FZDCOD)
);

commit;
