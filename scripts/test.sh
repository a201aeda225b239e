#!/usr/bin/env bash
# Installs what is missing, builds everything (program, tests, benchmarks) and runs every test;
# then builds everything again with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests with
# leak detection (the window tests too, offscreen).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

jobs="$(nproc)"
build="${BUILD_DIR:-$root/build}"
asan="${ASAN_BUILD_DIR:-$root/build-asan}"

echo "== build ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_UI=ON -DBUILD_TESTING=ON -DBUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

echo "== tests"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== sanitizer build ($asan)"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DBUILD_UI=ON -DBUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$asan" -j "$jobs"

echo "== sanitizer tests"
(cd "$asan" && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt" \
  UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure -j "$jobs" --timeout 900)
