#!/usr/bin/env bash
# Sets up the machine, builds the release configuration and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release
cmake --build --preset release

app=build/release/app/vellumet
if [ -x "$app" ]; then
    exec "$app" "$@"
fi
echo "Built the comparison library and its tools. The application window is not built yet."
