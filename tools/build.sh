#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR).
#
#   tools/build.sh              the station, its tools, tests and benchmarks, with the system compiler
#   tools/build.sh --sanitize   the tests and the fuzz targets with clang under AddressSanitizer,
#                               UndefinedBehaviorSanitizer and LeakSanitizer, into build-sanitize/
#                               (or $SANITIZE_BUILD_DIR)
#   tools/build.sh TARGET...    only those targets (e.g. weighing-station), in build/
#
# STATION_BUILD_JOBS limits the compiler jobs (default: one per processor), for a machine that
# builds several checkouts at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --sanitize ]; then
  shift
  build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
  options=(-DCMAKE_CXX_COMPILER=clang++-19 -DSTATION_FUZZ=ON -DSTATION_BUILD_BENCH=OFF)
else
  build=${BUILD_DIR:-$root/build}
  options=()
fi
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake -S "$root" -B "$build" -G Ninja -DSTATION_WERROR=${STATION_WERROR:-ON} "${options[@]}" >/dev/null
cmake --build "$build" -j"${STATION_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
