#!/usr/bin/env bash
# Runs seeded random user journeys on the real main window, offscreen, in the
# test build (AddressSanitizer and UndefinedBehaviorSanitizer), for longer
# runs by hand. CTest runs a short seeded run; this runs as many as asked,
# split over parallel supervisors with their own seeds, and adds up their
# figures.
#
#   scripts/journeys.sh [-n JOURNEYS] [-p PARALLEL] [-s FIRST_SEED] [--steps STEPS]
#
#   -n JOURNEYS   journeys in all (default 1000)
#   -p PARALLEL   supervisors at once (default 2)
#   -s FIRST_SEED the first journey's seed (default 1); journeys take the
#                 seeds FIRST_SEED, FIRST_SEED+1, …
#   --steps STEPS steps per journey (default 40)
#
# Logs go to build/test/journeys/; a failing journey is reported with its
# seed and the shortest replay that still fails:
#   build/test/journeys/journeys --replay SEED --keep 0,3,7 --steps 40
set -euo pipefail
cd "$(dirname "$0")/.."

journeys=1000
parallel=2
seed=1
steps=40
while [ $# -gt 0 ]; do
    case "$1" in
    -n) journeys="$2"; shift 2 ;;
    -p) parallel="$2"; shift 2 ;;
    -s) seed="$2"; shift 2 ;;
    --steps) steps="$2"; shift 2 ;;
    -h | --help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

cmake --preset test >/dev/null
cmake --build --preset test --target journeys

build=build/test/journeys
logs="$build/logs"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen OMP_THREAD_LIMIT=1
# The run starts its workers from a copy, so a build meanwhile changes
# nothing in a run of hours.
cp "$build/journeys" "$logs/journeys"

# Each supervisor takes an equal run of seeds; the first takes the rest.
share=$((journeys / parallel))
pids=()
first=$seed
for i in $(seq 1 "$parallel"); do
    count=$share
    if [ "$i" -eq 1 ]; then
        count=$((journeys - share * (parallel - 1)))
    fi
    if [ "$count" -le 0 ]; then
        continue
    fi
    "$logs/journeys" -n "$count" --seed "$first" --steps "$steps" </dev/null >"$logs/run-$i.log" 2>&1 &
    pids+=($!)
    echo "supervisor $i: journeys $first … $((first + count - 1)), log $logs/run-$i.log"
    first=$((first + count))
done

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

# The figures of all supervisors, added up.
for key in journeys steps crashes sanitizer_reports invariant_breaks hangs; do
    grep -h "^$key=" "$logs"/run-*.log | awk -F= -v key="$key" '{ sum += $2 } END { print key "=" sum + 0 }'
done
echo "longest_supervisor_seconds=$(grep -h '^seconds=' "$logs"/run-*.log | cut -d= -f2 | sort -n | tail -1)"
if [ "$status" -ne 0 ]; then
    echo "Some journeys failed: see the FAILED lines in $logs/run-*.log" >&2
    grep -h -A3 "^FAILED\|^shortest" "$logs"/run-*.log >&2 || true
fi
exit $status
