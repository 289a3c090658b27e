#!/usr/bin/env python3
"""Fails, naming file and line, when a folder includes one that stands below it
(or beside it) in the layer order of scripts/layers.txt. Usage: check-layers.py [ROOT]"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
levels = {}
for number, line in enumerate(
        l for l in (root / "scripts/layers.txt").read_text().splitlines()
        if l.strip() and not l.startswith("#")):
    for folder in line.split():
        levels[folder] = number

def layer_of(path):
    """The longest layer folder that holds `path` (relative to the root)."""
    parts = path.parts
    for n in range(len(parts), 0, -1):
        folder = "/".join(parts[:n])
        if folder in levels:
            return folder
    return None

# Include roots: every layer folder's parent that the build puts on the path.
include_roots = [root / "kit"] + [root / f for f in levels if "/" not in f] + [root / "app"]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
failures = []
for folder in sorted(levels):
    for source in sorted((root / folder).rglob("*")):
        if source.suffix not in (".h", ".cpp") or "tests" in source.relative_to(root).parts:
            continue
        own = layer_of(source.relative_to(root))
        if own != folder:
            continue  # a deeper layer folder checks it
        for number, text in enumerate(source.read_text(errors="replace").splitlines(), 1):
            m = include.match(text)
            if not m:
                continue
            candidates = [source.parent / m.group(1)] + [r / m.group(1) for r in include_roots]
            target = next((c for c in candidates if c.exists()), None)
            if target is None:
                continue
            other = layer_of(target.resolve().relative_to(root.resolve()))
            if other is None or other == own:
                continue
            if levels[other] >= levels[own]:
                where = "beside" if levels[other] == levels[own] else "below"
                failures.append(f"{source.relative_to(root)}:{number}: {own} includes "
                                f"{m.group(1)} from {other}, which stands {where} it")

for f in failures:
    print(f)
if failures:
    print(f"layer check: {len(failures)} include(s) against scripts/layers.txt")
    sys.exit(1)
print("layer check: every include follows scripts/layers.txt")
