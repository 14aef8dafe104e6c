#!/usr/bin/env bash
# Functions shared by the set-up scripts, sourced (not run): Config.ini read and written the way the programs read
# it (data/uIni.cpp), Firebird's SYSDBA.password, a new random password and the probe of the local server.
# Values always travel through the environment or pipes, never through a command line, so that a password never
# shows in a process list.

# Value of a key in a section as the programs read it: section and key names without regard to case, blanks
# around the value and one pair of surrounding quotes (double or single) removed, lines starting with ; or # left
# out, a UTF-8 mark and CR line ends ignored; the first match wins. Status 1 when the key is absent.
ini_ler() {
    SECAO=$2 CHAVE=$3 awk '
        function limpa(s) { sub(/\r$/, "", s); gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
        BEGIN { secao = tolower(ENVIRON["SECAO"]); chave = tolower(ENVIRON["CHAVE"]) }
        { linha = $0; if (NR == 1) sub(/^\xef\xbb\xbf/, "", linha); linha = limpa(linha) }
        linha ~ /^\[.*\]$/ { dentro = (tolower(limpa(substr(linha, 2, length(linha) - 2))) == secao); next }
        linha ~ /^[;#]/ { next }
        dentro && index(linha, "=") > 1 {
            if (tolower(limpa(substr(linha, 1, index(linha, "=") - 1))) == chave) {
                v = limpa(substr(linha, index(linha, "=") + 1))
                if (length(v) >= 2 && (v ~ /^".*"$/ || v ~ /^\047.*\047$/)) v = substr(v, 2, length(v) - 2)
                print v; achou = 1; exit
            }
        }
        END { exit achou ? 0 : 1 }
    ' "$1"
}

# Sets key=value in the section: the key's line is replaced where it is, or the key is added at the end of the
# section (the section at the end of the file when missing). Nothing else in the file changes; owner and mode stay.
ini_definir() {
    local arq=$1 secao=$2 chave=$3 valor=$4 novo
    novo=$(mktemp "$arq.XXXXXX")
    SECAO=$secao CHAVE=$chave VALOR=$valor awk '
        function limpa(s) { sub(/\r$/, "", s); gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
        function poe() { print ENVIRON["CHAVE"] "=" ENVIRON["VALOR"] fim; feito = 1 }
        function solta(i) { for (i = 0; i < brancas; i++) print guardada[i]; brancas = 0 }
        BEGIN { secao = tolower(ENVIRON["SECAO"]); chave = tolower(ENVIRON["CHAVE"]) }
        {
            # Files written on Windows keep their line ends.
            if (NR == 1 && $0 ~ /\r$/) fim = "\r"
            linha = $0; if (NR == 1) sub(/^\xef\xbb\xbf/, "", linha); linha = limpa(linha)
            # Blank lines at the end of the section stay after the new key.
            if (dentro && linha == "") { guardada[brancas++] = $0; next }
            if (linha ~ /^\[.*\]$/) {
                if (dentro && !feito) poe()
                dentro = (tolower(limpa(substr(linha, 2, length(linha) - 2))) == secao)
            } else if (dentro && !feito && linha !~ /^[;#]/ && index(linha, "=") > 1 &&
                       tolower(limpa(substr(linha, 1, index(linha, "=") - 1))) == chave) {
                solta()
                poe()
                next
            }
            solta()
            print
        }
        END {
            if (dentro && !feito) poe()
            solta()
            if (!feito) {
                if (NR > 0) print fim
                print "[" ENVIRON["SECAO"] "]" fim
                poe()
            }
        }
    ' "$arq" >"$novo" || { rm -f -- "$novo"; return 1; }
    chmod --reference="$arq" -- "$novo"
    chown --reference="$arq" -- "$novo"
    mv -f -- "$novo" "$arq"
}

# Adds key=value only when the key is absent; status 0 when it added it.
ini_garantir() {
    ini_ler "$1" "$2" "$3" >/dev/null && return 1
    ini_definir "$@"
}

# A new password: 32 letters and digits from the kernel's random source.
senha_gerar() {
    local s
    s=$(head -c 512 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-32)
    [[ ${#s} -eq 32 ]] || return 1
    printf '%s' "$s"
}

# The password in Firebird's SYSDBA.password, read as Debian's own scripts read it (the file is sourced by sh);
# empty when the file or the line is missing.
sysdba_ler() {
    [[ -r $1 ]] || return 0
    ARQ=$1 sh -c 'ISC_PASSWORD=; . "$ARQ" >/dev/null 2>&1; printf "%s" "$ISC_PASSWORD"' 2>/dev/null || true
}

# Writes the password into SYSDBA.password as Debian's firebird3.0-server does: every ISC_PASSWORD line replaced,
# the rest kept, owner and mode kept (root, 0600 on a new file). The value is quoted so that sh reads it back as is.
sysdba_gravar() {
    local arq=$1 senha=$2 linha novo
    if [[ $senha =~ ^[A-Za-z0-9._,:@%+=/-]*$ ]]; then
        linha="ISC_PASSWORD=\"$senha\""
    else
        linha="ISC_PASSWORD='${senha//\'/\'\\\'\'}'"
    fi
    novo=$(mktemp "$arq.XXXXXX")
    if [[ -e $arq ]]; then
        LINHA=$linha awk '
            /^[ \t]*ISC_PASSWORD=/ { if (!feito) print ENVIRON["LINHA"]; feito = 1; next }
            { print }
            END { if (!feito) print ENVIRON["LINHA"] }
        ' "$arq" >"$novo" || { rm -f -- "$novo"; return 1; }
        chmod --reference="$arq" -- "$novo"
        chown --reference="$arq" -- "$novo"
    else
        {
            echo "# Password for firebird SYSDBA user"
            echo "#"
            echo "# Kept in step with the server by prevenda-setup."
            echo ""
            echo "ISC_USER=sysdba"
            printf '%s\n' "$linha"
        } >"$novo"
        chmod 600 -- "$novo"
    fi
    mv -f -- "$novo" "$arq"
}

# The host part of a Firebird server address ("host" or "host/port") names this machine.
servidor_local() {
    local host=${1%%/*}
    host=${host,,}
    [[ $host == localhost || $host == 127.* || $host == ::1 || $host == "[::1]" ]]
}

# The addresses "localhost" resolves to, in the order the client library tries them.
enderecos_localhost() {
    local lista
    lista=$(getent ahosts localhost 2>/dev/null | awk '$2 == "STREAM" && !visto[$1]++ { print $1 }') || true
    [[ -n $lista ]] || lista=$'127.0.0.1\n::1'
    printf '%s\n' "$lista"
}

# The local server takes connections on localhost:<port> on any of its addresses (IPv4 or IPv6), as the programs
# and isql-fb connect.
servidor_ouvindo() {
    local porta=${1:-3050} e
    while read -r e; do
        [[ -n $e ]] || continue
        # shellcheck disable=SC2016 # expanded by the inner shell
        ENDERECO=$e PORTA=$porta timeout 2 bash -c '</dev/tcp/$ENDERECO/$PORTA' 2>/dev/null && return 0
    done < <(enderecos_localhost)
    return 1
}

# The indexes of Telvo's consumo that every export's reads run down, by our own names. Telvo's schema is the
# shop's: they are made or taken away only when asked (prevenda-setup --indices-telvo), and only ours are ever
# removed. The database is "host[/port]:path"; the password travels in ISC_PASSWORD.
telvo_indices=("PREVENDA_CONSUMO_STATUS|CSO_STATUS|0|create index PREVENDA_CONSUMO_STATUS on consumo (cso_status)"
    "PREVENDA_CONSUMO_NUMERO_DESC|CSO_NUMERO|1|create descending index PREVENDA_CONSUMO_NUMERO_DESC on consumo (cso_numero)")

telvo_isql() {
    local banco=$1
    shift
    printf '%s\n' "$@" | ISC_USER=${ISC_USER:-SYSDBA} isql-fb -q -bail -ch UTF8 "$banco"
}

# The name of an active index of consumo whose first column is $2 (a descending one when $3 is 1); empty when
# none covers it.
telvo_indice_que_cobre() {
    local banco=$1 coluna=$2 descendente=$3 filtro=
    [[ $descendente == 1 ]] && filtro=" and i.rdb\$index_type = 1"
    telvo_isql "$banco" "set heading off;" \
        "select first 1 trim(i.rdb\$index_name) from rdb\$indices i join rdb\$index_segments s on s.rdb\$index_name = i.rdb\$index_name where i.rdb\$relation_name = 'CONSUMO' and s.rdb\$field_name = '$coluna' and s.rdb\$field_position = 0 and coalesce(i.rdb\$index_inactive, 0) = 0 and i.rdb\$expression_blr is null$filtro order by 1;" |
        awk 'NF { print $1; exit }'
}

telvo_tem_consumo() {
    local n
    n=$(telvo_isql "$1" "set heading off;" \
        "select count(*) from rdb\$relations where rdb\$relation_name = 'CONSUMO';" | awk 'NF { print $1; exit }')
    [[ $n == 1 ]]
}

# Creates each of our indexes whose column no index covers yet; says what it did for each one.
telvo_indices_criar() {
    local banco=$1 item nome coluna descendente ddl existente
    telvo_tem_consumo "$banco" || return 1
    for item in "${telvo_indices[@]}"; do
        IFS='|' read -r nome coluna descendente ddl <<<"$item"
        existente=$(telvo_indice_que_cobre "$banco" "$coluna" "$descendente") || return 1
        if [[ -n $existente ]]; then
            echo "$nome: ${coluna,,} já coberta pelo índice $existente; nada criado"
        else
            telvo_isql "$banco" "$ddl;" "commit;" >/dev/null || return 1
            echo "$nome: criado"
        fi
    done
}

# Drops our indexes, and only ours, where they exist.
telvo_indices_remover() {
    local banco=$1 item nome existe
    for item in "${telvo_indices[@]}"; do
        nome=${item%%|*}
        existe=$(telvo_isql "$banco" "set heading off;" \
            "select count(*) from rdb\$indices where rdb\$index_name = '$nome' and rdb\$relation_name = 'CONSUMO';" |
            awk 'NF { print $1; exit }') || return 1
        if [[ $existe == 1 ]]; then
            telvo_isql "$banco" "drop index $nome;" "commit;" >/dev/null || return 1
            echo "$nome: removido"
        else
            echo "$nome: não existe; nada removido"
        fi
    done
}
