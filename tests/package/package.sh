# Sourced by the package checks: the one package in DIR unpacked into a scratch folder.
#   source package.sh DIR
# Afterwards: $deb, $root (the unpacked tree), $desktop_file, $metainfo_file, $program_dir and
# $launcher_command (the command as the desktop entry names it).
package_unpack() {
  local dir=$1
  local debs=("$dir"/zorvex-launcher_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $dir"
  deb=${debs[0]}
  root="$work/root"
  dpkg-deb -x "$deb" "$root"
  desktop_file=$(echo "$root"/usr/share/applications/*.desktop)
  metainfo_file=$(echo "$root"/usr/share/metainfo/*.metainfo.xml)
  [ -f "$desktop_file" ] || fail "no desktop entry"
  [ -f "$metainfo_file" ] || fail "no AppStream metainfo"
  launcher_command="$root/usr/games/$(desktop_key Exec)"
  [ -x "$launcher_command" ] || fail "the entry's command is not in /usr/games"
  program_dir=$(dirname "$(readlink -f "$launcher_command")")
}

# The value of KEY in the desktop entry.
desktop_key() { sed -n "s/^$1=//p" "$desktop_file"; }
