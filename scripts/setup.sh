#!/usr/bin/env bash
# Prepares a Debian 12 machine for building, testing and running the terminal:
# packages, the Firebird server, the group whose accounts run the terminal, the
# Windows folder with Config.ini, the sysdba password and the three databases.
# Run as root (through sudo from the operator's account, which then joins the
# group); safe to run again, it never overwrites a database or a setting that
# already exists. Installed with the package it runs as prevenda-setup: no build
# tools, programs beside it in bin.
#
#   setup.sh                           prepares the machine (above)
#   setup.sh --indices-telvo           creates our two indexes on consumo in the Telvo server database the
#                                      terminal exports to, where no index covers those columns yet
#   setup.sh --remover-indices-telvo   drops those two indexes (only ours)
set -euo pipefail

raiz=$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
criar_banco=$raiz/scripts/criar_banco.sh
# shellcheck source=scripts/comum.sh
. "$raiz/scripts/comum.sh"
# A checkout builds into build/bin; an installed system keeps this folder at <prefix>/share/prevenda.
if [[ -e $raiz/CMakeLists.txt ]]; then
    instalado=0
    programas=$raiz/build/bin
else
    instalado=1
    programas=$(realpath -m -- "$raiz/../../bin")
fi

msg() { echo "setup: $*"; }
falha() {
    echo "setup: ERRO: $*" >&2
    exit 1
}

modo=preparar
case ${1:-} in
'') ;;
--indices-telvo) modo=criar_indices ;;
--remover-indices-telvo) modo=remover_indices ;;
*) falha "opção desconhecida: $1 (aceita só --indices-telvo ou --remover-indices-telvo)" ;;
esac
[[ $# -le 1 ]] || falha "uma opção por vez"

[[ $(id -u) -eq 0 ]] || falha "execute como root"

# --- Telvo's indexes, only when asked ----------------------------------------------------
# The terminal never changes Telvo's schema by itself: the shop asks for these, knowing which database they go to.
if [[ $modo != preparar ]]; then
    windir=$(realpath -m -- "${PREVENDA_WINDIR:-/var/lib/prevenda}")
    ini=$windir/Config.ini
    [[ -r $ini && -e $windir/DB/BD.FDB ]] || falha "rode antes prevenda-setup sem opções: falta $ini ou $windir/DB/BD.FDB"
    export ISC_USER=SYSDBA
    senha=$(ini_ler "$ini" FIREBIRD Senha) || senha=
    senha_local=$(ini_ler "$ini" FIREBIRD SenhaLocal) || senha_local=$senha
    [[ -n $senha_local ]] || falha "falta [FIREBIRD] Senha em $ini"
    # The Telvo server the terminal exports to, as the set-up and the settings window leave it in BD.FDB.
    telvo=$(printf '%s\n' "set heading off;" \
        "select trim(coalesce(IPTELVOSERVER, '')) || '|' || trim(coalesce(PATHTELVOSERVER, '')) from config;" |
        ISC_PASSWORD=$senha_local isql-fb -q -bail -ch UTF8 "localhost:$windir/DB/BD.FDB" | awk 'NF { print; exit }') ||
        falha "não foi possível ler o servidor Telvo em $windir/DB/BD.FDB"
    telvo=$(sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$telvo")
    servidor_telvo=${telvo%%|*}
    caminho_telvo=${telvo#*|}
    [[ -n $servidor_telvo && -n $caminho_telvo ]] ||
        falha "o servidor Telvo não está configurado em $windir/DB/BD.FDB (janela de configurações)"
    banco_telvo=$servidor_telvo:$caminho_telvo
    # As the programs choose: this machine's password for a server on this machine, Telvo's otherwise.
    senha_telvo=$senha
    servidor_local "$servidor_telvo" && senha_telvo=$senha_local
    [[ -n $senha_telvo ]] || falha "falta [FIREBIRD] Senha em $ini: a senha dos bancos do Telvo"
    export ISC_PASSWORD=$senha_telvo
    if [[ $modo == criar_indices ]]; then
        msg "no banco do Telvo $banco_telvo, tabela consumo: criando PREVENDA_CONSUMO_STATUS (cso_status) e PREVENDA_CONSUMO_NUMERO_DESC (cso_numero, descendente), cada um só se nenhum índice já cobre a coluna"
        telvo_indices_criar "$banco_telvo" | while read -r l; do msg "$l"; done ||
            falha "não foi possível criar os índices em $banco_telvo (a tabela consumo existe? o servidor aceita a senha?)"
    else
        msg "no banco do Telvo $banco_telvo, tabela consumo: removendo PREVENDA_CONSUMO_STATUS e PREVENDA_CONSUMO_NUMERO_DESC (só estes, criados pelo prevenda-setup)"
        telvo_indices_remover "$banco_telvo" | while read -r l; do msg "$l"; done ||
            falha "não foi possível remover os índices em $banco_telvo"
    fi
    msg "pronto"
    exit 0
fi

# --- packages ----------------------------------------------------------------
if [[ $instalado -eq 0 ]]; then
    pacotes=(
        cmake g++ make
        qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase qt6-svg-dev libqt6svg6 qt6-translations-l10n
        firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
        fonts-roboto fonts-comic-neue fonts-dejavu-core xvfb xauth libbenchmark-dev libgl-dev poppler-utils ninja-build
        pkgconf libqrencode-dev libsodium-dev zbar-tools
    )
else
    # The package's own dependencies bring these; a `cmake --install` may not have.
    pacotes=(libqt6sql6-ibase libqt6svg6 firebird3.0-server firebird3.0-utils fonts-roboto fonts-comic-neue)
fi
# One query for all: one per package took a second on every start.
declare -A instalados=()
while read -r nome estado; do
    [[ $estado == *' ok installed' ]] && instalados[$nome]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${pacotes[@]}" 2>/dev/null || true)
faltando=()
for p in "${pacotes[@]}"; do
    [[ -n ${instalados[$p]:-} ]] || faltando+=("$p")
done
if [[ ${#faltando[@]} -eq 0 ]]; then
    msg "pacotes já instalados"
else
    msg "instalando: ${faltando[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${faltando[@]}"
fi

# --- Firebird server -----------------------------------------------------------
# Debian's server binds "localhost", which may be ::1 before 127.0.0.1: probed on every address of localhost, as
# the programs and isql-fb connect.
if servidor_ouvindo 3050; then
    msg "servidor Firebird já está no ar"
else
    msg "iniciando o servidor Firebird"
    # Its own session, so that the server outlives the shell or job that started it.
    setsid /etc/init.d/firebird3.0 start >/dev/null
    for _ in $(seq 1 60); do
        servidor_ouvindo 3050 && break
        sleep 0.5
    done
    servidor_ouvindo 3050 ||
        falha "o servidor Firebird não aceita conexões em localhost:3050 ($(enderecos_localhost | paste -sd ' ')); veja /var/log/firebird/"
fi

# --- the accounts that run the terminal -------------------------------------------------
# The terminal writes its lock, log, export journal and saved reports in the Windows folder and reads the
# database password from Config.ini: both belong to this group, whose members run the terminal.
grupo=prevenda
if ! getent group "$grupo" >/dev/null; then
    groupadd --system "$grupo"
    msg "grupo $grupo criado: as contas dele rodam o terminal"
fi
novos_membros=()
por_no_grupo() {
    if id -nG -- "$1" | tr ' ' '\n' | grep -qxF -- "$grupo"; then
        msg "a conta $1 está no grupo $grupo"
    else
        usermod -a -G "$grupo" "$1"
        novos_membros+=("$1")
        msg "a conta $1 entrou no grupo $grupo"
    fi
}
operador=
if [[ -n ${SUDO_USER:-} && $SUDO_USER != root ]] && id -u -- "$SUDO_USER" >/dev/null 2>&1; then
    operador=$SUDO_USER
    por_no_grupo "$operador"
fi

# --- Windows folder --------------------------------------------------------------
windir=$(realpath -m -- "${PREVENDA_WINDIR:-/var/lib/prevenda}")
dbdir=$windir/DB
[[ $windir != *"'"* ]] || falha "pasta com aspas não suportada: $windir"
# The folder is given to the group: never a folder of the system itself.
[[ $windir == /*/* ]] || falha "a pasta do sistema precisa ficar dentro de outra pasta: $windir"
mkdir -p -- "$dbdir"
# The group writes here (lock, journal); others only pass through, as the server (user firebird) does to reach
# DB/. Files made here inherit the group.
chgrp -- "$grupo" "$windir"
chmod 2771 -- "$windir"
chown firebird:firebird -- "$dbdir"
chmod 770 -- "$dbdir"
# The server opens the databases as user firebird, through every folder above.
runuser -u firebird -- test -w "$dbdir" -a -x "$dbdir" ||
    falha "o usuário firebird não alcança $dbdir (verifique as permissões das pastas acima)"
msg "pasta do sistema: $windir (grupo $grupo)"

# Gives what the terminal writes to the group: folders setgid and closed to others, files read and written by the
# group only. Owners stay: an earlier run as root or as another member left them.
entregar_ao_grupo() {
    local caminho=$1
    [[ -e $caminho ]] || return 0
    chgrp -R -- "$grupo" "$caminho"
    if [[ -d $caminho ]]; then
        find "$caminho" -type d -exec chmod 2770 {} +
        find "$caminho" -type f -exec chmod ug+rw,o-rwx {} +
    else
        chmod ug+rw,o-rwx -- "$caminho"
    fi
}
for pasta in "$windir/log" "$windir/Relatorios"; do
    mkdir -p -- "$pasta"
    entregar_ao_grupo "$pasta"
done
for arq in prevenda.lock consumos_gravados.json consumos_gravados.json.novo; do
    entregar_ao_grupo "$windir/$arq"
done

# --- Config.ini ------------------------------------------------------------------
ini=$windir/Config.ini
if [[ ! -e $ini ]]; then
    (umask 077 && : >"$ini")
    msg "Config.ini criado"
fi
# An earlier set-up gave the file to the operator's account: that account keeps reading it, through the group.
dono_ini=$(stat -c %U -- "$ini")
if [[ $dono_ini != root && $dono_ini != "$operador" ]] && id -u -- "$dono_ini" >/dev/null 2>&1; then
    por_no_grupo "$dono_ini"
fi
# Set by root, read by the group's accounts (the terminal reads it, never writes it), hidden from every other.
chown -- "root:$grupo" "$ini"
chmod 640 -- "$ini"
if ini_garantir "$ini" BASECAD Server localhost; then msg "Config.ini: [BASECAD] Server acrescentado"; fi
if ini_garantir "$ini" BASECAD Database "$dbdir/telvo_cad.fdb"; then
    msg "Config.ini: [BASECAD] Database acrescentado"
fi

# --- passwords ------------------------------------------------------------------------
export ISC_USER=SYSDBA
# Debian's record of the sysdba password, used by its own maintenance (dpkg-reconfigure): kept in step with
# the server whenever the set-up changes the password, so that a later change still finds the current one.
arq_sysdba=/etc/firebird/3.0/SYSDBA.password
# Only the machine's own Windows folder speaks for the server's password. Another one (PREVENDA_WINDIR: a test
# world, a second folder) takes the password the server has and never changes it, so that it cannot lock the
# machine's install out.
pasta_padrao=/var/lib/prevenda
pasta_da_maquina=0
[[ $windir == "$pasta_padrao" ]] && pasta_da_maquina=1

# Runs isql-fb with the SQL given on stdin and the password in ISC_PASSWORD;
# the password never goes on a command line.
isql_com_senha() {
    local senha_isql=$1
    shift
    ISC_PASSWORD=$senha_isql isql-fb -q -bail -ch UTF8 "$@"
}

sql_texto() { printf "'%s'" "${1//\'/\'\'}"; }

# A throw-away database proves the password and gives a session in which
# sysdba can be altered: the security database itself is closed to remote
# clients while the server runs.
descartavel=$dbdir/.descartavel_$$.fdb
trap 'rm -f -- "$descartavel"' EXIT

senha_funciona() {
    [[ -n $1 ]] || return 1
    local sql="create database 'localhost:$descartavel'; drop database;"
    echo "$sql" | isql_com_senha "$1" >/dev/null 2>&1
}

# [FIREBIRD] Senha is the password of Telvo's databases; [FIREBIRD] SenhaLocal, when present, that of this
# machine's server. Without SenhaLocal (an install made before it, or Telvo on this same server) Senha serves both.
senha=$(ini_ler "$ini" FIREBIRD Senha) || senha=
servidor_cad=$(ini_ler "$ini" BASECAD Server) || servidor_cad=
telvo_aqui=0
servidor_local "$servidor_cad" && telvo_aqui=1
if senha_local=$(ini_ler "$ini" FIREBIRD SenhaLocal); then
    [[ -n $senha_local ]] ||
        falha "[FIREBIRD] SenhaLocal está vazia em $ini (apague a linha para usar [FIREBIRD] Senha)"
    chave_local=SenhaLocal
elif [[ -n $senha ]]; then
    senha_local=$senha
    chave_local=Senha
else
    # No password for this machine's server yet. One key when Telvo's databases are on this same server.
    chave_local=SenhaLocal
    [[ $telvo_aqui -eq 1 ]] && chave_local=Senha
    if [[ $pasta_da_maquina -eq 1 ]]; then
        senha_local=$(senha_gerar) || falha "não foi possível gerar uma senha (/dev/urandom)"
        msg "senha nova gerada para o servidor Firebird deste computador, em [FIREBIRD] $chave_local"
    else
        senha_local=
        ini_maquina=$pasta_padrao/Config.ini
        for candidata in "$(ini_ler "$ini_maquina" FIREBIRD SenhaLocal 2>/dev/null)" \
            "$(ini_ler "$ini_maquina" FIREBIRD Senha 2>/dev/null)" "$(sysdba_ler "$arq_sysdba")"; do
            if senha_funciona "$candidata"; then
                senha_local=$candidata
                break
            fi
        done
        [[ -n $senha_local ]] ||
            falha "o servidor Firebird deste computador não aceita a senha de $ini_maquina nem a de $arq_sysdba; ponha em [FIREBIRD] $chave_local de $ini a senha atual do sysdba"
        msg "$windir não é a pasta do sistema ($pasta_padrao): usa a senha que o servidor já tem, sem trocá-la"
    fi
    # Written before the server changes: a run stopped in between finds the old password in $arq_sysdba.
    ini_definir "$ini" FIREBIRD "$chave_local" "$senha_local"
    [[ $chave_local == Senha ]] && senha=$senha_local
fi
msg "a senha do servidor deste computador fica em $ini, [FIREBIRD] $chave_local (lida só pelo root e pelo grupo $grupo)"
if [[ $telvo_aqui -eq 1 ]]; then
    msg "o catálogo do Telvo ([BASECAD] Server) está neste mesmo servidor: a mesma senha, [FIREBIRD] $chave_local, vale para os dois"
elif [[ -z $senha ]]; then
    msg "falta [FIREBIRD] Senha em $ini: a senha dos bancos do Telvo em $servidor_cad (definida pela loja)"
fi

# --- sysdba password ----------------------------------------------------------------
if senha_funciona "$senha_local"; then
    msg "senha do sysdba confere com [FIREBIRD] $chave_local"
    # An earlier set-up changed the password and left Debian's record behind.
    if [[ $pasta_da_maquina -eq 1 && -d $(dirname -- "$arq_sysdba") &&
        $(sysdba_ler "$arq_sysdba") != "$senha_local" ]]; then
        sysdba_gravar "$arq_sysdba" "$senha_local"
        msg "$arq_sysdba atualizado com a senha atual do sysdba"
    fi
else
    [[ $pasta_da_maquina -eq 1 ]] ||
        falha "o servidor Firebird recusa a senha de [FIREBIRD] $chave_local de $ini; $windir não é a pasta do sistema ($pasta_padrao) e não troca a senha do servidor: ponha ali a senha atual do sysdba"
    # Only from the password Debian recorded: a server whose password nobody here knows is never touched.
    senha_pacote=$(sysdba_ler "$arq_sysdba")
    senha_funciona "$senha_pacote" ||
        falha "o servidor Firebird recusa a senha de [FIREBIRD] $chave_local e a de $arq_sysdba; ponha em [FIREBIRD] $chave_local ($ini) a senha atual do sysdba deste servidor (ou redefina-a com 'sudo dpkg-reconfigure firebird3.0-server') e rode de novo"
    msg "trocando a senha do sysdba do servidor Firebird deste computador para a de [FIREBIRD] $chave_local (vale para todos os bancos deste servidor)"
    {
        echo "create database 'localhost:$descartavel';"
        echo "alter user sysdba password $(sql_texto "$senha_local");"
        echo "commit;"
        echo "drop database;"
    } | isql_com_senha "$senha_pacote" >/dev/null 2>&1 ||
        falha "não foi possível trocar a senha do sysdba (a de $arq_sysdba continua valendo)"
    sysdba_gravar "$arq_sysdba" "$senha_local"
    senha_funciona "$senha_local" || falha "a senha nova do sysdba não foi aceita pelo servidor"
    msg "senha do sysdba trocada: agora é a de [FIREBIRD] $chave_local, também guardada em $arq_sysdba"
fi

# --- databases -------------------------------------------------------------------------
criar_se_falta() {
    local destino=$1 charset=$2
    shift 2
    if [[ -e $destino ]]; then
        msg "$(basename -- "$destino") já existe"
    else
        msg "criando $(basename -- "$destino")"
        ISC_PASSWORD=$senha_local "$criar_banco" "$destino" "$charset" "$@"
    fi
}

criar_se_falta "$dbdir/BD.FDB" UTF8 "$raiz/db/local.sql"
criar_se_falta "$dbdir/telvo_cad.fdb" WIN1252 "$raiz/db/telvo_cad.sql" "$raiz/db/demo_cad.sql"
telvo_demo_novo=0
[[ -e $dbdir/telvo_srv.fdb ]] || telvo_demo_novo=1
criar_se_falta "$dbdir/telvo_srv.fdb" WIN1252 "$raiz/db/telvo_srv.sql"
# The demo is ours: it gets the indexes a shop would add with --indices-telvo.
if [[ $telvo_demo_novo -eq 1 ]]; then
    ISC_PASSWORD=$senha_local telvo_indices_criar "localhost:$dbdir/telvo_srv.fdb" >/dev/null ||
        falha "não foi possível criar os índices de consumo em telvo_srv.fdb"
    msg "telvo_srv.fdb: índices PREVENDA_CONSUMO_STATUS e PREVENDA_CONSUMO_NUMERO_DESC criados"
fi

# Point the terminal at the local Telvo server, unless someone already did.
{
    echo "update config set IPTELVOSERVER = 'localhost'"
    echo "  where IPTELVOSERVER is null or trim(IPTELVOSERVER) = '';"
    echo "update config set PATHTELVOSERVER = $(sql_texto "$dbdir/telvo_srv.fdb")"
    echo "  where PATHTELVOSERVER is null or trim(PATHTELVOSERVER) = '';"
    echo "commit;"
} | isql_com_senha "$senha_local" "localhost:$dbdir/BD.FDB" >/dev/null ||
    falha "não foi possível gravar o servidor Telvo em BD.FDB"

# Key P opens the list of sales waiting for export (function 890), in a local database made before that list
# existed: only while P runs nothing and no key runs 890, so a binding chosen in the settings window stays.
{
    echo "update teclas set FUNCAOTECLA = '890' where NOME = 'P'"
    echo "  and (FUNCAOTECLA is null or trim(FUNCAOTECLA) = '')"
    echo "  and not exists(select 1 from teclas t where trim(t.FUNCAOTECLA) = '890');"
    echo "commit;"
} | isql_com_senha "$senha_local" "localhost:$dbdir/BD.FDB" >/dev/null ||
    falha "não foi possível ligar a tecla P às vendas pendentes em BD.FDB"

# The closing report's counted cash and its index of a shift's sales, in a local database made before they
# existed. Only what is missing is created; no row is touched.
{
    echo "set term ^;"
    echo "execute block as begin"
    echo "  if (not exists(select 1 from rdb\$relations where rdb\$relation_name = 'CONTAGEMCAIXA')) then"
    echo "    execute statement 'create table contagemcaixa (IDCAIXA integer not null,"
    echo "      VALOR numeric(18,2) not null, DATAHORA timestamp not null,"
    echo "      constraint PK_CONTAGEMCAIXA primary key (IDCAIXA),"
    echo "      constraint FK_CONTAGEMCAIXA_CAIXA foreign key (IDCAIXA) references caixa (ID))';"
    echo "  if (not exists(select 1 from rdb\$indices where rdb\$index_name = 'IX_VENDAS_IDCAIXA')) then"
    echo "    execute statement 'create index IX_VENDAS_IDCAIXA on vendas (IDCAIXA)';"
    echo "end^"
    echo "set term ;^"
    echo "commit;"
} | isql_com_senha "$senha_local" "localhost:$dbdir/BD.FDB" >/dev/null ||
    falha "não foi possível criar a tabela contagemcaixa ou o índice IX_VENDAS_IDCAIXA em BD.FDB"

# Schema changes of the local database since it was first made, applied in place without losing a row.
ISC_PASSWORD=$senha_local bash "$raiz/scripts/migrar_local.sh" "localhost:$dbdir/BD.FDB" ||
    falha "não foi possível atualizar a estrutura de BD.FDB"

# --- closing report ----------------------------------------------------------------------
# Closing a shift starts <windir>/RelatorioZendora.exe. Ours is a small script that runs the report program;
# a file put there by someone else is left alone.
relatorio_exe=$windir/RelatorioZendora.exe
marca="# prevenda: programa do relatório de fechamento"
if [[ -e $relatorio_exe ]] && ! grep -qxF -- "$marca" "$relatorio_exe" 2>/dev/null; then
    msg "$relatorio_exe não é do prevenda; mantido como está"
else
    programa_relatorio=$programas/relatorio
    novo=$(mktemp "$relatorio_exe.XXXXXX")
    {
        echo "#!/bin/sh"
        echo "$marca"
        echo "exec '${programa_relatorio//\'/\'\\\'\'}' \"\$@\""
    } >"$novo"
    chmod 755 -- "$novo"
    if [[ -e $relatorio_exe ]] && cmp -s -- "$novo" "$relatorio_exe"; then
        rm -f -- "$novo"
    else
        mv -f -- "$novo" "$relatorio_exe"
        msg "$relatorio_exe executa $programa_relatorio"
    fi
fi
if [[ ${#novos_membros[@]} -gt 0 ]]; then
    msg "ATENÇÃO: ${novos_membros[*]} só passa a valer como membro do grupo $grupo no próximo login: saia da sessão e entre de novo antes de abrir o prevenda"
elif [[ -z $operador ]] && [[ -z $(getent group "$grupo" | cut -d: -f4) ]] &&
    getent passwd | awk -F: '$3 >= 1000 && $3 < 65534 { c = 1 } END { exit !c }'; then
    msg "nenhuma conta está no grupo $grupo: rode 'sudo prevenda-setup' a partir da conta do operador (ou usermod -a -G $grupo <conta>)"
fi
msg "pronto"
