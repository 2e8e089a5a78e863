#!/usr/bin/env bash
# Runs a command on a desktop of its own: GNOME Shell headless on Wayland,
# with XWayland, the status-item watcher (AppIndicator extension), the shell's
# notification server, the desktop portal, a keyring, the media-keys daemon
# (which fires the custom shortcuts) and pipewire (for the screen cast that
# absolute pointer motion needs). Everything runs on private buses, a private
# runtime folder and HOME, so desktops can run side by side with other tests.
# `gnome-driver.py` holds the input and screenshot sessions and serves them on
# the session bus as org.brindlewick.TestDesktop (see tests/README.md).
# The command starts with the shell ready (out of the overview) and with
# WAYLAND_DISPLAY, DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS set; the
# whole desktop is stopped when it ends, however it ends.
#   with-gnome.sh COMMAND [ARG...]
# BW_GNOME_SIZE (WxH, default 1600x1000) sets the screen.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
desktop_lead gnome "$0" "$@"
desktop_open gnome

mkdir -p "$work/rt" "$work/home" "$work/sys"
chmod 700 "$work/rt"
export XDG_RUNTIME_DIR=$work/rt HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
# Desktop entries and their scalable icons that a test names
# (BW_GNOME_APPLICATIONS, a folder) are installed for the session's user
# before the shell starts, as a package's are.
desktop_install_applications "${BW_GNOME_APPLICATIONS:-}"
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=gnome XDG_SESSION_CLASS=user
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
# Programs choose their platform as on the desktop, unless the test set one.
[[ ${QT_QPA_PLATFORM:-} == offscreen ]] && unset QT_QPA_PLATFORM
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=dconf

# A system bus for the mocked login manager, and a session bus.
cat >"$work/sys/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$work/sys/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_type="method_call"/>
<allow send_type="signal"/><allow send_type="method_return"/><allow send_type="error"/>
<allow receive_type="method_call"/><allow receive_type="signal"/><allow receive_type="method_return"/>
<allow receive_type="error"/></policy></busconfig>
EOF
dbus-daemon --config-file="$work/sys/system.conf" --nofork >"$work/system-bus.log" 2>&1 &
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/sys/bus
dbus-daemon --session --nofork --address="unix:path=$work/rt/bus" >"$work/session-bus.log" 2>&1 &
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/rt/bus
wait_for 10 "system bus" test -S "$work/sys/bus"
wait_for 10 "session bus" dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId

/usr/bin/python3 -m dbusmock --system --template logind >"$work/logind.log" 2>&1 &
gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
gsettings set org.gnome.desktop.session idle-delay 0
gsettings set org.gnome.desktop.screensaver lock-enabled false
gsettings set org.gnome.desktop.lockdown disable-lock-screen true
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.desktop.interface cursor-blink false
gsettings set org.gnome.desktop.notifications show-banners true
wait_for 10 "mocked login manager" has_owner org.freedesktop.login1 system

printf 'bw-gnome-keyring' | gnome-keyring-daemon --unlock --components=secrets >"$work/keyring.env" 2>"$work/keyring.log"
pipewire >"$work/pipewire.log" 2>&1 &

size=${BW_GNOME_SIZE:-1600x1000}
gnome-shell --headless --wayland --wayland-display=wayland-bw --virtual-monitor "$size" >"$work/shell.log" 2>&1 &
shell_pid=$!
export WAYLAND_DISPLAY=wayland-bw
wait_for 60 "shell on the bus" has_owner org.gnome.Shell
kill -0 "$shell_pid" 2>/dev/null || fail "the shell stopped"

# XWayland takes the first free display, named in the shell's log.
find_xwayland() {
  sed -nE 's/.*Using public X11 display (:[0-9]+).*/\1/p' "$work/shell.log" | head -n1 >"$work/xdisplay"
  [[ -s $work/xdisplay ]]
}
wait_for 30 "XWayland display" find_xwayland
DISPLAY=$(cat "$work/xdisplay")
export DISPLAY
# Its cookie is written when XWayland starts (on the first X client).
find_cookie() {
  local auth
  auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
  [[ -n $auth ]] || { xprop -root >/dev/null 2>&1 & return 1; }
  printf '%s' "$auth" >"$work/xauthority"
}
wait_for 30 "XWayland cookie" find_cookie
XAUTHORITY=$(cat "$work/xauthority")
export XAUTHORITY
wait_for 30 "XWayland" xprop -root _NET_SUPPORTING_WM_CHECK
# What the session manager does at login: programs the bus starts from now on
# (the portal's backends) find the shell's displays.
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP

# Custom shortcuts are grabbed by the media-keys daemon through the shell.
/usr/libexec/gsd-media-keys >"$work/media-keys.log" 2>&1 &

wait_for 30 "remote desktop" has_owner org.gnome.Mutter.RemoteDesktop
wait_for 30 "screen cast" has_owner org.gnome.Mutter.ScreenCast
wait_for 30 "screenshots" has_owner org.gnome.Shell.Screenshot
/usr/bin/python3 "$here/gnome-driver.py" >"$work/driver.log" 2>&1 &
wait_for 30 "test driver" has_owner org.brindlewick.TestDesktop
wait_for 30 "status-item watcher" has_owner org.kde.StatusNotifierWatcher
wait_for 30 "notification server" has_owner org.freedesktop.Notifications
wait_for 30 "media keys" has_owner org.gnome.SettingsDaemon.MediaKeys
# The shell starts in the overview; the driver's Ready leaves it (and puts
# the pointer in the middle of the screen).
dbus-send --session --print-reply --reply-timeout=120000 --dest=org.brindlewick.TestDesktop /org/brindlewick/TestDesktop \
  org.brindlewick.TestDesktop.Ready >/dev/null 2>"$work/ready.log" || fail "the desktop is not ready: $(cat "$work/ready.log")"

# In the background, so that a signal to this script is handled at once.
status=0
"$@" &
wait $! || status=$?
exit "$status"
