#!/usr/bin/env bash
# Builds the release configuration and saves a picture of each state of the
# application's window into DIR (default /tmp/vellumet-screenshots), for a
# person to look at. Runs on a virtual X server (xvfb-run) when one is
# installed, so the desktop style and fonts draw as on a desktop, else on
# Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(realpath -m "${1:-/tmp/vellumet-screenshots}")
cmake --preset release >/dev/null
cmake --build --preset release --target vellumet

app=build/release/app/vellumet
# A screen larger than the window, so nothing is cut off.
screen="-screen 0 1600x1000x24"
if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "$screen" "$app" --snapshot "$dir"
else
    QT_QPA_PLATFORM=offscreen "$app" --snapshot "$dir"
fi
echo "Pictures in $dir:"
ls "$dir"
