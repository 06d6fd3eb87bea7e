#!/usr/bin/env bash
# Builds the project for measuring (build-bench/, as scripts/setup.sh builds) and runs the
# benchmarks of the Modbus main path: prints one table and writes it, with the machine, the
# date and the commit, into docs/performance.md.
# Usage: scripts/bench.sh [--quick] [--only line|bus|idle|connect]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-bench RelWithDebInfo
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- . ':!docs/performance.md' 2>/dev/null || commit+=" with changes"
build-bench/bin/trelon_bench --doc docs/performance.md --commit "$commit" "$@"
