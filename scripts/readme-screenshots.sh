#!/usr/bin/env bash
# Makes the README's pictures again: the window comparing the sample
# documents side by side and the sample workbooks, as `vellumet --snapshot`
# draws them on a virtual X server (scripts/screenshots.sh), reduced to 256
# colours with pngquant so they stay small.
#
#   scripts/readme-screenshots.sh
#
# Needs xvfb (for the desktop's own look; else offscreen) and pngquant:
#   apt-get install xvfb pngquant
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v pngquant >/dev/null; then
    echo "The README's pictures are reduced with pngquant (apt-get install pngquant)." >&2
    exit 1
fi

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
scripts/screenshots.sh "$shots" >/dev/null

mkdir -p docs/screenshots
# README picture: snapshot state it shows.
for pair in documents:document-side-by-side spreadsheets:sheet-comparison; do
    picture=${pair%%:*}
    state=${pair#*:}
    pngquant --force --strip --speed 1 --output "docs/screenshots/$picture.png" 256 \
        "$shots/$state.png"
    echo "docs/screenshots/$picture.png: $(stat -c %s "docs/screenshots/$picture.png") bytes"
done
