#!/usr/bin/env python3
"""Compiles every source of a build with clang, for syntax only, with the
build's own flags: the fuzz targets are built with clang, the rest with GCC,
and each takes C++ the other refuses (clang 14 has no structured binding
captured by a lambda, for one). Prints clang's errors and exits 1 on any.
Usage: check-clang.py [BUILD_DIR]   (default: build/test)

Files the build generates (Qt's moc and resource code) are left out: they
are the toolkit's. It takes long (several seconds of processor time a file),
so it is run by hand, not by scripts/test.sh."""
import concurrent.futures
import json
import os
import pathlib
import shlex
import shutil
import subprocess
import sys

# Options of the build's compile lines that name its outputs, with the
# argument each takes: a check for syntax writes nothing.
OUTPUT_OPTIONS = {"-o": 1, "-c": 0, "-MD": 0, "-MMD": 0, "-MT": 1, "-MF": 1, "-MQ": 1}


def syntax_command(entry, clang):
    """The entry's compile line with clang, checking syntax only."""
    words = shlex.split(entry["command"])
    # The compiler, after a launcher such as ccache.
    while os.path.basename(words[0]) in ("ccache", "distcc"):
        words.pop(0)
    command, skip = [clang], 0
    for word in words[1:]:
        if skip:
            skip -= 1
        elif word in OUTPUT_OPTIONS:
            skip = OUTPUT_OPTIONS[word]
        elif word != entry["file"]:
            command.append(word)
    # Warnings are GCC's to give in this build; only what clang refuses counts.
    return command + ["-fsyntax-only", "-w", entry["file"]]


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build/test"
    clang = shutil.which("clang++")
    if clang is None:
        print("clang check: clang++ is not installed (scripts/setup.sh installs clang)")
        return 1
    entries = [e for e in json.loads((build / "compile_commands.json").read_text())
               if build.resolve() not in pathlib.Path(e["directory"], e["file"]).resolve().parents]

    def check(entry):
        done = subprocess.run(syntax_command(entry, clang), cwd=entry["directory"],
                              capture_output=True, text=True)
        return entry["file"], done.returncode, done.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for file, code, errors in pool.map(check, entries):
            if code != 0:
                failed.append(file)
                print(errors, end="")
    if failed:
        print(f"clang check: {len(failed)} of {len(entries)} files refused by "
              f"{os.path.basename(clang)}:\n  " + "\n  ".join(sorted(failed)))
        return 1
    print(f"clang check: {len(entries)} files compile with clang")
    return 0


if __name__ == "__main__":
    sys.exit(main())
