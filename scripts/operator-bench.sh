#!/usr/bin/env bash
# Builds the project for measuring (build-bench/, as scripts/setup.sh builds) and measures the
# operator's time: the whole verification of the 4-channel simulated flowmeter on the rig
# simulator through the server, at time scale 30, three runs (median and worst); prints the
# tables for docs/performance.md. Extra arguments go to the program, e.g.
#   scripts/operator-bench.sh --scale 1 --runs 1 --channels 1   # one channel in real time
#   scripts/operator-bench.sh --volume 3 --channels 1 --scale 10
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-bench RelWithDebInfo
echo "Machine: $(nproc) cores, $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), load average $(cut -d' ' -f1 /proc/loadavg) at the start."
QT_QPA_PLATFORM=offscreen build-bench/bin/trelon_bench_operator --scale 30 --runs 3 "$@" 2>&1 |
  grep -v '^This plugin does not support'
