#!/usr/bin/env bash
# Converts the template sources (flat ODS, kept as text so they diff) into the
# workbooks the program fills: NAME.xls.fods -> NAME.xls, NAME.xlsx.fods ->
# NAME.xlsx, and a plain NAME.fods into both.
# A tool for whoever changes a template; the build does not run it.
#   templates/convert.sh [source-folder [output-folder]]
# defaults: templates/src -> templates. Needs LibreOffice (soffice) on PATH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/src}
out=${2:-$here}
command -v soffice >/dev/null || { echo "convert.sh: soffice (LibreOffice) not found" >&2; exit 1; }
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
shopt -s nullglob
convert() {  # source, stem, extension
  local filter tmp
  case "$3" in
    xls) filter='xls:MS Excel 97' ;;
    xlsx) filter='xlsx:Calc MS Excel 2007 XML' ;;
  esac
  tmp=$(mktemp -d)
  cp "$1" "$tmp/$2.fods"
  soffice -env:UserInstallation=file://"$profile" --headless --convert-to "$filter" \
    --outdir "$tmp" "$tmp/$2.fods" >/dev/null 2>&1 || true
  if [ ! -s "$tmp/$2.$3" ]; then
    rm -rf "$tmp"
    echo "convert.sh: LibreOffice could not convert $1" >&2
    exit 1
  fi
  mv "$tmp/$2.$3" "$out/$2.$3"
  rm -rf "$tmp"
  echo "$out/$2.$3"
}
for f in "$src"/*.fods; do
  base=$(basename "$f" .fods)  # e.g. 채점결과_blank.xls
  case "$base" in
    *.xls | *.xlsx) convert "$f" "${base%.*}" "${base##*.}" ;;
    *) convert "$f" "$base" xls; convert "$f" "$base" xlsx ;;
  esac
done
