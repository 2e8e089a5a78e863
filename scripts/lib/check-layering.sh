#!/usr/bin/env bash
# Fails when an include crosses the layers: platform/ includes nothing of
# Brindlewick/, store/ nothing of service/, and neither store/ nor service/
# includes a Qt Widgets or WebEngine header.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
status=0

complain() { printf 'layering: %s\n' "$*" >&2; status=1; }

sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) 2>/dev/null; }

while IFS= read -r hit; do complain "platform/ includes Brindlewick/: $hit"; done \
  < <(sources platform | xargs -r grep -HnE '^\s*#\s*include\s*[<"]Brindlewick/' || true)
while IFS= read -r hit; do complain "store/ includes service/: $hit"; done \
  < <(sources Brindlewick/store | xargs -r grep -HnE '^\s*#\s*include\s*[<"]Brindlewick/service/' || true)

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
