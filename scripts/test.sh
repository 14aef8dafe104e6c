#!/usr/bin/env bash
# Prepares the machine, builds in Release and runs the test suite; the exit
# status is that of ctest.
set -euo pipefail
cd "$(dirname -- "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
cd build
QT_QPA_PLATFORM=offscreen exec ctest --output-on-failure -j2
