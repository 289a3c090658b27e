#!/usr/bin/env python3
"""Fails, naming file and line, when a folder includes a header from a folder
that scripts/layers.txt does not list for it, when a folder that holds sources
is not in that list at all, when a project header is included with angle
brackets, when code inside the layers includes test code, and when a folder
includes a header of a Qt module the list refuses it (a refusal holds for the
folder's subfolders too).
Usage: check-layers.py [ROOT] [--build DIR]   (DIR: ROOT/build/test)

It reads include lines as the compiler does (comments, lines joined by a
backslash, the digraph %:, fragments of any suffix) and refuses an include of
a name the preprocessor makes; the lines give each edge and where it stands.
Then it reads what the build read, after a build of DIR: the files each object
really included (`ninja -t deps`) must all come through those lines, so a
header forced in by the build's flags is seen too, and a Qt module reached
through another's headers.

Tests, the journey driver and the test, bench and fuzz mains sit outside the
layers: a folder named as one of those is outside where the installed
program is built from none of its files, and then it may include anything
and nothing inside the layers may include it. Fakes sit in folders of their
own (listed), so only tests and other fakes can name them."""
import dataclasses
import json
import os
import pathlib
import re
import subprocess
import sys

OUTSIDE = {"bench", "fuzz", "journeys", "testsupport", "scripts", "tests"}
# The C++ files a folder can hold, headers and included fragments too; a
# fragment of another suffix, or of none, is found through what includes it.
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inc", ".inl", ".ipp", ".tpp", ".tcc",
                   ".txx", ".c", ".cc", ".cpp", ".cxx")
# What the compiler sees of a file's lines before it reads directives: lines
# joined where a backslash ends them, comments one space each, raw strings
# (which may hold lines like directives) blank. Ordinary strings and
# character literals are matched only so that what they hold is no comment.
SPLICE = re.compile(r"\\\n")
BLANKED = re.compile(r'R"([^(\s]{0,16})\((?:.|\n)*?\)\1"|//[^\n]*|/\*(?:.|\n)*?\*/'
                     r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
# Where a line break was taken out: counted for line numbers, no line's end.
GONE_BREAK = "\x01"
# A directive starts with # or its digraph %:.
INCLUDE = re.compile(r'^\s*(?:#|%:)\s*include(?:_next)?\b\s*(.*)$')
NAMED = re.compile(r'([<"])([^">]+)[">]')
REFUSES = " refuses"
# The object a compile command writes (CMake puts no spaces in its paths).
OUTPUT = re.compile(r"\s-o\s+(\S+)")


@dataclasses.dataclass
class Build:
    """What a build compiled: the project files the installed program is made
    from, and for every compiled file the files its object read (itself
    included), as absolute paths."""
    shipped: set
    reads: dict
    # {object: its source} of the objects the build has no record of, or an
    # outdated one: not built, or not since their sources changed.
    unrecorded: dict = dataclasses.field(default_factory=dict)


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


def refused_by(layer, refused):
    """The Qt modules refused to `layer`, by its own line or a parent folder's."""
    found = set()
    for folder, modules in refused.items():
        if layer == folder or layer.startswith(folder + "/"):
            found |= modules
    return found


def reach(layer, rules):
    """Every folder `layer` sees, through what it includes and what those
    include: what an object of it may read."""
    seen, todo = {layer}, [layer]
    while todo:
        for other in rules.get(todo.pop(), ()):
            if other not in seen:
                seen.add(other)
                todo.append(other)
    return seen


def ninja_build(build_dir):
    """The Build of a Ninja build tree made by CMake, after it was built."""
    build_dir = build_dir.resolve()

    def ninja(*tool):
        return subprocess.run(["ninja", "-C", str(build_dir), "-t", *tool], check=True,
                              capture_output=True, text=True).stdout

    # The installed programs, and the files each is built from.
    programs = []
    for script in build_dir.rglob("cmake_install.cmake"):
        for line in script.read_text().splitlines():
            if "TYPE EXECUTABLE" in line:
                programs += re.findall(r'FILES "([^"]+)"', line)
    shipped = set()
    for program in programs:
        target = os.path.relpath(program, build_dir)
        shipped |= {os.path.realpath(os.path.join(build_dir, p))
                    for p in ninja("inputs", target).split()}

    # Every object's source, from the compile commands.
    sources = {}
    for entry in json.loads((build_dir / "compile_commands.json").read_text()):
        output = OUTPUT.search(entry["command"])
        if output:
            obj = os.path.normpath(os.path.join(entry["directory"], output.group(1)))
            sources[obj] = os.path.realpath(os.path.join(entry["directory"], entry["file"]))

    # What each object read; a source compiled into several objects read
    # what all of them did. Most headers are read by many objects: each path
    # is resolved once.
    resolved = {}

    def path(name):
        if name not in resolved:
            resolved[name] = os.path.realpath(os.path.join(build_dir, name))
        return resolved[name]

    reads, unrecorded, current = {}, {}, None
    for line in ninja("deps").splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            obj, _, state = line.partition(": #deps")
            obj = os.path.normpath(os.path.join(build_dir, obj))
            current = sources.pop(obj, None)
            if current is not None and "(VALID)" not in state:
                unrecorded[os.path.relpath(obj, build_dir)] = current
                current = None
            if current is not None:
                reads.setdefault(current, [current])
            continue
        if current is not None:
            reads[current].append(path(line.strip()))
    unrecorded |= {os.path.relpath(o, build_dir): s for o, s in sources.items()}
    return Build(shipped=shipped, reads=reads, unrecorded=unrecorded)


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


def include_lines(text):
    """[(line number, what follows `include`)] of the include directives of a
    file's text, read as the compiler reads them."""
    def blank(m):
        kept = m.group(0)
        if kept.startswith(("//", "/*", "R")):
            return " " + GONE_BREAK * kept.count("\n")
        return kept

    text = BLANKED.sub(blank, SPLICE.sub(GONE_BREAK, text))
    found, number = [], 1
    for line in text.split("\n"):
        if "include" in line:
            m = INCLUDE.match(line.replace(GONE_BREAK, ""))
            if m:
                found.append((number, m.group(1).strip()))
        number += 1 + line.count(GONE_BREAK)
    return found


class Tree:
    """The project's files as the check sees them: which are test code, which
    layer each is in, and the includes their lines name."""

    def __init__(self, root, rules, shipped):
        self.root = root.resolve()
        self.prefix = str(self.root) + os.sep
        self.relatives = {}
        self.rules = rules
        # Include roots, as the build sets them: the tree (other top folders
        # are named from it, as in "update-banner/banner/UpdateBanner.h") and
        # each top folder that is not a layer itself but whose subfolders are
        # (kit/ for "compare/...", app/ for "views/...").
        tops = {f.split("/")[0] for f in rules if "/" in f} - set(rules)
        self.include_roots = [self.root] + sorted(self.root / t for t in tops)
        # Every folder that holds a file the installed program is built from.
        self.shipped = {folder for s in shipped if (r := self.relative(s)) is not None
                        for folder in r.parents}
        self.lines = {}

    def relative(self, path):
        """`path` (absolute) inside the tree, relative to its root, or None."""
        path = str(path)
        if path not in self.relatives:
            normal = os.path.normpath(path)
            inside = normal.startswith(self.prefix)
            self.relatives[path] = pathlib.PurePath(normal[len(self.prefix):]) if inside else None
        return self.relatives[path]

    def project(self, path):
        """`path` relative to the tree's root when it is a file of the project
        (not of a build tree), or None."""
        relative = self.relative(path)
        if relative is None or relative.parts[0].startswith((".", "build")):
            return None
        return relative

    def is_outside(self, relative):
        """Build trees, hidden folders, and test folders the installed program
        is built from none of."""
        parts = relative.parts
        if parts[0].startswith((".", "build")):
            return True
        for n in range(len(parts) - 1, 0, -1):
            if parts[n - 1] in OUTSIDE:
                return pathlib.PurePath(*parts[:n]) not in self.shipped
        return False

    def walked(self):
        """Every C++ file of the tree inside the layers."""
        found = []
        for folder, subfolders, files in os.walk(self.root):
            here = pathlib.Path(folder)
            subfolders[:] = [s for s in subfolders
                             if not (here / s).relative_to(self.root).parts[0].startswith(
                                 (".", "build"))]
            found += [(here / f).relative_to(self.root) for f in files
                      if pathlib.Path(f).suffix in SOURCE_SUFFIXES]
        return sorted(f for f in found if not self.is_outside(f))

    def includes(self, relative):
        """[(line number, bracket, name, the tree's file it names or None)]."""
        if relative not in self.lines:
            source = self.root / relative
            found = []
            for number, operand in include_lines(source.read_text(errors="replace")):
                m = NAMED.match(operand)
                if not m:
                    found.append((number, None, operand, None))
                    continue
                bracket, name = m.groups()
                candidates = [source.parent / name] if bracket == '"' else []
                candidates += [r / name for r in self.include_roots]
                target = next((c for c in candidates if c.is_file()), None)
                found.append((number, bracket, name, target and self.project(target)))
            self.lines[relative] = found
        return self.lines[relative]

    def closure(self, relative):
        """The files of the tree that `relative` includes, directly or not, by
        the lines the check reads, with itself."""
        seen, todo = {relative}, [relative]
        while todo:
            for *_, target in self.includes(todo.pop()):
                if target is not None and target not in seen:
                    seen.add(target)
                    todo.append(target)
        return seen


def check(root, build, qt_headers=None):
    rules, refused = read_rules(root / "scripts/layers.txt")
    qt_headers = qt_headers or installed_qt_headers()
    qt_modules = sorted(qt_headers.glob("Qt*")) if qt_headers else []
    tree = Tree(root, rules, build.shipped)
    failures, unlisted, used = [], set(), set()
    failures += [f"{o}: the build has no record of what it read: build first"
                 for o, source in sorted(build.unrecorded.items())
                 if (s := tree.project(source)) is not None and not tree.is_outside(s)]

    # The include lines: every C++ file inside the layers, and every file of
    # any suffix they include.
    scanned, todo = set(), tree.walked()
    refused_lines, computed = set(), set()
    while todo:
        relative = todo.pop(0)
        if relative in scanned:
            continue
        scanned.add(relative)
        own = layer_of(relative, rules)
        if own is None:
            unlisted.add(str(relative.parent))
            continue
        for number, bracket, name, target in tree.includes(relative):
            where = f"{relative}:{number}: {own} includes {name}"
            if bracket is None:
                failures.append(f"{where}, a name the preprocessor makes, which the check "
                                f"cannot follow: name the header itself")
                computed.add(relative)
                continue
            module = qt_module_of(name, qt_modules) if bracket == "<" else None
            if module in refused_by(own, refused):
                failures.append(f"{where} from {module}, which scripts/layers.txt refuses it")
                refused_lines.add((relative, module))
                continue
            if target is None:
                continue
            if bracket == "<":
                failures.append(f"{where} with angle brackets: a project header "
                                f"is included in quotes")
            if tree.is_outside(target):
                failures.append(f"{where}: test code, which nothing in the layers includes")
                continue
            todo.append(target)
            other = layer_of(target, rules)
            if other is None or other == own:
                continue
            used.add((own, other))
            if other not in rules[own]:
                failures.append(f"{where} from {other}, not listed for it in scripts/layers.txt")

    # What the build read: each file an object read that its include lines
    # do not account for came in through a line the check cannot read.
    qt_root = str(qt_headers.resolve()) + os.sep if qt_headers else None
    for source, reads in sorted(build.reads.items()):
        relative = tree.project(source)
        if relative is None or tree.is_outside(relative):
            continue
        own = layer_of(relative, rules)
        if own is None:
            continue
        lines = tree.closure(relative)
        if lines & computed:
            continue  # refused at its line already
        read = [r for r in map(tree.project, reads) if r is not None]
        hidden = [r for r in read if r not in lines]
        # Each file that came in unseen is named, not those its own lines bring.
        for h in hidden:
            if not any(h in tree.closure(o) for o in hidden if o != h):
                failures.append(unread_include(relative, own, h, tree, rules))
        lines |= {f for h in hidden for f in tree.closure(h)}
        for read in reads:
            if qt_root and read.startswith(qt_root):
                module = read[len(qt_root):].split(os.sep, 1)[0]
                if (module in refused_by(own, refused)
                        and not any((f, module) in refused_lines for f in lines)):
                    failures.append(f"{relative}: {own} reads {os.path.basename(read)} from "
                                    f"{module}, which scripts/layers.txt refuses it")
                    refused_lines |= {(f, module) for f in lines}

    failures += [f"{folder}: holds sources but is not in scripts/layers.txt"
                 for folder in sorted(unlisted)]
    unused = sorted(f"{a} -> {b}" for a in rules for b in rules[a] if (a, b) not in used)
    return failures, unused


def unread_include(relative, own, inside, tree, rules):
    """The failure for a file the build read through no include line, as a
    header the build's flags force in (a precompiled one, say)."""
    where = f"{relative}: {own} reads {inside}, which no include line names"
    if tree.is_outside(inside):
        return f"{where}: test code, which nothing in the layers includes"
    other = layer_of(inside, rules)
    if other is not None and other not in reach(own, rules):
        return f"{where}: from {other}, which {own} does not reach in scripts/layers.txt"
    return where


def main():
    args = sys.argv[1:]
    build_dir = None
    if "--build" in args:
        at = args.index("--build")
        build_dir = pathlib.Path(args[at + 1])
        del args[at:at + 2]
    root = pathlib.Path(args[0] if args else pathlib.Path(__file__).parent.parent)
    build_dir = build_dir or root / "build/test"
    if not (build_dir / ".ninja_deps").is_file():
        print(f"layer check: no build in {build_dir}: it reads what the build read, so build first")
        return 1
    failures, unused = check(root, ninja_build(build_dir))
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
