#!/usr/bin/env bash
# Pictures of protocols as a laboratory sees them: each workbook given (or every .xlsx in a
# folder) converted by LibreOffice to PDF and its first page to PNG beside it. Installs
# LibreOffice Calc (without its windows) and poppler-utils when they are missing.
# Usage: scripts/protocol-picture.sh WORKBOOK.xlsx|FOLDER...
set -euo pipefail
(($#)) || { echo "usage: $0 WORKBOOK.xlsx|FOLDER..." >&2; exit 2; }
need=()
command -v soffice >/dev/null || need+=(libreoffice-calc-nogui)
command -v pdftoppm >/dev/null || need+=(poppler-utils)
if ((${#need[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${need[@]}" >/dev/null
fi
books=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    while IFS= read -r -d '' f; do books+=("$f"); done < <(find "$arg" -name '*.xlsx' -print0)
  else
    books+=("$arg")
  fi
done
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for book in "${books[@]}"; do
  dir=$(dirname "$book")
  soffice -env:UserInstallation="file://$profile" --headless --convert-to pdf --outdir "$dir" \
    "$book" >/dev/null
  pdf="${book%.xlsx}.pdf"
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$pdf" "${book%.xlsx}"
  echo "${book%.xlsx}.png"
done
