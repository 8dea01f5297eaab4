# Where an installed launcher keeps its files, and the name the desktop knows it by.
include(GNUInstallDirs)

# The launcher reads its deployment file and its window icon beside its own executable, so the
# three share a folder of their own; the command is a link to the executable.
set(ZORVEX_PROGRAM_DIR lib/zorvex-launcher)
# Debian keeps the commands of its games section in games/ (/usr/games is on every user's PATH).
set(ZORVEX_COMMAND_DIR games)
# The desktop entry, the icon theme and the software catalogue name the launcher by this id, and
# so does its window on Wayland.
set(ZORVEX_APP_ID pl.zorvex.launcher)
# The icon theme's raster sizes, drawn from the one SVG at build time.
set(ZORVEX_ICON_SIZES 48 128 256)
