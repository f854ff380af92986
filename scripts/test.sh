#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs them through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# No tracked file cites a document section by file or number (the pattern is split so this line passes).
if git grep -nE 'piece''-[0-9]|Part'' [0-9]+\.[0-9]'; then echo "test.sh: the lines above cite document sections; say it in the project's own words" >&2; exit 1; fi
bash scripts/setup.sh
python3 tools/layers/check_layers.py  # includes between the engine's folders run one way (docs/layers.md)
build=build/test
# The benchmarks are timed on a release build, never run here: ZK_BENCH=ON builds them too, which
# checks that they still compile under the sanitizers (about a tenth more to build).
jobs="${ZK_JOBS:-$(nproc)}"
# How many tests run at once decides how finely the long test programs are split.
# The sanitizer build uses clang: it compiles the instrumented test files in about half GCC's time, and
# its undefined-behaviour checks are a superset of GCC's. The release build stays with the default
# compiler, so both compile the code.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_BUILD_TESTS=ON -DZK_BUILD_BENCH="${ZK_BENCH:-OFF}" \
  -DZK_TEST_PARALLEL="$jobs" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
start=$SECONDS
cmake --build "$build" -j "$jobs"
echo "test.sh: build took $((SECONDS - start)) s wall"
# The leak checker's thread tracer can crash at exit on glibc's dynamic thread-local storage, in a
# way that depends on memory layout down to the program path's length: leave that lookup alone.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Test files go to a folder of this run's own, so two runs on one machine never share a path.
TEST_TMPDIR="$(mktemp -d -t zk-tests-XXXXXX)"
export TEST_TMPDIR
trap 'rm -rf "$TEST_TMPDIR"' EXIT
# ctest's own closing lines give the tests' wall time ("Total Test time (real)") and the summary, and
# stay the last lines of the output.
exec ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
