#!/usr/bin/env bash
# Installs every Debian package Vellumet needs to build, test and run.
# Idempotent: the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config python3
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-svg-dev libpoppler-qt6-dev libpoppler-private-dev
    libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-osd
    libpugixml-dev libxml2-dev zlib1g-dev libicu-dev libssl-dev
    fonts-dejavu-core fonts-wqy-microhei clang-format desktop-file-utils
    wordnet-base
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
