/*
 * Generates the shell script that installs a newer game build. game_update_script writes the
 * quoted builds folder as the variable `builds` in front of a constant body, which checks both
 * folders, copies the build to the work folder and from there file by file into the game's folder.
 */
#include "content/update_script.h"

namespace zorvex::devserver {

// An apostrophe cannot be escaped inside single quotes, so the quote is closed, an escaped one
// added and the quote reopened: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

namespace {

// Exit codes tell the stages apart: 2 no such build, 3 no game folder, 4 work copy failed, 5 a
// file could not be installed. Progress counts files, not bytes, so the second of three prints
// 66%. Files that the new build lacks are not removed from the game's folder.
constexpr const char* BODY = R"script(game_id=$1
install_dir=$2
work_dir=$3
version=$4
build="$builds/$game_id/$version"

if [ ! -d "$build" ]; then
  echo "Serwer nie ma wersji $version gry $game_id" >&2
  exit 2
fi
if [ ! -d "$install_dir" ]; then
  echo "Brak folderu gry: $install_dir" >&2
  exit 3
fi

echo "Przygotowanie 0%"
# First into the work folder, then into the game's folder: a copy that breaks half-way leaves
# the game as it was.
rm -rf "$work_dir/build"
cp -R "$build" "$work_dir/build" || { echo "Nie można skopiować nowej wersji" >&2; exit 4; }
cd "$work_dir/build" || exit 4
total=$(find . -type f | wc -l)
count=0
for file in $(find . -type f | sort); do
  count=$((count + 1))
  mkdir -p "$install_dir/$(dirname "$file")"
  cp "$file" "$install_dir/$file" || { echo "Nie można zapisać $file" >&2; exit 5; }
  echo "Kopiowanie ${file#./} $((count * 100 / total))%"
  # A real update copies for a while; the demo's few files would pass faster than a user (or a
  # test reading the dialog) could follow its progress.
  sleep 0.5
done
echo "Instalacja zakończona 100%"
)script";

}  // namespace

std::string game_update_script(const std::filesystem::path& update_builds) {
  return "#!/bin/sh\n"
         "# game-update.bat of the stand-in server: copies the newer build of a demo game into\n"
         "# its folder. Arguments: game id, install folder, work folder, new version.\n"
         "builds=" +
         shell_quoted(update_builds.string()) + "\n" + BODY;
}

}  // namespace zorvex::devserver
