#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a given time, for longer runs
# by hand. The tests replay the committed corpus; this finds new inputs.
#
#   scripts/fuzz.sh [-t SECONDS] [-p PARALLEL] [--merge] [TARGET...]
#
#   -t SECONDS   time per target (default 600)
#   -p PARALLEL  targets run at once (default 2)
#   --merge      afterwards, minimise the committed corpus with what was found
#   TARGET       zip xml scan docx pdf plaintext utf8 formula xlsx csv (default: all)
#
# New inputs gather in build/fuzz/work/<target>/, crashes in
# build/fuzz/artifacts/<target>/ and logs in build/fuzz/logs/. Keep a crash
# input that a fix covers in fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
parallel=2
merge=0
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    -t) seconds="$2"; shift 2 ;;
    -p) parallel="$2"; shift 2 ;;
    --merge) merge=1; shift ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
    esac
done
if [ ${#targets[@]} -eq 0 ]; then
    targets=(zip xml scan docx pdf plaintext utf8 formula xlsx csv)
fi

if ! command -v clang++ >/dev/null; then
    echo "The fuzz targets need clang (apt-get install clang libclang-rt-dev)." >&2
    exit 1
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
mkdir -p "$build/logs"
# The first inputs, made from the tests' fixtures, join every run.
rm -rf "$build/seeds"
"$build/fuzz/fuzz_seeds" "$build/seeds"

# The folders a target reads its inputs from, besides its work folder.
inputs() {
    local folder
    for folder in "fuzz/corpus/$1" "fuzz/regressions/$1" "$build/seeds/$1"; do
        if [ -d "$folder" ]; then
            echo "$folder"
        fi
    done
}

# Dictionaries: markup for the XML readers, signatures for the container,
# delimiters and encodings for delimited text.
dictionary() {
    case "$1" in
    xml) echo "fuzz/dict/xml.dict" ;;
    scan)
        cat fuzz/dict/xml.dict fuzz/dict/spreadsheetml.dict >"$build/scan.dict"
        echo "$build/scan.dict"
        ;;
    pdf) echo "fuzz/dict/pdf.dict" ;;
    zip) echo "fuzz/dict/zip.dict" ;;
    csv) echo "fuzz/dict/csv.dict" ;;
    docx)
        cat fuzz/dict/zip.dict fuzz/dict/xml.dict >"$build/docx.dict"
        echo "$build/docx.dict"
        ;;
    xlsx)
        cat fuzz/dict/zip.dict fuzz/dict/xml.dict fuzz/dict/spreadsheetml.dict >"$build/xlsx.dict"
        echo "$build/xlsx.dict"
        ;;
    *) echo "" ;;
    esac
}

# The Word, Excel and PDF corpora keep only what adds edges: their inputs are large,
# and with hit counts too the corpus is ten times the size, for little more.
mergeOptions() {
    case "$1" in
    docx | xlsx | pdf) echo "-use_counters=0" ;;
    *) echo "" ;;
    esac
}

# The largest input the committed corpus keeps. PDFs over 8 KB added about
# one edge each for 10 KB or more: the corpus keeps the small ones.
corpusFileLimit() {
    case "$1" in
    pdf) echo 8192 ;;
    *) maxLength "$1" ;;
    esac
}

maxLength() {
    case "$1" in
    zip | docx | xlsx) echo 16384 ;;
    pdf) echo 32768 ;;
    *) echo 4096 ;;
    esac
}

run() {
    local target="$1"
    local work="$build/work/$target"
    mkdir -p "$work" "$build/artifacts/$target"
    local dict
    dict="$(dictionary "$target")"
    # shellcheck disable=SC2046 # one folder a line, no spaces in them
    "$build/fuzz/fuzz_$target" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -max_len="$(maxLength "$target")" ${dict:+-dict="$dict"} \
        -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 \
        "$work" $(inputs "$target") \
        >"$build/logs/$target.log" 2>&1
}

pids=()
names=()
for target in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/fuzz_$target" ]; then
        echo "no fuzz target $target" >&2
        exit 2
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        sleep 1
    done
    echo "fuzzing $target for ${seconds}s"
    run "$target" &
    pids+=($!)
    names+=("$target")
done

status=0
for i in "${!pids[@]}"; do
    target="${names[$i]}"
    if wait "${pids[$i]}"; then
        result="ok"
    else
        result="FOUND A PROBLEM (see $build/logs/$target.log and $build/artifacts/$target/)"
        status=1
    fi
    executions="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$target.log" |
        grep -o '[0-9]*$' || echo '?')"
    echo "$target: $executions executions, $result"
done

if [ "$merge" -eq 1 ]; then
    for target in "${targets[@]}"; do
        candidates="$build/merge-inputs/$target"
        merged="$build/merged/$target"
        rm -rf "$candidates" "$merged"
        mkdir -p "$candidates" "$merged"
        for folder in "fuzz/corpus/$target" "$build/seeds/$target" "$build/work/$target"; do
            if [ -d "$folder" ]; then
                find "$folder" -type f -size -"$(($(corpusFileLimit "$target") + 1))"c \
                    -exec cp {} "$candidates/" \;
            fi
        done
        # shellcheck disable=SC2046
        if "$build/fuzz/fuzz_$target" -merge=1 $(mergeOptions "$target") \
            -rss_limit_mb=2048 -timeout=10 -max_len="$(maxLength "$target")" \
            "$merged" "$candidates" >"$build/logs/$target.merge.log" 2>&1; then
            rm -rf "fuzz/corpus/$target"
            mv "$merged" "fuzz/corpus/$target"
            echo "$target: $(find "fuzz/corpus/$target" -type f | wc -l) corpus files," \
                "$(cat "fuzz/corpus/$target"/* | wc -c) bytes"
        else
            echo "$target: the merge failed (see $build/logs/$target.merge.log)" >&2
            status=1
        fi
    done
fi
exit $status
