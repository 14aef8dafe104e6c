#!/usr/bin/env bash
# Brings a local database made by an earlier db/local.sql up to date, in place, keeping every row.
# Usage: ISC_PASSWORD=... migrar_local.sh localhost:/path/BD.FDB   (the password never goes on the command line)
set -euo pipefail
banco=${1:?uso: migrar_local.sh <servidor:banco>}
: "${ISC_PASSWORD:?a senha do sysdba vem em ISC_PASSWORD}"

msg() { echo "migrar_local: $*"; }
isql() { isql-fb -q -bail -ch UTF8 -user SYSDBA "$banco"; }
valor() { { echo "set heading off;"; cat; } | isql | tr -dc '0-9-'; }

# Weights keep their third decimal: vendaitem.QTDADE made with two decimals gets three, every value copied over.
# Firebird cannot widen a scale in place, so the values pass through QTDADE3; a run stopped half way is picked up
# where it stopped.
escala=$(valor <<'SQL'
select rf.rdb$field_name, f.rdb$field_scale from rdb$relation_fields rf join rdb$fields f
  on f.rdb$field_name = rf.rdb$field_source
  where rf.rdb$relation_name = 'VENDAITEM' and rf.rdb$field_name = 'QTDADE';
SQL
)
tem_qtdade3=$(valor <<'SQL'
select count(*) from rdb$relation_fields where rdb$relation_name = 'VENDAITEM' and rdb$field_name = 'QTDADE3';
SQL
)
if [[ $escala == -2 || $tem_qtdade3 == 1 ]]; then
    msg "vendaitem.QTDADE passa a ter três casas decimais"
    {
        echo "set autoddl off;"
        if [[ $tem_qtdade3 != 1 ]]; then
            echo "alter table vendaitem add QTDADE3 numeric(18,3);"
            echo "commit;"
        fi
        if [[ $escala == -2 ]]; then
            echo "update vendaitem set QTDADE3 = QTDADE;"
            echo "alter table vendaitem drop QTDADE;"
        fi
        echo "alter table vendaitem alter column QTDADE3 to QTDADE;"
        echo "commit;"
        echo "alter table vendaitem alter column QTDADE position 5;"
        echo "commit;"
    } | isql >/dev/null
fi

# Key M opens the side menu (function 100), in a local database made before that function existed: only while M
# runs nothing and no key runs 100, so a binding chosen in the settings window stays.
menu_livre=$(valor <<'SQL'
select count(*) from teclas where NOME = 'M' and (FUNCAOTECLA is null or trim(FUNCAOTECLA) = '')
  and not exists(select 1 from teclas t where trim(t.FUNCAOTECLA) = '100');
SQL
)
if [[ $menu_livre == 1 ]]; then
    msg "a tecla M passa a abrir o menu (função 100)"
    {
        echo "update teclas set FUNCAOTECLA = '100' where NOME = 'M'"
        echo "  and (FUNCAOTECLA is null or trim(FUNCAOTECLA) = '')"
        echo "  and not exists(select 1 from teclas t where trim(t.FUNCAOTECLA) = '100');"
        echo "commit;"
    } | isql >/dev/null
fi

# The PIX settings, in a local database made before them: each column added where it is missing, empty.
for coluna in "PIX_CHAVE varchar(77)" "PIX_NOME varchar(25)" "PIX_CIDADE varchar(15)" "PIX_FINALIZADORA varchar(10)"; do
    nome=${coluna%% *}
# The catalogue copy's settings, each column added once with its default filled in on the existing row.
for coluna in "CATALOGO_MINUTOS integer default 10:10" "CATALOGO_LIMITE_MS integer default 300:300" \
              "CATALOGO_OFFLINE char(1) default 'S':'S'"; do
    definicao=${coluna%:*}
    nome=${definicao%% *}
    tem=$(valor <<SQL
select count(*) from rdb\$relation_fields where rdb\$relation_name = 'CONFIG' and rdb\$field_name = '$nome';
SQL
)
    if [[ $tem == 0 ]]; then
        msg "config ganha a coluna $nome (PIX)"
        {
            echo "alter table config add $coluna;"
            echo "commit;"
            echo "update config set $nome = '';"
# The slip printer's columns of config, each added where it is missing and set to its default (no printer).
impressora_colunas=(
    "IMPRESSORA varchar(255) default ''|''"
    "IMPRESSORA_COLUNAS integer default 48|48"
    "IMPRESSORA_CODEPAGE integer default 860|860"
    "IMPRESSORA_CABECALHO varchar(1000) default ''|''"
    "IMPRESSORA_AUTO char(1) default 'N'|'N'"
    "GAVETA char(1) default 'N'|'N'"
    "IMPRESSORA_ULTIMA_VENDA integer|"
    "IMPRESSORA_ULTIMA_FICHA integer|"
)
for linha in "${impressora_colunas[@]}"; do
    definicao=${linha%%|*}
    padrao=${linha#*|}
    coluna=${definicao%% *}
    existe=$(valor <<SQL
select count(*) from rdb\$relation_fields where rdb\$relation_name = 'CONFIG' and rdb\$field_name = '$coluna';
SQL
)
    if [[ $existe == 0 ]]; then
        msg "config ganha a coluna $coluna"
        {
            echo "alter table config add $definicao;"
            echo "commit;"
            [[ -n $padrao ]] && echo "update config set $coluna = $padrao where $coluna is null;"
    if [[ $tem != 1 ]]; then
        msg "config ganha a coluna $nome"
        {
            echo "alter table config add $definicao;"
            echo "commit;"
            echo "update config set $nome = ${coluna##*:} where $nome is null;"
            echo "commit;"
        } | isql >/dev/null
    fi
done
# Supervisors and the audit trail, in a local database made before they existed: each table, the exception and
# the trigger only where it is missing, so a run stopped half way is picked up where it stopped.
tabela_falta() {
    [[ $(valor <<<"select count(*) from rdb\$relations where rdb\$relation_name = '$1';") == 0 ]]
}
if tabela_falta SUPERVISOR; then
    msg "tabela SUPERVISOR"
    isql >/dev/null <<'SQL'
create table SUPERVISOR (FUNCIONARIO integer not null, NOME varchar(100), HASH varchar(255) not null,
  ALTERADO timestamp, constraint PK_SUPERVISOR primary key (FUNCIONARIO));
commit;
SQL
fi
if tabela_falta SUPERVISOR_ACAO; then
    msg "tabela SUPERVISOR_ACAO"
    isql >/dev/null <<'SQL'
create table SUPERVISOR_ACAO (ACAO varchar(30) not null, EXIGE char(1) not null,
  constraint PK_SUPERVISOR_ACAO primary key (ACAO));
commit;
SQL
fi
if tabela_falta SUPERVISOR_BLOQUEIO; then
    msg "tabela SUPERVISOR_BLOQUEIO"
    isql >/dev/null <<'SQL'
create table SUPERVISOR_BLOQUEIO (ID integer not null, FALHAS integer default 0 not null, ATE timestamp,
  constraint PK_SUPERVISOR_BLOQUEIO primary key (ID));
commit;
SQL
fi
if tabela_falta AUDITORIA; then
    msg "tabela AUDITORIA"
    isql >/dev/null <<'SQL'
create table AUDITORIA (ID integer generated by default as identity not null, QUANDO timestamp not null,
  TERMINAL varchar(20), IDCAIXA integer, OPERADOR integer, SUPERVISOR integer, ACAO varchar(30) not null,
  VENDAID integer, ITEM integer, VALOR numeric(18,2), DETALHE varchar(200), RESULTADO char(1) not null,
  constraint PK_AUDITORIA primary key (ID));
create index IX_AUDITORIA_IDCAIXA on AUDITORIA (IDCAIXA);
commit;
SQL
fi
if [[ $(valor <<<"select count(*) from rdb\$exceptions where rdb\$exception_name = 'E_AUDITORIA_SO_ACRESCENTA';") == 0 ]]; then
    isql >/dev/null <<'SQL'
create exception E_AUDITORIA_SO_ACRESCENTA 'A auditoria não pode ser alterada nem apagada.';
commit;
SQL
fi
if [[ $(valor <<<"select count(*) from rdb\$triggers where rdb\$trigger_name = 'AUDITORIA_SO_ACRESCENTA';") == 0 ]]; then
    msg "a AUDITORIA passa a recusar alterações e exclusões"
    isql >/dev/null <<'SQL'
set term ^ ;
create trigger AUDITORIA_SO_ACRESCENTA for AUDITORIA active before update or delete position 0
as begin exception E_AUDITORIA_SO_ACRESCENTA; end^
set term ; ^
commit;
SQL

# Key R reprints the last slip (function 150), only while R runs nothing and no key runs 150.
reimprimir_livre=$(valor <<'SQL'
select count(*) from teclas where NOME = 'R' and (FUNCAOTECLA is null or trim(FUNCAOTECLA) = '')
  and not exists(select 1 from teclas t where trim(t.FUNCAOTECLA) = '150');
SQL
)
if [[ $reimprimir_livre == 1 ]]; then
    msg "a tecla R passa a reimprimir o último cupom (função 150)"
    {
        echo "update teclas set FUNCAOTECLA = '150' where NOME = 'R'"
        echo "  and (FUNCAOTECLA is null or trim(FUNCAOTECLA) = '')"
        echo "  and not exists(select 1 from teclas t where trim(t.FUNCAOTECLA) = '150');"

# Key U refreshes the catalogue copy (function 160), only while U runs nothing and no key runs 160.
catalogo_livre=$(valor <<'SQL'
select count(*) from teclas where NOME = 'U' and (FUNCAOTECLA is null or trim(FUNCAOTECLA) = '')
  and not exists(select 1 from teclas t where trim(t.FUNCAOTECLA) = '160');
SQL
)
if [[ $catalogo_livre == 1 ]]; then
    msg "a tecla U passa a atualizar a cópia do catálogo (função 160)"
    {
        echo "update teclas set FUNCAOTECLA = '160' where NOME = 'U'"
        echo "  and (FUNCAOTECLA is null or trim(FUNCAOTECLA) = '')"
        echo "  and not exists(select 1 from teclas t where trim(t.FUNCAOTECLA) = '160');"
        echo "commit;"
    } | isql >/dev/null
fi
