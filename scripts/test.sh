#!/usr/bin/env bash
# Sets up the machine, builds the test configuration (with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/check-layers.py
cmake --preset test
cmake --build --preset test
ctest --preset test
