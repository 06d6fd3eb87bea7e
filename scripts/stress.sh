#!/usr/bin/env bash
# Runs the ctest suites matching the given regular expressions again and again, alone or with
# every core kept busy, and stops at the first failure with its output. The tests must be
# built already (build/ by default).
# Usage: scripts/stress.sh [--runs N] [--load] [--build-dir DIR] REGEX...
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/stress.sh [--runs N] [--load] [--build-dir DIR] REGEX..." >&2
  exit 2
}

runs=10
load=0
build_dir=build
regexes=()
while (($#)); do
  case "$1" in
    --runs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || usage; runs=$2; shift 2 ;;
    --load) load=1; shift ;;
    --build-dir) [[ -n ${2:-} ]] || usage; build_dir=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) regexes+=("$1"); shift ;;
  esac
done
((${#regexes[@]})) || usage
[[ -f $build_dir/CTestTestfile.cmake ]] || { echo "no tests in $build_dir: build first" >&2; exit 2; }

output=$(mktemp)
busy=()
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -f "$output"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ((load)); then
  for ((core = 0; core < $(nproc); ++core)); do
    yes >/dev/null &
    busy+=($!)
  done
  echo "loaded: ${#busy[@]} busy loops"
fi

passed=0
failed=0
for ((run = 1; run <= runs; ++run)); do
  for regex in "${regexes[@]}"; do
    start=$SECONDS
    if ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -R "$regex" \
      >"$output" 2>&1; then
      echo "run $run/$runs '$regex': passed ($((SECONDS - start)) s)"
    else
      echo "run $run/$runs '$regex': FAILED ($((SECONDS - start)) s)"
      cat "$output"
      failed=1
      break 2
    fi
  done
  passed=$((passed + 1))
done
echo "$passed passed, $failed failed"
exit "$failed"
