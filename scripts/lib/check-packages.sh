#!/usr/bin/env bash
# Fails when the build, the tests or the scripts use a system file that no
# package in scripts/setup's list brings, so that a package missing from
# setup shows on the machine that still has it from a hand install.
#   check-packages.sh BUILD_DIR
# What counts as used:
#   - every header and source the compiler read (ninja's dependency records);
#   - every CMake file configure read (build.ninja's regeneration rule);
#   - every library a link line names, and every shared library the built
#     programs and libraries load (ldd);
#   - the programs the scripts and tests start, and the GStreamer plug-ins
#     that hold the elements the recorder and its tests build, from their paths.
# Each file is mapped to its Debian package through dpkg's file lists; a
# package passes when setup names it or apt installs it with them
# (dependencies, no recommends). Files no package owns are named too.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: check-packages.sh BUILD_DIR}
build=$(cd "$build" && pwd)
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")

# Started by scripts/, tests/ and bench/ (keep in step when one is added).
programs=(
  cmake ninja c++ pkg-config ctest
  dbus-run-session dbus-daemon dbus-send gnome-keyring-daemon
  Xvfb xvfb-run openbox xdotool xprop xauth
  qtpaths6 locale-gen gst-inspect-1.0 python3 flock timeout
  gnome-shell Xwayland pipewire gjs gsettings setsid
  kwin_wayland plasmashell kded5 pgrep
)
# Used by their paths (scripts/lib/with-gnome.sh and its driver).
used_paths=(
  /usr/libexec/gsd-media-keys /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gnome
  /usr/libexec/dconf-service /usr/lib/x86_64-linux-gnu/gio/modules/libdconfsettings.so
  /usr/share/glib-2.0/schemas/org.gnome.settings-daemon.plugins.media-keys.gschema.xml
  /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com/metadata.json
  /usr/lib/python3/dist-packages/dbusmock/__init__.py /usr/lib/python3/dist-packages/gi/__init__.py
  /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so
  # scripts/lib/with-plasma.sh
  /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
  /usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqwayland-generic.so
  /usr/lib/x86_64-linux-gnu/qt5/plugins/kf5/kded/statusnotifierwatcher.so
  /usr/share/plasma/shells/org.kde.plasma.desktop/metadata.json
  /usr/share/plasma/plasmoids/org.kde.plasma.systemtray/metadata.json
  /usr/share/plasma/plasmoids/org.kde.plasma.taskmanager/metadata.json
)
# GStreamer elements that the recorder's pipeline and its tests name.
gst_elements=(autoaudiosrc audioconvert audioresample level avenc_aac mp4mux filesink audiotestsrc)

work=$(mktemp -d /tmp/bw-packages.XXXXXX)
trap 'rm -rf "$work"' EXIT

# System paths only: the tree, the build and the fetched assets are ours.
system_paths() { grep -E '^/' | grep -vE "^($root|$source|$build|/tmp)/" | grep -vE '^(/root|/home)/' | sort -u; }

{
  # Compiler dependency records: indented absolute paths under each target.
  ninja -C "$build" -t deps | sed -nE 's/^\s+(\/[^ ]+)$/\1/p'
  # The regeneration rule's inputs are every file configure read.
  sed -n '/^build build.ninja/,/^$/p' "$build/build.ninja" | tr ' ' '\n' | sed 's/\$$//'
  # Libraries named on link lines (the development links behind each -l).
  grep -ohE '(^| )/[^ ]+\.(so|a)( |$)' "$build/build.ninja" | tr -d ' '
  # Shared libraries of everything built.
  find "$build" -type f \( -perm -u+x -o -name '*.so' \) -not -path '*/CMakeFiles/*' -print0 |
    xargs -0 -r file -N --mime-type | sed -nE 's/^(.*): application\/x-(pie-)?(executable|sharedlib)$/\1/p' |
    tr '\n' '\0' | xargs -0 -r ldd 2>/dev/null | sed -nE 's/.*=> (\/[^ ]+) .*/\1/p'
} | system_paths >"$work/files"

missing_tools=()
# Looked up on the system's own path: a shim or a hand install under /usr/local
# or a home folder is not what a fresh machine has.
system_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
for program in "${programs[@]}"; do
  path=$(PATH=$system_path command -v "$program" 2>/dev/null || true)
  if [[ -z $path ]]; then missing_tools+=("$program"); else printf '%s\n' "$path"; fi
done >>"$work/files"
for path in "${used_paths[@]}"; do
  if [[ -e $path ]]; then printf '%s\n' "$path"; else missing_tools+=("$path"); fi
done >>"$work/files"
if command -v gst-inspect-1.0 >/dev/null; then
  for element in "${gst_elements[@]}"; do
    file=$(gst-inspect-1.0 "$element" 2>/dev/null | sed -nE 's/^\s+Filename\s+(\/.*)$/\1/p')
    if [[ -z $file ]]; then missing_tools+=("GStreamer element $element"); else printf '%s\n' "$file"; fi
  done >>"$work/files"
fi
sort -u -o "$work/files" "$work/files"

# dpkg's file lists as "path<TAB>package", read once (dpkg -S per file is slow).
awk '{ package = FILENAME; sub(/.*\//, "", package); sub(/(:[^.]*)?\.list$/, "", package); print $0 "\t" package }' \
  /var/lib/dpkg/info/*.list | sort -t$'\t' -k1,1 -u >"$work/owners"

# A path may reach us through a link (merged /usr, alternatives): try the
# path as written, its resolved form, and both with and without /usr.
paste "$work/files" <(xargs -d '\n' -r realpath -m -- <"$work/files") |
  awk -F'\t' '{
    for (i = 1; i <= 2; i++) {
      p = $i; print p "\t" $1
      if (p ~ /^\/usr\//) print substr(p, 5) "\t" $1; else print "/usr" p "\t" $1
    }
  }' | sort -t$'\t' -k1,1 >"$work/candidates"
join -t$'\t' -1 1 -2 1 "$work/candidates" "$work/owners" | awk -F'\t' '{print $2"\t"$3}' | sort -u >"$work/owned"
cut -f1 "$work/owned" | sort -u | comm -23 "$work/files" - >"$work/unowned"

mapfile -t listed < <("$root/scripts/setup" --list)
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
  "${listed[@]}" 2>/dev/null | grep -vE '^ |^<' | sed 's/:.*//' | sort -u >"$work/allowed"

status=0
while IFS=$'\t' read -r package example; do
  echo "packages: $package is used (e.g. $example) but scripts/setup does not install it" >&2
  status=1
done < <(awk -F'\t' '{print $2"\t"$1}' "$work/owned" | sort -t$'\t' -k1,1 -u | join -t$'\t' -v1 - "$work/allowed")
while IFS= read -r path; do
  echo "packages: $path is used but no package owns it" >&2
  status=1
done <"$work/unowned"
for tool in "${missing_tools[@]+"${missing_tools[@]}"}"; do
  echo "packages: $tool is used but not installed" >&2
  status=1
done
((status == 0)) && echo "packages: $(wc -l <"$work/files") system files used, all from packages that scripts/setup installs"
exit $status
