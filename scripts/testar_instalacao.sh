#!/usr/bin/env bash
# Installs the terminal as a shop would, on a clean Debian 12, and checks what it promises there: builds the package,
# makes a Debian 12 root with debootstrap (kept as a tarball between runs), and inside network, mount and process
# namespaces of its own (its Firebird never meets this machine's on port 3050) installs the package with apt, runs
# `sudo prevenda-setup` from an ordinary account, starts `prevenda` as that account on a virtual display, sells and
# exports one sale with keys, and checks the files, a second start, where the password is, and remove and purge.
#
#   sudo bash scripts/testar_instalacao.sh [pasta-de-compilação]     (default: build)
#
# Runs as root (debootstrap, chroot, namespaces), from a checkout where scripts/run.sh or scripts/test.sh has run
# (Qt and the build tools in place); it changes nothing of this machine's Firebird or /var/lib/prevenda. The root
# lives in a tmpfs while it runs and goes at the end, with every mount and process it made; PREVENDA_MANTER_RAIZ=1
# keeps it for a look. PREVENDA_CACHE_TESTES (default /var/cache/prevenda-testes) holds the root's tarball and the
# .debs the package needs, so that a second run downloads nothing. PREVENDA_PACOTE=<.deb> tries that package
# instead of building one. The last lines say how long each step took.
set -euo pipefail
cd "$(dirname -- "${BASH_SOURCE[0]}")/.."
projeto=$PWD

compilacao=$(readlink -f -- "${1:-build}")
cache=${PREVENDA_CACHE_TESTES:-/var/cache/prevenda-testes}
versao_raiz=1 # bump when what goes into the cached root changes
tarball=$cache/raiz-bookworm-v$versao_raiz.tar
debs=$cache/debs
conta=operador

diz() { echo "instalação: $*"; }
falha() {
    echo "instalação: FALHOU: $*" >&2
    exit 1
}

[[ $(id -u) -eq 0 ]] || falha "rode como root (debootstrap, chroot e namespaces precisam)"

# ---- timing of each step ----------------------------------------------------------------------------------------
declare -a passos=()
passo_nome=""
passo_inicio=0
passo() {
    fim_passo
    passo_nome=$1
    passo_inicio=${EPOCHREALTIME/[.,]/}
    diz "== $passo_nome"
}
fim_passo() {
    if [[ -n $passo_nome ]]; then
        local us=$((${EPOCHREALTIME/[.,]/} - passo_inicio))
        passos+=("$(printf '%5d.%01d s  %s' $((us / 1000000)) $((us % 1000000 / 100000)) "$passo_nome")")
        passo_nome=""
    fi
}
resumo() {
    fim_passo
    ((${#passos[@]})) || return 0
    echo "instalação: tempo de cada passo:"
    printf '  %s\n' "${passos[@]}"
}

# ---- cleaning up: everything below lives in $trabalho or in namespaces that die with their first process --------
trabalho=""
limpar() {
    local status=$?
    if [[ -n $trabalho && -d $trabalho ]]; then
        passo "limpeza"
        if [[ ${PREVENDA_MANTER_RAIZ:-0} == 1 ]]; then
            diz "raiz mantida em $trabalho/raiz (desmonte com: umount $trabalho/raiz)"
        else
            # The root's tmpfs, and whatever else was left mounted under the work folder; the namespaces took
            # their own mounts with them.
            local m
            while read -r m; do umount -l -- "$m" 2>/dev/null || true; done < <(awk -v t="$trabalho/" \
                'index($2, t) == 1 { print $2 }' /proc/self/mounts | sort -r)
            rm -rf --one-file-system -- "$trabalho"
        fi
    fi
    resumo
    if [[ $status -eq 0 ]]; then diz "tudo certo"; else diz "terminou com erro ($status)"; fi
    exit "$status"
}
trap limpar EXIT
trap 'exit 130' INT TERM HUP

# ---- the Debian mirror this machine uses --------------------------------------------------------------------------
# The first URL serving the given suite in Debian's one-line or deb822 sources.
espelho() {
    local suite=$1 f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -r $f ]] || continue
        if [[ $f == *.sources ]]; then
            awk -v s="$suite" '
                /^[[:space:]]*$/ { if (u != "" && achou) { print u; feito = 1; exit } u = ""; achou = 0; next }
                /^URIs:/ { u = $2 }
                /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) achou = 1 }
                END { if (!feito && u != "" && achou) print u }' "$f"
        else
            # deb [options] URL suite components
            awk -v s="$suite" '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                                              if ($(i + 1) == s) print $i }' "$f"
        fi
    done | grep -m1 . || true
}

# ---- 1. the package ----------------------------------------------------------------------------------------------
if [[ -n ${PREVENDA_PACOTE:-} ]]; then
    passo "pacote já feito: $PREVENDA_PACOTE"
    pacote=$(readlink -f -- "$PREVENDA_PACOTE")
    [[ -f $pacote ]] || falha "$PREVENDA_PACOTE não existe"
else
    passo "pacote (cmake --build, cpack -G DEB) em $compilacao"
    if [[ ! -f $compilacao/CMakeCache.txt ]]; then
        gerador=()
        command -v ninja >/dev/null && gerador=(-G Ninja)
        cmake -S "$projeto" -B "$compilacao" "${gerador[@]}" -DCMAKE_BUILD_TYPE=Release --log-level=WARNING
    fi
    cmake --build "$compilacao" -j"$(nproc)" --target prevenda relatorio
    rm -f "$compilacao"/prevenda_*.deb
    (cd "$compilacao" && cpack -G DEB >/dev/null)
    pacote=$(ls "$compilacao"/prevenda_*.deb 2>/dev/null | head -n1)
    [[ -n $pacote ]] || falha "cpack não gerou o pacote em $compilacao"
fi
diz "pacote: $(basename "$pacote")"

# ---- 2. the clean root, from the cache or from the mirror ---------------------------------------------------------
passo "raiz Debian 12 limpa (debootstrap, em cache)"
mkdir -p "$cache" "$debs"
trabalho=$(mktemp -d /var/tmp/prevenda-instalacao.XXXXXX)
raiz=$trabalho/raiz
mkdir -p "$raiz"
# In memory: unpacked in seconds, gone at once with its unmount.
mount -t tmpfs -o size=6g,mode=0755 tmpfs "$raiz"
if [[ ! -f $tarball ]]; then
    command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
    mirror=$(espelho bookworm)
    seguranca=$(espelho bookworm-security)
    [[ -n $mirror ]] || falha "nenhum espelho Debian para bookworm em /etc/apt/sources.list*"
    diz "debootstrap bookworm de $mirror (só na primeira vez)"
    nova=$raiz
    # What a stock install has (required and important), plus what the test drives the terminal with. Neither
    # Firebird nor Qt: the package's installation is what is being tried.
    debootstrap --include=sudo,xvfb,xauth,xdotool,procps,iproute2 bookworm "$nova" "$mirror" \
        >"$trabalho/debootstrap.log" 2>&1 || {
        tail -n 30 "$trabalho/debootstrap.log" >&2
        falha "debootstrap"
    }
    {
        echo "deb $mirror bookworm main"
        echo "deb $mirror bookworm-updates main"
        [[ -n $seguranca ]] && echo "deb $seguranca bookworm-security main"
    } >"$nova/etc/apt/sources.list"
    cp /etc/resolv.conf "$nova/etc/resolv.conf"
    # The lists go into the tarball; archives stay out (they live in $debs).
    unshare --mount --fork chroot "$nova" apt-get update -q >"$trabalho/apt-update.log" 2>&1 || {
        tail -n 20 "$trabalho/apt-update.log" >&2
        falha "apt-get update na raiz"
    }
    chroot "$nova" apt-get clean
    tar -C "$nova" -cf "$tarball.parcial" . && mv "$tarball.parcial" "$tarball"
else
    tar -C "$raiz" -xf "$tarball"
fi

# ---- 3. what the package needs, downloaded while there is a network -----------------------------------------------
# The namespace below has no network: apt there takes the package's dependencies from these .debs only. They are
# downloaded, not installed, so that Firebird is configured by the package's own installation, as at a shop.
passo "dependências do pacote baixadas (apt --download-only, em cache)"
cp -- "$pacote" "$raiz/root/"
deb_na_raiz=/root/$(basename "$pacote")
baixar() {
    unshare --mount --fork -- bash -euc '
        raiz=$1 debs=$2 deb=$3
        mount --bind "$debs" "$raiz/var/cache/apt/archives"
        mount -t proc proc "$raiz/proc"
        shift 3
        DEBIAN_FRONTEND=noninteractive chroot "$raiz" apt-get "$@" install -y -q --download-only "$deb"
    ' baixar "$raiz" "$debs" "$deb_na_raiz" "$@"
}
if ! baixar >"$trabalho/baixar.log" 2>&1; then
    # Lists older than the mirror's files: read them again and retry once.
    diz "listas do apt desatualizadas na raiz em cache: apt-get update e nova tentativa"
    unshare --mount --fork chroot "$raiz" apt-get update -q >>"$trabalho/baixar.log" 2>&1 || true
    baixar >>"$trabalho/baixar.log" 2>&1 || {
        tail -n 30 "$trabalho/baixar.log" >&2
        falha "não foi possível baixar as dependências do pacote"
    }
fi
diz "$(find "$debs" -name '*.deb' | wc -l) pacotes .deb em $debs"

# The part that runs inside the root, as a shop's installer and operator would act.
escrever_dentro() {
    cat <<'DENTRO'
set -euo pipefail
windir=/var/lib/prevenda
casa=/home/$CONTA
tela=:7
: >/root/tempos
passo_nome=""
passo() {
    fim_passo
    passo_nome=$1
    passo_inicio=${EPOCHREALTIME/[.,]/}
    echo "instalação: == $passo_nome"
}
fim_passo() {
    [[ -n $passo_nome ]] || return 0
    local us=$((${EPOCHREALTIME/[.,]/} - passo_inicio))
    printf '%5d.%01d s      %s\n' $((us / 1000000)) $((us % 1000000 / 100000)) "$passo_nome" >>/root/tempos
    passo_nome=""
}
falha() {
    echo "instalação: FALHOU ($passo_nome): $*" >&2
    # What the screen and the terminal's log showed then.
    if [[ -S /tmp/.X11-unix/X${tela#:} ]]; then
        echo "instalação:    foco: $(DISPLAY=$tela xdotool getwindowfocus getwindowname 2>&1)" >&2
        echo "instalação:    janelas: $(DISPLAY=$tela xdotool search --onlyvisible --name . 2>/dev/null |
            while read -r w; do printf '[%s] ' "$(DISPLAY=$tela xdotool getwindowname "$w")"; done)" >&2
    fi
    [[ -f $windir/log/prevenda.log ]] && tail -n 8 "$windir/log/prevenda.log" | sed 's/^/    log: /' >&2
    [[ -f /root/prevenda.out ]] && tail -n 8 /root/prevenda.out | sed 's/^/    prevenda: /' >&2
    fim_passo
    exit 1
}
trap fim_passo EXIT
ok() { echo "instalação:    ok: $*"; }
# The account's own session: its groups as the system gives them now (the set-up may have added one).
como_conta() { runuser -u "$CONTA" -- env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$casa" LANG=C.UTF-8 \
    DISPLAY="$tela" "$@"; }
# "<owner>:<group> <mode>" of a file.
dono_modo() { stat -c '%U:%G %a' -- "$1"; }
ini() { # section key: a value of Config.ini as the set-up writes it
    awk -F= -v s="[$1]" -v k="$2" '{ sub(/\r$/, "") } /^\[/ { dentro = ($0 == s); next }
        dentro && $1 == k { v = substr($0, index($0, "=") + 1); gsub(/^"|"$/, "", v); print v; exit }' \
        "$windir/Config.ini"
}
# isql on the local server; the password through the environment only, never on a command line.
sql() { # database statement: the values, one per line
    local senha
    senha=$(ini FIREBIRD SenhaLocal)
    [[ -n $senha ]] || senha=$(ini FIREBIRD Senha)
    printf 'set heading off;\n%s;\n' "$2" | ISC_USER=SYSDBA ISC_PASSWORD=$senha isql-fb -q "localhost:$1" |
        awk 'NF { $1 = $1; print }'
}
local_sql() { sql "$windir/DB/BD.FDB" "$1"; }
telvo_sql() { sql "$(local_sql 'select PATHTELVOSERVER from config' | head -n1)" "$1"; }

passo "rede só de loopback, /etc/hosts de instalador (::1 localhost primeiro)"
cat >/etc/hosts <<HOSTS
::1	localhost ip6-localhost ip6-loopback
127.0.0.1	localhost
127.0.1.1	caixa01
ff02::1	ip6-allnodes
ff02::2	ip6-allrouters
HOSTS
echo caixa01 >/etc/hostname
[[ $(ip -o link | grep -vc ': lo:') -eq 0 ]] || falha "a raiz vê outra interface de rede além de lo"
getent ahosts localhost | head -n1 | grep -q '^::1 ' || falha "localhost não resolve primeiro para ::1"
ok "localhost -> $(getent ahosts localhost | awk '{ print $1 }' | sort -u | tr '\n' ' ')"

passo "apt install ./pacote (sem rede: só os .deb em cache)"
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$PACOTE" >/root/apt.log 2>&1; then
    tail -n 30 /root/apt.log >&2
    falha "apt-get install do pacote"
fi
for p in /usr/bin/prevenda /usr/bin/relatorio; do [[ -x $p ]] || falha "$p não instalado"; done
setup=$(command -v prevenda-setup) || falha "prevenda-setup não instalado"
ok "instalado; prevenda-setup em $setup"

passo "conta do operador ($CONTA) e sudo"
useradd --create-home --shell /bin/bash "$CONTA"
# The operator's sudo, without a password to type here: the test cannot answer one.
echo "$CONTA ALL=(root) NOPASSWD: /usr/bin/prevenda-setup, /usr/sbin/prevenda-setup" >/etc/sudoers.d/operador
chmod 440 /etc/sudoers.d/operador

passo "sudo prevenda-setup na conta do operador"
# The process list, sampled while the set-up runs: a password on a command line would show there.
(while :; do ps -eo user,args; sleep 0.05; done >/root/ps.txt 2>/dev/null) &
amostras=$!
if ! timeout 600 runuser -u "$CONTA" -- env -i PATH=/usr/bin:/bin HOME="$casa" LANG=C.UTF-8 \
    sudo prevenda-setup </dev/null >/root/setup.out 2>&1; then
    kill "$amostras"
    cat /root/setup.out >&2
    falha "sudo prevenda-setup"
fi
kill "$amostras"
wait "$amostras" 2>/dev/null || true
sed 's/^/    setup: /' /root/setup.out | tail -n 15
[[ -f $windir/Config.ini ]] || falha "sem $windir/Config.ini"
for b in BD.FDB telvo_cad.fdb telvo_srv.fdb; do [[ -f $windir/DB/$b ]] || falha "sem $windir/DB/$b"; done
[[ $(local_sql 'select count(*) from teclas') -gt 0 ]] || falha "BD.FDB sem as teclas"
ok "Config.ini ($(dono_modo "$windir/Config.ini")), três bancos, servidor responde em localhost"

passo "prevenda na conta do operador, em Xvfb"
Xvfb "$tela" -screen 0 1280x1024x24 -nolisten tcp >/root/xvfb.log 2>&1 &
for _ in $(seq 100); do [[ -S /tmp/.X11-unix/X${tela#:} ]] && break; sleep 0.1; done
[[ -S /tmp/.X11-unix/X${tela#:} ]] || falha "Xvfb não subiu"
chmod 1777 /tmp/.X11-unix
como_conta prevenda >/root/prevenda.out 2>&1 &
terminal=$!
janela=$(DISPLAY=$tela timeout 60 xdotool search --sync --onlyvisible --name '^Pré-Venda$' | head -n1) ||
    { cat /root/prevenda.out >&2; falha "a janela do prevenda não apareceu"; }
ok "janela $janela (pid $(pgrep -u "$CONTA" -x prevenda | head -n1))"
ps -eo user,args >>/root/ps.txt

x() { DISPLAY=$tela xdotool "$@"; }
visiveis() { x search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# Until n windows with that title are shown (timeout in tenths of a second).
esperar_janelas() {
    local i
    for ((i = 0; i < ${3:-50}; i++)); do
        [[ $(visiveis "$1") -eq $2 ]] && return 0
        sleep 0.1
    done
    return 1
}
# The keyboard to a dialog over the main window: no window manager here gives it.
focar() {
    local w
    for w in $(x search --onlyvisible --name "$1" 2>/dev/null); do
        [[ $w == "$janela" ]] || x windowfocus --sync "$w" 2>/dev/null || true
    done
}
# A message box of the terminal (titled with the program's name alone; a dialog's title ends with it): read by
# Enter.
fechar_caixa() {
    esperar_janelas '^Pré-Venda$' 2 "${1:-100}" || return 1
    focar '^Pré-Venda$'
    x key Return
    esperar_janelas '^Pré-Venda$' 1 50
}

passo "venda com teclas: desbloqueio, abertura de caixa, item, pagamento"
x windowfocus --sync "$janela"
aberto=0
for _ in 1 2 3; do
    # Four 9s and the slash within one tick (2 s) of the page's timer: typed again if a tick split them.
    x type --delay 40 '9999/'
    sleep 0.3
    x key F3
    if esperar_janelas 'Abertura do Caixa' 1 30; then
        aberto=1
        break
    fi
    sleep 1
done
[[ $aberto -eq 1 ]] || falha "a abertura de caixa (F3) não abriu depois de 9999/"
focar 'Abertura do Caixa'
x type --delay 60 '12'
x key Return
sleep 0.5
x type --delay 60 '50,00'
x key Return
# The box saying it is open comes over the dialog, which closes after it.
fechar_caixa || falha "sem a mensagem de caixa aberto"
esperar_janelas 'Abertura do Caixa' 0 50 || falha "a abertura de caixa não fechou"
x windowfocus --sync "$janela"
[[ $(local_sql "select count(*) from caixa where STATUS = 'A'") -eq 1 ]] || falha "caixa não aberto no banco"
ok "caixa aberto (operador 12, troco 50,00)"
x type --delay 60 '123'
x key Return
sleep 1
venda=$(local_sql 'select max(VENDAID) from vendas')
[[ $(local_sql "select count(*) from vendaitem where VENDAID = $venda") -eq 1 ]] || falha "item 123 não vendido"
x key F2
sleep 0.5
x type --delay 60 '1'
x key Return
sleep 0.5
x key Return
for _ in $(seq 50); do
    [[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $venda") == F ]] && break
    sleep 0.2
done
[[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $venda") == F ]] ||
    falha "venda $venda não finalizada"
ok "venda $venda finalizada"

passo "exportação com F11"
x key F11
for _ in $(seq 100); do
    [[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $venda") == E ]] && break
    sleep 0.2
done
[[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $venda") == E ]] ||
    falha "venda $venda não marcada como exportada"
fechar_caixa 50 || true
x windowfocus --sync "$janela"
total=$(local_sql "select TOTALVENDA from vendas where VENDAID = $venda")
[[ $(telvo_sql "select count(*) from consumo") -eq 1 ]] || falha "esperado um consumo no Telvo"
ok "venda $venda exportada: um consumo no Telvo (total $total)"

passo "trava, log e diário: dono e modo"
# The operator's account writes them; nobody else reads them.
verificar_arquivo() { # path: exists, written by the operator's account or its group, closed to others
    local f=$1 dm
    [[ -e $f ]] || falha "$f não existe"
    dm=$(dono_modo "$f")
    local dono=${dm%%:*} grupo=${dm#*:} modo=${dm##* }
    grupo=${grupo%% *}
    [[ $dono == "$CONTA" ]] || id -nG "$CONTA" | tr ' ' '\n' | grep -qx "$grupo" ||
        falha "$f é $dm: nem da conta $CONTA nem de um grupo dela"
    ((8#$modo & 8#007)) && falha "$f é $dm: outras contas têm acesso"
    ok "$f $dm"
}
verificar_arquivo "$windir/prevenda.lock"
verificar_arquivo "$windir/log/prevenda.log"
verificar_arquivo "$windir/log"
grep -q 'venda .* exportada' "$windir/log/prevenda.log" || falha "o log não registrou a exportação"
if [[ -e $windir/consumos_gravados.json ]]; then
    verificar_arquivo "$windir/consumos_gravados.json"
else
    ok "diário de exportação apagado depois da exportação completa"
fi

passo "segunda cópia recusada"
status=0
como_conta timeout 20 prevenda >/root/segunda.out 2>&1 &
segunda=$!
for _ in $(seq 100); do
    grep -q 'já está aberto' /root/segunda.out && break
    kill -0 "$segunda" 2>/dev/null || break
    sleep 0.1
done
fechar_caixa 30 || true
wait "$segunda" || status=$?
grep -q 'O prevenda já está aberto neste computador.' /root/segunda.out ||
    { cat /root/segunda.out >&2; falha "a segunda cópia não disse que o prevenda já está aberto"; }
[[ $status -ne 0 && $status -ne 124 ]] || falha "a segunda cópia terminou com $status"
kill -0 "$terminal" || falha "o primeiro terminal não está mais aberto"
ok "recusada (status $status), o primeiro segue aberto"

passo "kill -9 entre o commit no Telvo e a marca local, e reinício"
# A second sale whose local mark is held up by a row lock of another session: Telvo has its ticket, the local
# database does not say so yet, and the terminal is killed right then.
x windowfocus --sync "$janela"
x type --delay 60 '123'
x key Return
sleep 1
segunda_venda=$(local_sql 'select max(VENDAID) from vendas')
[[ $segunda_venda -gt $venda ]] || falha "a segunda venda não começou"
x key F2
sleep 0.5
x type --delay 60 '1'
x key Return
sleep 0.5
x key Return
for _ in $(seq 50); do
    [[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $segunda_venda") == F ]] && break
    sleep 0.2
done
[[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $segunda_venda") == F ]] ||
    falha "venda $segunda_venda não finalizada"
senha_local=$(ini FIREBIRD SenhaLocal)
[[ -n $senha_local ]] || senha_local=$(ini FIREBIRD Senha)
rm -f /root/trava.fifo
mkfifo /root/trava.fifo
ISC_USER=SYSDBA ISC_PASSWORD=$senha_local isql-fb -q "localhost:$windir/DB/BD.FDB" </root/trava.fifo \
    >/root/trava.out 2>&1 &
trava_sql=$!
exec 7>/root/trava.fifo
echo "update vendas set TROCO = TROCO where VENDAID = $segunda_venda;" >&7
sleep 0.5
x key F11
comitado=0
for _ in $(seq 100); do
    if [[ $(telvo_sql "select count(*) from consumo") -eq 2 ]]; then
        comitado=1
        break
    fi
    sleep 0.05
done
[[ $comitado -eq 1 ]] || falha "o Telvo não recebeu o consumo da venda $segunda_venda"
kill -9 "$(pgrep -u "$CONTA" -x prevenda | head -n1)"
wait "$terminal" || true
[[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $segunda_venda") == F ]] ||
    falha "a venda $segunda_venda foi marcada apesar da trava de linha"
verificar_arquivo "$windir/consumos_gravados.json"
exec 7>&-
wait "$trava_sql" || true
como_conta prevenda >/root/prevenda.out 2>&1 &
terminal=$!
for _ in $(seq 150); do
    [[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $segunda_venda") == E ]] && break
    sleep 0.2
done
[[ $(local_sql "select STATUSVENDA from vendas where VENDAID = $segunda_venda") == E ]] ||
    falha "depois do reinício a venda $segunda_venda não ficou exportada"
[[ $(telvo_sql "select count(*) from consumo") -eq 2 ]] || falha "o reinício gravou outro consumo no Telvo"
ok "morto com o consumo já no Telvo; no reinício a venda $segunda_venda ficou exportada, com um consumo só"

passo "a senha só em Config.ini"
kill -TERM "$terminal"
wait "$terminal" || true
senhas=()
for chave in Senha SenhaLocal; do
    v=$(ini FIREBIRD "$chave")
    [[ -n $v ]] && senhas+=("$v")
done
((${#senhas[@]})) || falha "Config.ini sem [FIREBIRD] Senha"
achados=()
for v in "${senhas[@]}"; do
    while IFS= read -r f; do
        [[ $f == "$windir/Config.ini" ]] || achados+=("$f")
    done < <(grep -rlsF -- "$v" "$windir" /tmp /home /root/setup.out /root/ps.txt /root/prevenda.out \
        /root/segunda.out /usr/share/prevenda /usr/bin/prevenda-setup /usr/sbin/prevenda-setup /var/log || true)
done
((${#achados[@]} == 0)) || falha "a senha aparece em: $(printf '%s ' "${achados[@]}" | sort -u)"
ok "em nenhum arquivo de $windir, /tmp, /home, /usr/share/prevenda, /var/log, nem na saída do set-up, nem em ps"

passo "remove e purge"
# What the README says both keep: the shop's records, which nothing could make again, the group and the server.
ficou() { # what was done
    local f
    for f in Config.ini DB/BD.FDB DB/telvo_cad.fdb DB/telvo_srv.fdb log/prevenda.log RelatorioZendora.exe; do
        [[ -e $windir/$f ]] || falha "$1 apagou $windir/$f (o README diz que fica)"
    done
    getent group prevenda >/dev/null || falha "$1 apagou o grupo prevenda (o README diz que fica)"
    dpkg -s firebird3.0-server >/dev/null 2>&1 || falha "$1 levou o servidor Firebird (o README diz que fica)"
    [[ ! -e /usr/bin/prevenda && ! -e /usr/bin/relatorio ]] || falha "os programas ficaram depois do $1"
}
if ! DEBIAN_FRONTEND=noninteractive apt-get remove -y -q prevenda >/root/remove.log 2>&1; then
    tail -n 20 /root/remove.log >&2
    falha "apt-get remove"
fi
ficou remove
ok "remove: programas fora; $windir, o grupo prevenda e o servidor Firebird ficam"
# apt purges what it can find: the package installed again (its dependencies are in place), then purged.
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$PACOTE" >/root/purge.log 2>&1 ||
    ! DEBIAN_FRONTEND=noninteractive apt-get purge -y -q prevenda >>/root/purge.log 2>&1; then
    tail -n 20 /root/purge.log >&2
    falha "apt-get install e apt-get purge"
fi
dpkg -s prevenda >/dev/null 2>&1 && falha "prevenda ainda registrado no dpkg depois do purge"
ficou purge
ok "purge: pacote fora do dpkg; $windir, o grupo prevenda e o servidor Firebird ficam"
DENTRO
}


# ---- 4. the shop, in namespaces of its own ------------------------------------------------------------------------
# Net: loopback only, so this Firebird and this machine's each have their own port 3050. Mount: every mount below
# goes when the namespace goes. PID: killing its first process ends every process started inside (Firebird's
# server, Xvfb, the terminal), however the script ends.
escrever_dentro >"$raiz/root/dentro.sh"
cp -- "$projeto/README.md" "$raiz/root/README.md"
passo "na raiz, em namespaces de rede, montagem e processos (total; os passos abaixo)"
status_dentro=0
unshare --net --mount --pid --fork --kill-child -- bash -euc '
    raiz=$1 debs=$2
    mount --make-rprivate /
    mount -t proc proc "$raiz/proc"
    mount -t sysfs sysfs "$raiz/sys"
    mount --bind /dev "$raiz/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$raiz/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$raiz/dev/pts"
    mount --bind "$debs" "$raiz/var/cache/apt/archives"
    chroot "$raiz" ip link set lo up
    exec chroot "$raiz" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 CONTA="$3" PACOTE="$4" bash /root/dentro.sh
 ' dentro "$raiz" "$debs" "$conta" "$deb_na_raiz" || status_dentro=$?
fim_passo
if [[ -f $raiz/root/tempos ]]; then
    while IFS= read -r linha; do passos+=("$linha"); done <"$raiz/root/tempos"
fi
[[ $status_dentro -eq 0 ]] || falha "na raiz (veja acima o passo que falhou)"
