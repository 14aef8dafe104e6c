#!/usr/bin/env bash
# Start-up of the terminal as a whole process: from launch to the price-check page ready for a code, and
# its resident memory once idle. Runs the program offscreen several times on a test world of its own (the
# three databases made from db/*.sql, Config.ini) that is removed at the end. The program says when it is
# ready: under PREVENDA_PRONTO=<ms> it prints "pronto" once the price-check field has the focus and the
# event loop is about to wait, and quits <ms> later; the memory is read in between.
#
#   bash bench/medir_inicio.sh [vezes] [programa]      (defaults: 10, build/bin/prevenda)
#
# PREVENDA_COPIA_CATALOGO=<arquivo> puts that copy of the catalogue on disk before each run (bench_catalogo
# keeps one per size in /tmp/prevenda-bench), as a terminal that starts with a large copy finds it.
#
# The sysdba password comes from PREVENDA_SENHA_TESTE or from [FIREBIRD] Senha of the machine's
# /var/lib/prevenda/Config.ini, as for the tests; it is never printed.
set -euo pipefail

raiz=$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
vezes=${1:-10}
programa=$(realpath -- "${2:-$raiz/build/bin/prevenda}")
ocioso_ms=1500

falha() {
    echo "medir_inicio: $*" >&2
    exit 1
}

[[ -x $programa ]] || falha "programa não encontrado: $programa"
[[ $vezes =~ ^[0-9]+$ && $vezes -ge 1 ]] || falha "número de vezes inválido: $vezes"

senha=${PREVENDA_SENHA_TESTE:-}
if [[ -z $senha && -r /var/lib/prevenda/Config.ini ]]; then
    senha=$(awk -F= '/^\[/{s=$0} s=="[FIREBIRD]" && $1=="Senha"{sub(/^[^=]*=/, ""); sub(/\r$/, ""); print; exit}' \
        /var/lib/prevenda/Config.ini)
fi
[[ -n $senha ]] || falha "sem a senha do banco: rode scripts/setup.sh antes"
export ISC_USER=SYSDBA ISC_PASSWORD=$senha

mundo=/tmp/prevenda-bench/inicio-$$
trap 'rm -rf -- "$mundo"' EXIT
mkdir -p -- "$mundo/DB"
criar=$raiz/scripts/criar_banco.sh
bash "$criar" "$mundo/DB/BD.FDB" UTF8 "$raiz/db/local.sql" >/dev/null
bash "$criar" "$mundo/DB/telvo_cad.fdb" WIN1252 "$raiz/db/telvo_cad.sql" "$raiz/db/demo_cad.sql" >/dev/null
bash "$criar" "$mundo/DB/telvo_srv.fdb" WIN1252 "$raiz/db/telvo_srv.sql" >/dev/null
echo "update config set IPTELVOSERVER = 'localhost', PATHTELVOSERVER = '$mundo/DB/telvo_srv.fdb'; commit;" |
    isql-fb -q -bail "localhost:$mundo/DB/BD.FDB" >/dev/null
(
    umask 077
    printf '[FIREBIRD]\nSenha=%s\n[BASECAD]\nServer=localhost\nDatabase=%s\n' "$senha" "$mundo/DB/telvo_cad.fdb" \
        >"$mundo/Config.ini"
)
unset ISC_PASSWORD

micros() { echo "${1/./}"; } # EPOCHREALTIME in microseconds

tempos=()
memorias=()
for ((i = 1; i <= vezes; i++)); do
    if [[ -n ${PREVENDA_COPIA_CATALOGO:-} ]]; then
        mkdir -p -- "$mundo/catalogo"
        cp -- "$PREVENDA_COPIA_CATALOGO" "$mundo/catalogo/catalogo.bin"
        # On disk before the start, as a terminal finds it: not still being written back while it starts.
        sync -- "$mundo/catalogo/catalogo.bin"
    fi
    inicio=$(micros "$EPOCHREALTIME")
    coproc PROG {
        exec env QT_QPA_PLATFORM=offscreen PREVENDA_WINDIR="$mundo" PREVENDA_PRONTO=$ocioso_ms "$programa" \
            2>>"$mundo/saida_erro.txt"
    }
    pid=$PROG_PID
    linha=""
    read -r -t 30 linha <&"${PROG[0]}" || true
    fim=$(micros "$EPOCHREALTIME")
    [[ $linha == pronto ]] || {
        cat "$mundo/saida_erro.txt" >&2
        falha "o programa não chegou à consulta de preço (execução $i)"
    }
    # Idle for a second: what the terminal holds while it waits for the operator.
    sleep 1
    rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status")
    wait "$pid" || falha "o programa saiu com erro (execução $i)"
    ms=$(((fim - inicio) / 1000))
    tempos+=("$ms")
    memorias+=("$rss")
    printf 'execução %2d: pronto em %4d ms, memória residente ociosa %6d kB\n' "$i" "$ms" "$rss"
done

mediana() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END{print v[int(NR/2)+1]}'; }
p95() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END{i=int(NR*0.95+0.999); if(i<1)i=1; print v[i]}'; }
printf 'início até a consulta de preço: mediana %d ms, p95 %d ms, primeira %d ms (%d execuções)\n' \
    "$(mediana "${tempos[@]}")" "$(p95 "${tempos[@]}")" "${tempos[0]}" "$vezes"
rss=$(mediana "${memorias[@]}")
printf 'memória residente ociosa: mediana %d kB (%s MB), máxima %d kB\n' "$rss" \
    "$(awk -v k="$rss" 'BEGIN{printf "%.1f", k / 1024}')" "$(printf '%s\n' "${memorias[@]}" | sort -n | tail -1)"
