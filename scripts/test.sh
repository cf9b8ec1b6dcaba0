#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
BUILD_DIR=${BUILD_DIR:-build}

# The CP949 conversion test once more under the address and undefined-behaviour
# sanitizers, in a build of its own that compiles only that test.
SAN_DIR="$BUILD_DIR-asan"
SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$SAN_DIR/CMakeCache.txt" ]; then
  GEN=()
  if command -v ninja >/dev/null; then GEN=(-G Ninja); fi
  cmake -S . -B "$SAN_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="$SAN_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" >/dev/null
fi
cmake --build "$SAN_DIR" --target test_core_cp949
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 "$SAN_DIR/tests/test_core_cp949" -silent

# Every test; its summary is the run's last line.
# A test that times out runs once more (SANE's test backend can hang; see
# tests/platform/scan); one that fails is not retried.
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$(nproc)" --repeat after-timeout:2 "$@")
