#!/usr/bin/env bash
# The layering check against small trees, one include each: the includes a
# floor forbids fail the check and name the file, those it allows pass; and
# the real tree passes.
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/check-layering.sh
failures=0

# file | include | outcome
cases=(
  "platform/Clock.cpp|platform/Instant.h|pass"
  "platform/Clock.cpp|Brindlewick/store/BWStore.h|fail"
  "platform/dbus/Peer.cpp|widget-host/WidgetHost.h|fail"
  "platform/Clock.cpp|<Brindlewick/support/SharedOutcome.h>|fail"
  "Brindlewick/store/Cache.cpp|Brindlewick/support/SharedOutcome.h|pass"
  "Brindlewick/store/Cache.cpp|Brindlewick/service/client/BrindlewickAPI.h|fail"
  "Brindlewick/style/theme/Theme.cpp|platform/DesktopSettings.h|pass"
  "Brindlewick/style/theme/Theme.cpp|Brindlewick/shell/window/ShellTheme.h|fail"
  "Brindlewick/style/theme/Theme.cpp|Brindlewick/app/AppCoordinator.h|fail"
  "Brindlewick/shell/overlay/Overlay.cpp|Brindlewick/style/palette/BrandColor.h|pass"
  "Brindlewick/shell/overlay/Overlay.cpp|Brindlewick/glance/views/GlancePill.h|fail"
  "Brindlewick/shell/web/View.cpp|Brindlewick/capture/panel/CapturePanel.h|fail"
  "Brindlewick/shell/signin/Links.cpp|Brindlewick/app/AppCoordinator.h|fail"
  "Brindlewick/capture/views/View.cpp|Brindlewick/shell/web/AppLocation.h|fail"
  "Brindlewick/capture/views/View.cpp|Brindlewick/app/LaunchRequest.h|fail"
  "Brindlewick/glance/views/View.cpp|Brindlewick/capture/views/Waveform.h|fail"
  "Brindlewick/glance/views/View.cpp|Brindlewick/service/client/BrindlewickAPI.h|pass"
  "Brindlewick/app/Wiring.cpp|Brindlewick/glance/statusitem/MenuBarController.h|pass"
  "BrindlewickWidgets/View.cpp|Brindlewick/store/BWStore.h|pass"
  "BrindlewickWidgets/View.cpp|platform/WidgetPlugin.h|pass"
  "BrindlewickWidgets/View.cpp|Brindlewick/style/palette/BrandColor.h|fail"
  "BrindlewickWidgets/View.cpp|widget-host/WidgetRenderer.h|fail"
  "widget-host/Host.cpp|platform/dbus/WidgetHostInterface.h|pass"
  "widget-host/Host.cpp|BrindlewickWidgets/BWWidgetEntry.h|fail"
  "widget-host/Host.cpp|Brindlewick/store/BWStore.h|fail"
)

for row in "${cases[@]}"; do
  IFS='|' read -r file include outcome <<<"$row"
  tree=$(mktemp -d)
  mkdir -p "$tree/$(dirname "$file")"
  case $include in
    "<"*) printf '#include %s\n' "$include" >"$tree/$file" ;;
    *) printf '#include "%s"\n' "$include" >"$tree/$file" ;;
  esac
  report=$(BW_LAYERING_ROOT=$tree bash "$check" 2>&1)
  status=$?
  rm -rf "$tree"
  if [[ $outcome == pass && $status -ne 0 ]]; then
    echo "FAIL: $file including $include was refused: $report"
    failures=$((failures + 1))
  elif [[ $outcome == fail && ($status -eq 0 || $report != *"$file"*) ]]; then
    echo "FAIL: $file including $include was let through (status $status): $report"
    failures=$((failures + 1))
  fi
done

if ! report=$(bash "$check" 2>&1); then
  echo "FAIL: the tree itself crosses a floor: $report"
  failures=$((failures + 1))
fi

((failures == 0)) && echo "PASS"
exit $((failures > 0))
