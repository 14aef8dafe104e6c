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

# The catalogue copy's settings, each column added once with its default filled in on the existing row.
for coluna in "CATALOGO_MINUTOS integer default 10:10" "CATALOGO_LIMITE_MS integer default 300:300" \
              "CATALOGO_OFFLINE char(1) default 'S':'S'"; do
    definicao=${coluna%:*}
    nome=${definicao%% *}
    tem=$(valor <<SQL
select count(*) from rdb\$relation_fields where rdb\$relation_name = 'CONFIG' and rdb\$field_name = '$nome';
SQL
)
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
