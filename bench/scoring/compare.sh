#!/usr/bin/env bash
# Times one report mode of several builds side by side, in one run, on the
# same generated exam (grade 3): each run gets a fresh copy of the exam with
# its build's templates and is timed under /usr/bin/time -v for its peak
# memory. The builds take turns, in reverse order every other round, so that
# a busy machine weighs on all of them alike; the medians close the report.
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
order=("${!builds[@]}")
for round in $(seq "$rounds"); do
  for i in "${order[@]}"; do
    bin=${builds[$i]}/bin
    rm -rf "$work/run"
    cp -a "$work/exam" "$work/run"
    cp "$bin"/*.xls "$bin"/*.xlsx "$work/run/"
    sync
    line=$(/usr/bin/time -v -o "$work/time" "$bin/omr_reportbench" "$work/run" 2026 3 "모의고사" "$mode" 2>/dev/null)
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    echo "round $round  ${builds[$i]}  ${line#*: }  max RSS ${rss} KB" | tee -a "$work/all"
  done
  order=($(printf '%s\n' "${order[@]}" | tac))
done
echo "medians of $rounds rounds:"
for b in "${builds[@]}"; do
  grep -F "  $b  " "$work/all" | awk -v b="$b" '
    { for (i = 1; i <= NF; ++i) { if ($i == "loading") l[NR] = $(i + 1); if ($i == "run") r[NR] = $(i + 1); if ($i == "RSS") m[NR] = $(i + 1) } }
    function median(a, n,   k, v, t, i, j) { k = 0; for (i in a) v[++k] = a[i];
      for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
      return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2 }
    END { printf "  %s  loading %.1f ms  run %.1f ms  max RSS %d KB\n", b, median(l), median(r), median(m) }'
done
