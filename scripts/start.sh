#!/usr/bin/env bash
# Sets up the machine, builds the release configuration and starts the
# application with the arguments given (files to compare, --samples).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release
cmake --build --preset release --target vellumet

exec build/release/app/vellumet "$@"
