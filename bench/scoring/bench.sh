#!/usr/bin/env bash
# Times the report run on generated exams of 600 and 10,000 students (grade 3,
# best of 5): loading, scoring and writing, per report mode.
#   bench/scoring/bench.sh [build-dir [mode...]]   (defaults: build, mode 1)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build}/bin
modes=("${@:2}")
[ ${#modes[@]} -gt 0 ] || modes=(1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for n in 600 10000; do
  "$bin/omr_examgen" "$work/$n" 2026 3 "모의고사" "$n" 8
  # The report templates the build placed beside the executable.
  cp "$bin"/*.xls "$bin"/*.xlsx "$work/$n/" 2>/dev/null || true
  for m in "${modes[@]}"; do
    "$bin/omr_reportbench" "$work/$n" 2026 3 "모의고사" "$m" --repeat 5 2>/dev/null
  done
done
