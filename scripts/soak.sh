#!/usr/bin/env bash
# Soak of the server: 8 clients x 8 periodic QIDs on 2 rig simulator ports for 10 minutes,
# then a shorter run against a server built with ThreadSanitizer, where any report fails.
# Both write their section of docs/performance.md. Not part of the test command.
# Usage: scripts/soak.sh [--minutes N] [--tsan-minutes N]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=10
tsan_minutes=2
while (($#)); do
  case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --tsan-minutes) tsan_minutes=$2; shift 2 ;;
    *) echo "usage: scripts/soak.sh [--minutes N] [--tsan-minutes N]" >&2; exit 2 ;;
  esac
done

scripts/setup.sh build-bench RelWithDebInfo
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Tsan >/dev/null
cmake --build build-tsan -j"$(nproc)" --target trelonsrv
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- . ':!docs/performance.md' 2>/dev/null || commit+=" with changes"

status=0
echo "== soak, $minutes minutes"
build-bench/bin/trelon_soak --minutes "$minutes" --doc docs/performance.md --section soak \
  --title "Soak" --commit "$commit" || status=1

echo "== soak under ThreadSanitizer, $tsan_minutes minutes"
reports=$(mktemp -d)
# Qt, libdbus and GLib are not built with ThreadSanitizer: bench/tsan.supp says why.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/bench/tsan.supp log_path=$reports/tsan" \
  build-bench/bin/trelon_soak --minutes "$tsan_minutes" --server build-tsan/bin/trelonsrv \
  --doc docs/performance.md --section soak-tsan --title "Soak under ThreadSanitizer" \
  --commit "$commit" || status=1
if compgen -G "$reports/tsan*" >/dev/null; then
  echo "ThreadSanitizer reported:"
  cat "$reports"/tsan*
  status=1
fi
rm -rf "$reports"
if ((status)); then echo "soak FAILED"; else echo "soak passed"; fi
exit $status
