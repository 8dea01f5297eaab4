#!/usr/bin/env bash
# Makes the Debian package of the build into an empty DIR.
#   build_package.sh CPACK CPACK_CONFIG DIR
set -euo pipefail
cpack=$1
config=$2
dir=$3
rm -rf "$dir"
mkdir -p "$dir"
"$cpack" --config "$config" -B "$dir" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip
ls "$dir"/zorvex-launcher_*.deb
