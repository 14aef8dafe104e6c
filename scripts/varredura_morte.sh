#!/usr/bin/env bash
# On demand, never in CI: kills the terminal's paying step with SIGKILL at 1 ms steps over the first 40 ms
# after the Enter (PREVENDA_VARREDURA_MS changes the last step) and checks that no change is lost and that the
# payments apply exactly the sale's total. Needs the Firebird server of the tests running.
# Usage: bash scripts/varredura_morte.sh [build folder]
set -euo pipefail
cd "$(dirname -- "${BASH_SOURCE[0]}")/.."
pasta=${1:-build}
cmake --build "$pasta" --target tst_nucleo_troco
PREVENDA_VARREDURA_MORTE=1 QT_QPA_PLATFORM=offscreen "$pasta/bin/tst_nucleo_troco" morteDuranteOPagamento
