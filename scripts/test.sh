#!/usr/bin/env bash
# Sets up the machine, builds the test configuration (with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset test
cmake --build --preset test
# The layer check reads the headers each object of the build included.
scripts/check-layers.py
ctest --preset test
