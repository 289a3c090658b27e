#!/usr/bin/env python3
"""Fails, naming file and line, when a folder includes a header from a folder
that scripts/layers.txt does not list for it, and when a folder that holds
sources is not in that list at all. Usage: check-layers.py [ROOT]

Tests (any tests/ folder), the journey driver and the test, bench and fuzz
mains sit outside the layers: they may include anything."""
import pathlib
import re
import sys

OUTSIDE = {"bench", "fuzz", "journeys", "testsupport", "scripts", "tests"}
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_rules(path):
    """{folder: set of folders it may include}, from lines `folder: other other`."""
    rules = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, sep, allowed = line.partition(":")
        if not sep:
            sys.exit(f"{path}:{number}: expected `folder: folders it may include`")
        rules[folder.strip()] = set(allowed.split())
    return rules


def layer_of(relative, rules):
    """The longest listed folder that holds `relative`, or None."""
    parts = relative.parts
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in rules:
            return folder
    return None


def sources(root):
    for source in sorted(root.rglob("*")):
        relative = source.relative_to(root)
        if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
            continue
        if relative.parts[0].startswith((".", "build")) or OUTSIDE & set(relative.parts):
            continue
        yield source, relative


def check(root):
    rules = read_rules(root / "scripts/layers.txt")
    # Include roots: the tree (other top folders are named from it, as in
    # "update-banner/fakes/ScriptedUpdater.h") and each top folder whose
    # subfolders are listed (kit/ for "compare/...", app/ for "views/...").
    include_roots = [root] + sorted({root / f.split("/")[0] for f in rules if "/" in f})
    failures, unlisted, used = [], set(), set()
    for source, relative in sources(root):
        own = layer_of(relative, rules)
        if own is None:
            unlisted.add(str(relative.parent))
            continue
        for number, text in enumerate(source.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(text)
            if not m:
                continue
            candidates = [source.parent / m.group(1)] + [r / m.group(1) for r in include_roots]
            target = next((c for c in candidates if c.is_file()), None)
            if target is None:
                continue
            other = layer_of(target.resolve().relative_to(root.resolve()), rules)
            if other is None or other == own:
                continue
            used.add((own, other))
            if other not in rules[own]:
                failures.append(f"{relative}:{number}: {own} includes {m.group(1)} "
                                f"from {other}, not listed for it in scripts/layers.txt")
    failures += [f"{folder}: holds sources but is not in scripts/layers.txt"
                 for folder in sorted(unlisted)]
    unused = sorted(f"{a} -> {b}" for a in rules for b in rules[a] if (a, b) not in used)
    return failures, unused


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    failures, unused = check(root)
    for f in failures:
        print(f)
    if failures:
        print(f"layer check: {len(failures)} problem(s) against scripts/layers.txt")
        return 1
    for u in unused:
        print(f"note: allowed but unused: {u}")
    print("layer check: every include follows scripts/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
