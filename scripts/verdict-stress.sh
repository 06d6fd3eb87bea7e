#!/usr/bin/env bash
# The rig's good flowmeter verified on the rig simulator through the server while two busy
# loops keep both cores of the machine occupied, and the verdict of every channel printed:
# each must be "Годен". Runs, as asked (default all three):
#   30  the four channels at time scale 30
#   10  ten channels and more (three flowmeters of four) at time scale 10
#   1   one channel in real time (about a quarter of an hour)
# The project is built for measuring in build-bench/ (or $BUILD_DIR), as
# scripts/operator-bench.sh builds it; each scale's output and its reports and records stay
# there (verdict-stress-<scale>.log, verdict-stress-<scale>/).
# Usage: scripts/verdict-stress.sh [30] [10] [1]
set -euo pipefail
cd "$(dirname "$0")/.."
scales=("$@")
((${#scales[@]})) || scales=(30 10 1)
for s in "${scales[@]}"; do
  [[ $s == 30 || $s == 10 || $s == 1 ]] || { echo "usage: $0 [30] [10] [1]" >&2; exit 2; }
done
build=${BUILD_DIR:-build-bench}
scripts/setup.sh "$build" RelWithDebInfo

busy=()
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT
for _ in 1 2; do
  (while :; do :; done) &
  busy+=($!)
done
echo "Machine: $(nproc) cores, two busy loops running, commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)."

status=0
for s in "${scales[@]}"; do
  case $s in
    30) args=(--scale 30 --runs 1) ;;
    10) args=(--scale 10 --runs 3) ;;
    1) args=(--scale 1 --runs 1 --channels 1) ;;
  esac
  echo "== time scale $s: ${args[*]}"
  out=$build/verdict-stress-$s.log
  rm -rf "$build/verdict-stress-$s"
  QT_QPA_PLATFORM=offscreen "$build/bin/trelon_bench_operator" "${args[@]}" \
    --keep-reports "$build/verdict-stress-$s" >"$out" 2>&1 || status=1
  grep -E '^(Verdict|Whole run|Volume errors|## )' "$out" || true
  grep -q ', 0 "Не годен"' "$out" || status=1  # a channel failed, or none was reported
done
echo "Full output: $build/verdict-stress-*.log"
exit $status
