#!/usr/bin/env bash
# Counts how often the line between the server and the rig simulator spoils a read: N reads
# one at a time through the real server (loopback only), the count of each result code,
# first on a quiet machine, then beside two busy loops (stopped afterwards). The programs
# must be built already (build/ by default). Exit status 1 when a read did not succeed.
# Usage: scripts/line-stress.sh [--reads N] [--build-dir DIR] [--idle-only|--load-only]
#                               [-- OPTIONS FOR trelon_line_stress]
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/line-stress.sh [--reads N] [--build-dir DIR] [--idle-only|--load-only]" \
    "[-- OPTIONS]" >&2
  exit 2
}

reads=400
build_dir=build
phases=(idle load)
while (($#)); do
  case "$1" in
    --reads) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || usage; reads=$2; shift 2 ;;
    --build-dir) [[ -n ${2:-} ]] || usage; build_dir=$2; shift 2 ;;
    --idle-only) phases=(idle); shift ;;
    --load-only) phases=(load); shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
program=$build_dir/bin/trelon_line_stress
[[ -x $program ]] || { echo "no $program: build the target trelon_line_stress" >&2; exit 2; }

busy=()
# shellcheck disable=SC2317  # run by the trap
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM

status=0
for phase in "${phases[@]}"; do
  if [[ $phase == load ]]; then
    for _ in 1 2; do
      yes >/dev/null &
      busy+=($!)
    done
  fi
  echo "== $phase${busy[*]:+ (busy loops ${busy[*]})}"
  # Bounded in time as well as in count: 400 reads take about 15 s on a quiet machine.
  "$program" --reads "$reads" --seconds $((reads + 60)) "$@" || status=1
  stop_load
done
exit $status
