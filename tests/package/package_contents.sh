#!/usr/bin/env bash
# The package's files as the desktop and dpkg read them: the menu entry and the software
# catalogue validate, every name the entry gives is there (command, icon in each size, the
# executable's deployment file and window icon), the command answers --version with this
# build's version and refuses what it does not know without a display, the package carries its
# dependencies, and lintian finds no error.
#   package_contents.sh DIR    (ZORVEX_VERSION: the project's version)
set -euo pipefail
dir=$1
version=${ZORVEX_VERSION:?set by CTest from the project version}
here=$(dirname "$0")
source "$here/../e2e/launcher_session.sh"
source "$here/package.sh"
package_unpack "$dir"

# The menu entry and the software catalogue, as their own validators read them: any remark fails.
remarks=$(desktop-file-validate "$desktop_file" 2>&1) || fail "desktop-file-validate: $remarks"
[ -z "$remarks" ] || fail "desktop-file-validate: $remarks"
appstreamcli validate --no-net "$metainfo_file" || fail "appstreamcli validate failed"
entry=$(basename "$desktop_file")
grep -qF "<launchable type=\"desktop-id\">$entry</launchable>" "$metainfo_file" ||
  fail "the metainfo does not launch $entry"
grep -qF "<release version=\"$version\"" "$metainfo_file" || fail "the metainfo has no release $version"

# The icon the entry names, drawn from one SVG in each size of the theme.
icon=$(desktop_key Icon)
theme="$root/usr/share/icons/hicolor"
[ -s "$theme/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
for size in 48 128 256; do
  png="$theme/${size}x${size}/apps/$icon.png"
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] ||
    fail "icon $png is not ${size}x${size}"
done

# Beside the executable: the deployment file and the window icon, found through the links.
[ "$program_dir" = "$root/usr/lib/zorvex-launcher" ] || fail "the command leads to $program_dir"
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["api_url"].startswith("https://")' \
  "$program_dir/zorvex-deployment.json" || fail "no deployment file beside the executable"
cmp -s "$program_dir/icon.png" "$theme/256x256/apps/$icon.png" || fail "the window icon is not the theme's"

# The command line, with no display to reach: --version and --help answer, anything else is a
# usage error (status 2, a message on standard error, nothing on standard output).
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$launcher_command" "$@"; }
answer=$(no_display --version) || fail "--version failed"
[ "$answer" = "Zorvex Launcher $version" ] || fail "--version printed '$answer', not version $version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not version $version"
for option in --help -h; do
  answer=$(no_display "$option") || fail "$option failed"
  grep -q -- "--version" <<<"$answer" || fail "$option does not name --version"
done
for bad in --nieznana -x -platform stray --version=1 "--help extra"; do
  status=0
  # shellcheck disable=SC2086 # "--help extra" is two arguments
  no_display $bad >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "'$bad' ended with status $status, not 2"
  [ -s "$work/err" ] && [ ! -s "$work/out" ] || fail "'$bad' gave no message on standard error alone"
done

# What the package asks of the system: libraries found in the binary, the fonts the interface
# draws with, wine for games built for Windows.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libcurl4 fonts-noto-color-emoji fonts-symbola; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Suggests)" = "wine" ] || fail "wine is not suggested"

# lintian: errors fail, every other tag is listed.
status=0
tags=$(lintian --fail-on error --info --pedantic "$deb" 2>&1) || status=$?
grep -v "running with root privileges" <<<"$tags" || true
[ "$status" -eq 0 ] || fail "lintian reports errors"
echo "OK: package $version validates; command, icons and deployment file in place"
