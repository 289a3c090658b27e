#!/usr/bin/env python3
"""Fails, naming file and line, when a folder includes a header from a folder
that scripts/layers.txt does not list for it, when a folder that holds sources
is not in that list at all, when a project header is included with angle
brackets, when code inside the layers includes test code, and when a folder
includes a header of a Qt module the list refuses it.
Usage: check-layers.py [ROOT]

Tests (any tests/ folder), the journey driver and the test, bench and fuzz
mains sit outside the layers: they may include anything, and nothing inside
the layers may include them. Fakes sit in folders of their own (listed), so
only tests and other fakes can name them."""
import os
import pathlib
import re
import subprocess
import sys

OUTSIDE = {"bench", "fuzz", "journeys", "testsupport", "scripts", "tests"}
# Every kind of C++ file a folder can hold, headers and included fragments
# too: any of them can carry an include across the layers.
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp", ".tpp",
                   ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
REFUSES = " refuses"


def read_rules(path):
    """({folder: folders it may include}, {folder: Qt modules it may not
    include}), from lines `folder: other other` and `folder refuses: QtModule`."""
    rules, refused = {}, {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, sep, listed = line.partition(":")
        if not sep:
            sys.exit(f"{path}:{number}: expected `folder: folders it may include`")
        folder = folder.strip()
        if folder.endswith(REFUSES):
            refused[folder[:-len(REFUSES)].strip()] = set(listed.split())
        else:
            rules[folder] = set(listed.split())
    return rules, refused


def layer_of(relative, rules):
    """The longest listed folder that holds `relative`, or None."""
    parts = relative.parts
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in rules:
            return folder
    return None


def is_outside(relative):
    return relative.parts[0].startswith((".", "build")) or bool(OUTSIDE & set(relative.parts))


def sources(root):
    """Every C++ file inside the layers; build trees and test folders are not walked."""
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [s for s in subfolders
                         if not is_outside((pathlib.Path(folder) / s).relative_to(root))]
        found += [pathlib.Path(folder) / f for f in files
                  if pathlib.Path(f).suffix in SOURCE_SUFFIXES]
    for source in sorted(found):
        yield source, source.relative_to(root)


def installed_qt_headers():
    """Qt's header folder (holding QtCore/, QtWidgets/, …), or None."""
    try:
        found = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_HEADERS"],
                               capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        found = ""
    candidates = [found] if found else []
    candidates += ["/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6",
                   "/usr/include/qt6"]
    return next((pathlib.Path(c) for c in candidates if (pathlib.Path(c) / "QtCore").is_dir()),
                None)


def qt_module_of(name, qt_modules):
    """The Qt module of an angle-bracket include: "QtWidgets" for
    <QtWidgets/QPushButton>, <QtWidgets> and, found in a module's folder, <QPushButton>."""
    first = name.split("/", 1)[0]
    if re.fullmatch(r"Qt[A-Z]\w*", first):
        return first
    if "/" in name or not name.startswith("Q"):
        return None
    return next((m.name for m in qt_modules if (m / name).is_file()), None)


def check(root, qt_headers=None):
    rules, refused = read_rules(root / "scripts/layers.txt")
    qt_headers = qt_headers or installed_qt_headers()
    qt_modules = sorted(qt_headers.glob("Qt*")) if qt_headers else []
    # Include roots, as the build sets them: the tree (other top folders are
    # named from it, as in "update-banner/banner/UpdateBanner.h") and each top
    # folder that is not a layer itself but whose subfolders are (kit/ for
    # "compare/...", app/ for "views/...").
    tops = {f.split("/")[0] for f in rules if "/" in f} - set(rules)
    include_roots = [root] + sorted(root / t for t in tops)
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
            bracket, name = m.groups()
            where = f"{relative}:{number}: {own} includes {name}"
            module = qt_module_of(name, qt_modules) if bracket == "<" else None
            if module in refused.get(own, set()):
                failures.append(f"{where} from {module}, which scripts/layers.txt refuses it")
                continue
            candidates = ([source.parent / name] if bracket == '"' else [])
            candidates += [r / name for r in include_roots]
            target = next((c for c in candidates if c.is_file()), None)
            if target is None:
                continue
            target = target.resolve().relative_to(root.resolve())
            if bracket == "<":
                failures.append(f"{where} with angle brackets: a project header "
                                f"is included in quotes")
            if is_outside(target):
                failures.append(f"{where}: test code, which nothing in the layers includes")
                continue
            other = layer_of(target, rules)
            if other is None or other == own:
                continue
            used.add((own, other))
            if other not in rules[own]:
                failures.append(f"{where} from {other}, not listed for it in scripts/layers.txt")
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
