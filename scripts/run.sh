#!/usr/bin/env bash
# Prepares the machine, builds in Release and starts the terminal. Without a
# display the window goes to a virtual one (Xvfb :99).
set -euo pipefail
cd "$(dirname -- "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2

if [[ -n ${PREVENDA_WINDIR:-} ]]; then
    export PREVENDA_WINDIR
fi

if [[ -z ${DISPLAY:-} ]]; then
    export DISPLAY=:99
    # A virtual display still running from an earlier start is reused.
    if ! kill -0 "$(tr -dc 0-9 2>/dev/null </tmp/.X99-lock)" 2>/dev/null; then
        Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
        for _ in $(seq 1 50); do
            [[ -S /tmp/.X11-unix/X99 ]] && break
            kill -0 "$xvfb_pid" 2>/dev/null || { echo "run: o Xvfb não iniciou" >&2; exit 1; }
            sleep 0.1
        done
    fi
    echo "run: sem DISPLAY, a janela roda na tela virtual :99 (Xvfb); para vê-la, ligue um servidor VNC a ela (x11vnc -display :99) e abra um visualizador VNC, ou rode com DISPLAY apontando para uma tela real"
fi

build/bin/prevenda "$@"
