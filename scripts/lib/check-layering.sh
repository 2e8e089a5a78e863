#!/usr/bin/env bash
# Fails when an include crosses the floors of the house:
#   platform/            includes nothing of the system (only itself);
#   store/               nothing of service/;
#   style/               nothing of shell/, capture/, glance/ or app/;
#   shell/, capture/ and glance/ none of each other and nothing of app/;
#   BrindlewickWidgets/  only store/, service/, support/ and platform/;
#   widget-host/         only platform/;
# and neither store/ nor service/ includes a Qt Widgets or WebEngine header.
# The tree checked is the one this script sits in, or $BW_LAYERING_ROOT.
set -euo pipefail
root=${BW_LAYERING_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
status=0

complain() { printf 'layering: %s\n' "$*" >&2; status=1; }

sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) 2>/dev/null; }

# "file:line:header" for every include of a path in the tree, quoted or not.
includes() {
  sources "$@" | xargs -r grep -HnE '^\s*#\s*include\s*("[^"]+/|<(Brindlewick|BrindlewickWidgets|platform|widget-host)/)' \
    | sed -nE 's/^([^:]+:[0-9]+):\s*#\s*include\s*[<"]([^>"]+)[>"].*/\1:\2/p' || true
}

# forbid FOLDER FLOOR...: FOLDER includes nothing under any FLOOR.
forbid() {
  local folder=$1 hit where header floor
  shift
  while IFS= read -r hit; do
    header=${hit##*:}
    where=${hit%:*}
    for floor in "$@"; do
      if [[ $header == "$floor"/* ]]; then complain "$folder/ includes $floor/: $where: $header"; fi
    done
  done < <(includes "$folder")
}

# only FOLDER FLOOR...: FOLDER includes nothing but itself and the FLOORs.
only() {
  local folder=$1 hit where header floor allowed
  shift
  while IFS= read -r hit; do
    header=${hit##*:}
    where=${hit%:*}
    allowed=0
    for floor in "$folder" "$@"; do
      if [[ $header == "$floor"/* ]]; then allowed=1; fi
    done
    ((allowed)) || complain "$folder/ includes beyond ${*:-itself}: $where: $header"
  done < <(includes "$folder")
}

only platform
forbid Brindlewick/store Brindlewick/service
forbid Brindlewick/style Brindlewick/shell Brindlewick/capture Brindlewick/glance Brindlewick/app
forbid Brindlewick/shell Brindlewick/capture Brindlewick/glance Brindlewick/app
forbid Brindlewick/capture Brindlewick/shell Brindlewick/glance Brindlewick/app
forbid Brindlewick/glance Brindlewick/shell Brindlewick/capture Brindlewick/app
only BrindlewickWidgets Brindlewick/store Brindlewick/service Brindlewick/support platform
only widget-host platform

# A header belongs to Widgets or WebEngine when Qt installs it under one of
# those modules; module-qualified includes are caught by their prefix.
qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS)
while IFS=: read -r file line text; do
  header=$(sed -nE 's/^\s*#\s*include\s*[<"]([^>"]+)[>"].*/\1/p' <<<"$text")
  [[ -n $header ]] || continue
  case $header in
    QtWidgets/* | QtWebEngine*/* | QtWebChannel/*) complain "$file:$line includes $header"; continue ;;
  esac
  for module in QtWidgets QtWebEngineCore QtWebEngineWidgets QtWebEngineQuick QtWebChannel; do
    if [[ -f $qt_headers/$module/$header ]]; then
      complain "$file:$line includes $header ($module)"
      break
    fi
  done
done < <(sources Brindlewick/store Brindlewick/service | xargs -r grep -HnE '^\s*#\s*include\s*<Q' || true)

exit $status
