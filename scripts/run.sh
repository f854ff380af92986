#!/usr/bin/env bash
# Installs what is missing, builds the optimised game executable (the runner with the game module
# and the game data embedded) and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target vorlo
exec "$build/game/vorlo" "$@"
