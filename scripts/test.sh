#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test: first the whole
# suite under the address and undefined-behaviour sanitizers, then as built.
# Arguments go to both ctest runs (e.g. -R roster).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
BUILD_DIR=${BUILD_DIR:-build}
GEN=()
if command -v ninja >/dev/null; then GEN=(-G Ninja); fi

# The whole suite, screens included, in a sanitizer build of its own. Any
# report ends the test that made it and fails the run here, before the plain
# suite. Leaks are looked for too (SANE's tests excepted: see tests/platform/scan).
# SANE's test backend hangs there more often (its reader thread, cancelled
# inside malloc, keeps the sanitizer's allocator locked), so a test that times
# out gets more runs than in the plain suite.
SAN_DIR="$BUILD_DIR-asan"
SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$SAN_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$SAN_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$SAN_FLAGS" >/dev/null
fi
cmake --build "$SAN_DIR" --parallel "$(nproc)"
echo "== the suite under the address and undefined-behaviour sanitizers"
(cd "$SAN_DIR" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure --parallel "$(nproc)" --repeat after-timeout:4 "$@")

# Every test as built; its summary is the run's last line.
# A test that times out runs once more (SANE's test backend can hang; see
# tests/platform/scan); one that fails is not retried.
echo "== the suite"
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$(nproc)" --repeat after-timeout:2 "$@")
