#!/usr/bin/env bash
# Times one report mode of several builds side by side, in one run, on the
# same generated exam (grade 3): each build gets a fresh copy of the exam
# with its own templates, runs the mode --repeat times (best time) and once
# more under /usr/bin/time -v for its peak memory. Rounds alternate between
# the builds so that a busy machine weighs on all of them alike.
#   bench/scoring/compare.sh STUDENTS MODE ROUNDS BUILD_DIR...
# The first build's generator makes the exam.
set -euo pipefail
students=$1 mode=$2 rounds=$3
shift 3
builds=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"${builds[0]}/bin/omr_examgen" "$work/exam" 2026 3 "모의고사" "$students" 8 >/dev/null
for round in $(seq "$rounds"); do
  for i in "${!builds[@]}"; do
    bin=${builds[$i]}/bin
    rm -rf "$work/run"
    cp -a "$work/exam" "$work/run"
    cp "$bin"/*.xls "$bin"/*.xlsx "$work/run/"
    sync
    line=$(/usr/bin/time -v -o "$work/time" "$bin/omr_reportbench" "$work/run" 2026 3 "모의고사" "$mode" 2>/dev/null)
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    echo "round $round  ${builds[$i]}  $line  max RSS ${rss} KB"
  done
done
