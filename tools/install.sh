#!/bin/sh
# Fresh Debian 12: install the packages, build the plug-in and install the bundle into ~/.vst3.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --parallel
cmake --install "$root/build"
echo "Installed $HOME/.vst3/QUILLOVAR.vst3"
