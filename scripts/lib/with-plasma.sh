#!/usr/bin/env bash
# Runs a command on a desktop of its own: KDE Plasma headless on Wayland. KWin
# on a virtual screen with XWayland, plasmashell with its default panel (task
# manager, tray as the status-item host, its notification server), kded with
# the status-item watcher, the activity manager, and the desktop portal with
# its KDE back end (global shortcuts through KWin). Everything runs on a
# private session bus, a private runtime folder and HOME, so desktops can run
# side by side with other tests. The driver (BW_PLASMA_DRIVER, built from
# tests/desktop) serves keys, pointer and screenshots on the session bus as
# org.brindlewick.TestDesktop (see tests/README.md). The command starts with
# the panel up and WAYLAND_DISPLAY, DISPLAY, DBUS_SESSION_BUS_ADDRESS set; the
# whole desktop is stopped when it ends, however it ends.
# BW_PLASMA_KEEP_LOGS=1 prints the tails of the desktop's logs at the end.
#   with-plasma.sh COMMAND [ARG...]
# BW_PLASMA_SIZE (WxH, default 1600x1000) sets the screen; BW_PLASMA_APPLICATIONS
# names a folder of desktop entries to install first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop-session.sh"
desktop_lead plasma "$0" "$@"
driver=${BW_PLASMA_DRIVER:?with-plasma: BW_PLASMA_DRIVER names the driver program}
desktop_open plasma

mkdir -p "$work/rt" "$work/home"
chmod 700 "$work/rt"
export XDG_RUNTIME_DIR=$work/rt HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=KDE XDG_SESSION_CLASS=user
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
# Desktop entries and their scalable icons that a test names
# (BW_PLASMA_APPLICATIONS, a folder) are installed for the session's user,
# and KDE's cache of programs built with them, before the desktop starts, as
# a package's are: its launcher finds the program as an installed one.
desktop_install_applications "${BW_PLASMA_APPLICATIONS:-}"
# The command gets the platform its test chose (unset: a program chooses as on
# the desktop); the desktop's own Qt programs run on Wayland.
test_platform=${QT_QPA_PLATFORM-}
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
# Tests take screenshots and send input: KWin's checks of which programs may
# are off for this desktop.
export KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1
export NO_AT_BRIDGE=1

dbus-daemon --session --nofork --address="unix:path=$work/rt/bus" >"$work/session-bus.log" 2>&1 &
bus_pid=$!
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/rt/bus
wait_for 10 "session bus" dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId

# No animations: what a test waits for is on screen when it is shown.
mkdir -p "$XDG_CONFIG_HOME"
printf '[KDE]\nAnimationDurationFactor=0\n' >"$XDG_CONFIG_HOME/kdeglobals"
# A notification's popup stays a minute, not five seconds: a test looks at
# it and clicks it, which takes screenshots that a loaded machine makes slow.
printf '[Notifications]\nPopupTimeout=60000\n' >"$XDG_CONFIG_HOME/plasmanotifyrc"

# The installed KWin carries a file capability that a container may refuse
# to grant; a copy carries none. XWayland needs the X socket folder.
cp /usr/bin/kwin_wayland "$work/kwin_wayland"
[[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
# KWin starts its children once the compositor and XWayland are up: the
# first one writes the environment it got (DISPLAY) and waits.
printf '#!/bin/sh\nenv >"%s/kwin.env.part" && mv "%s/kwin.env.part" "%s/kwin.env"\nexec sleep 100000\n' \
  "$work" "$work" "$work" >"$work/report-env"
chmod +x "$work/report-env"
size=${BW_PLASMA_SIZE:-1600x1000}
socket=wayland-bw-$$
"$work/kwin_wayland" --virtual --xwayland --width "${size%x*}" --height "${size#*x}" --socket "$socket" \
  --no-lockscreen "$work/report-env" >"$work/kwin.log" 2>&1 &
kwin_pid=$!
wait_for 60 "compositor" test -s "$work/kwin.env"
kill -0 "$kwin_pid" 2>/dev/null || fail "KWin stopped"
export WAYLAND_DISPLAY=$socket
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$work/kwin.env")
[[ -n $DISPLAY ]] || fail "KWin started no XWayland"
export DISPLAY

# Programs that the bus starts on demand get this desktop's environment.
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.UpdateActivationEnvironment \
  "dict:string:string:WAYLAND_DISPLAY,$WAYLAND_DISPLAY,DISPLAY,$DISPLAY,XDG_RUNTIME_DIR,$XDG_RUNTIME_DIR,HOME,$HOME,XDG_CURRENT_DESKTOP,KDE,KDE_FULL_SESSION,true,XDG_SESSION_TYPE,wayland,BW_PLASMA_RUN,$work,QT_QPA_PLATFORM,wayland" \
  >/dev/null

export QT_QPA_PLATFORM=wayland
if [[ -n ${BW_PLASMA_APPLICATIONS:-} ]]; then
  QT_QPA_PLATFORM=offscreen kbuildsycoca5 >"$work/sycoca.log" 2>&1
fi
libexec=/usr/lib/x86_64-linux-gnu/libexec
# The activity manager comes before the module daemon: kded's first start
# runs configuration updates that wait for it.
"$libexec/kactivitymanagerd" >"$work/activities.log" 2>&1 &
wait_for 30 "activity manager" has_owner org.kde.ActivityManager
"$libexec/xdg-desktop-portal-kde" >"$work/portal-kde.log" 2>&1 &
# The module daemon's first start runs the configuration updates of all
# installed programs, some of them scripts, before it takes requests: system
# programs only on their path. The status-item watcher is one of its modules;
# the panel's tray finds it whenever it comes.
PATH=/usr/sbin:/usr/bin:/sbin:/bin QT_QPA_PLATFORM=offscreen kded5 >"$work/kded.log" 2>&1 &
wait_for 30 "module daemon" has_owner org.kde.kded5
dbus-send --session --print-reply --reply-timeout=60000 --dest=org.kde.kded5 /kded \
  org.kde.kded5.loadModule string:statusnotifierwatcher >"$work/watcher.log" 2>&1 &
plasmashell --no-respawn >"$work/plasmashell.log" 2>&1 &
wait_for 30 "portal back end" has_owner org.freedesktop.impl.portal.desktop.kde
# The portal asks only the KDE back end (not every installed one).
mkdir -p "$work/portals"
cp /usr/share/xdg-desktop-portal/portals/kde.portal "$work/portals/"
XDG_DESKTOP_PORTAL_DIR=$work/portals /usr/libexec/xdg-desktop-portal -r >"$work/portal.log" 2>&1 &
"$driver" >"$work/driver.log" 2>&1 &
wait_for 30 "test driver" has_owner org.brindlewick.TestDesktop
wait_for 60 "status-item watcher" has_owner org.kde.StatusNotifierWatcher
wait_for 30 "desktop portal" has_owner org.freedesktop.portal.Desktop
# The panel's tray registers as a status-item host, and plasmashell serves
# notifications, once the panel is loaded.
panel_up() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered |
    grep -q 'boolean true'
}
wait_for 60 "panel with its tray" panel_up
wait_for 30 "notification server" has_owner org.freedesktop.Notifications

unset QT_QPA_PLATFORM
[[ -n $test_platform ]] && export QT_QPA_PLATFORM=$test_platform
status=0
"$@" || status=$?
exit "$status"
