#!/usr/bin/env python3
"""The layer check on small fake trees, each compiled by the C++ compiler as
the project's build would compile it, so that the check reads what a
compiler really read: each case names what it breaks and the problems the
check must print for it (empty: the tree passes).
Usage: check_layers_test.py [BUILD_DIR]   (with one, the real tree is checked too)"""
import concurrent.futures
import importlib.util
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
spec = importlib.util.spec_from_file_location("check_layers", HERE.parent / "check-layers.py")
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

RULES = """\
kit/base:
kit/compare: kit/base
kit/docx: kit/base
text-recognition: kit/base
on-device-model: kit/base
on-device-model/fakes: on-device-model
app/models: kit/compare on-device-model
app/models refuses: QtWidgets
kit refuses: QtWidgets
app/views: kit/compare text-recognition
app/views/documents: app/views
app/views/sheets: app/views
"""

BASE_TREE = {
    "kit/base/Errors.h": "",
    # <compare> is the standard header, not the folder kit/compare.
    "kit/compare/Comparer.h": '#include "base/Errors.h"\n#include <compare>\n',
    "kit/docx/DocxWriter.h": '#include "base/Errors.h"\n',
    "text-recognition/ocr/OCRReader.h": '#include "base/Errors.h"\n',
    "app/views/View.cpp": ('#include "compare/Comparer.h"\n#include "views/Local.h"\n'
                           '#include "text-recognition/ocr/OCRReader.h"\n'),
    "app/views/Local.h": "",
    "on-device-model/ai/Model.h": '#include "base/Errors.h"\n',
    "on-device-model/fakes/FakeModel.h": '#include "on-device-model/ai/Model.h"\n',
    "app/models/Window.cpp": ('#include <QString>\n#include <QtCore/QObject>\n#include <vector>\n'
                              '#include "on-device-model/ai/Model.h"\n'),
    "app/views/documents/Text.cpp": '#include "views/Local.h"\n',
    "app/views/sheets/Grid.h": '#include "views/Local.h"\n',
    "kit/tests/Fixtures.h": '#include "docx/DocxWriter.h"\n',
    "kit/tests/AnyTest.cpp": '#include "docx/DocxWriter.h"\n#include "tests/Fixtures.h"\n',
    "app/tests/ModelTest.cpp": '#include "on-device-model/fakes/FakeModel.h"\n',
    "bench/harness.cpp": '#include "docx/DocxWriter.h"\n',
}

CASES = {
    "the tree as listed passes": ({}, []),
    "a folder includes one it may not": (
        {"kit/compare/Comparer.cpp": '#include <vector>\n\n#include "docx/DocxWriter.h"\n'},
        ["kit/compare/Comparer.cpp:3: kit/compare includes docx/DocxWriter.h from kit/docx"]),
    "a lower folder includes a higher one": (
        {"kit/base/Up.h": '#include "compare/Comparer.h"\n'},
        ["kit/base/Up.h:1: kit/base includes compare/Comparer.h from kit/compare"]),
    "allowance is not transitive": (
        {"app/views/Deep.cpp": '#include "base/Errors.h"\n'},
        ["app/views/Deep.cpp:1: app/views includes base/Errors.h from kit/base"]),
    "a top folder named from the tree's root": (
        {"kit/docx/Scan.cpp": '#include "text-recognition/ocr/OCRReader.h"\n'},
        ["kit/docx/Scan.cpp:1: kit/docx includes text-recognition/ocr/OCRReader.h "
         "from text-recognition"]),
    "a subfolder belongs to its listed folder": (
        {"app/views/common/Row.cpp": '#include "docx/DocxWriter.h"\n'},
        ["app/views/common/Row.cpp:1: app/views includes docx/DocxWriter.h from kit/docx"]),
    "an unlisted kit folder": (
        {"kit/extra/New.cpp": '#include "base/Errors.h"\n'},
        ["kit/extra: holds sources but is not in scripts/layers.txt"]),
    "an unlisted top folder": (
        {"plugins/Plugin.cpp": ""},
        ["plugins: holds sources but is not in scripts/layers.txt"]),
    "a project header in angle brackets, allowed or not": (
        {"kit/compare/Comparer.cpp": '#include <base/Errors.h>\n#include <docx/DocxWriter.h>\n'},
        ["kit/compare/Comparer.cpp:1: kit/compare includes base/Errors.h with angle brackets: "
         "a project header is included in quotes",
         "kit/compare/Comparer.cpp:2: kit/compare includes docx/DocxWriter.h with angle "
         "brackets: a project header is included in quotes",
         "kit/compare/Comparer.cpp:2: kit/compare includes docx/DocxWriter.h from kit/docx"]),
    "a .hpp or .inc file as a bridge": (
        {"kit/compare/Bridge.hpp": '#include "docx/DocxWriter.h"\n',
         "kit/compare/Table.inc": '#include "docx/DocxWriter.h"\n'},
        ["kit/compare/Bridge.hpp:1: kit/compare includes docx/DocxWriter.h from kit/docx",
         "kit/compare/Table.inc:1: kit/compare includes docx/DocxWriter.h from kit/docx"]),
    "a library's tests/ folder as a bridge": (
        {"kit/compare/tests/Bridge.h": '#include "docx/DocxWriter.h"\n',
         "kit/compare/Comparer.cpp": '#include "compare/tests/Bridge.h"\n'},
        ["kit/compare/Comparer.cpp:1: kit/compare includes compare/tests/Bridge.h: "
         "test code, which nothing in the layers includes"]),
    "a fake in production code": (
        {"app/models/Summary.cpp": '#include "on-device-model/fakes/FakeModel.h"\n'},
        ["app/models/Summary.cpp:1: app/models includes on-device-model/fakes/FakeModel.h "
         "from on-device-model/fakes"]),
    "one window's views include the other's": (
        {"app/views/documents/Text.cpp": '#include "views/sheets/Grid.h"\n',
         "app/views/sheets/Grid.cpp": '#include "views/documents/Text.h"\n',
         "app/views/documents/Text.h": ""},
        ["app/views/documents/Text.cpp:1: app/views/documents includes views/sheets/Grid.h "
         "from app/views/sheets",
         "app/views/sheets/Grid.cpp:1: app/views/sheets includes views/documents/Text.h "
         "from app/views/documents"]),
    "a widget header in a model, by module or by class": (
        {"app/models/Window.cpp": '#include <QtWidgets/QPushButton>\n#include <QWidget>\n'},
        ["app/models/Window.cpp:1: app/models includes QtWidgets/QPushButton from QtWidgets, "
         "which scripts/layers.txt refuses it",
         "app/models/Window.cpp:2: app/models includes QWidget from QtWidgets, "
         "which scripts/layers.txt refuses it"]),
    "a widget in the library, which refuses them in every folder": (
        {"kit/compare/Comparer.cpp": '#include <QtWidgets/QPushButton>\n'},
        ["kit/compare/Comparer.cpp:1: kit/compare includes QtWidgets/QPushButton from "
         "QtWidgets, which scripts/layers.txt refuses it"]),
    "a widget through another module's header": (
        {"kit/compare/Print.cpp": '#include <QPrintDialog>\n'},
        ["kit/compare/Print.cpp: kit/compare reads QDialog from QtWidgets, "
         "which scripts/layers.txt refuses it"]),
    # Fragments of any suffix are read through the lines that include them.
    "an .inl, a .tcc or a fragment without suffix as a bridge": (
        {"kit/compare/Comparer.cpp": ('#include "compare/Table.inl"\n#include "Rows.tcc"\n'
                                      '#include "compare/Cells"\n'),
         "kit/compare/Table.inl": '#include "docx/DocxWriter.h"\n',
         "kit/compare/Rows.tcc": '\n#include "docx/DocxWriter.h"\n',
         "kit/compare/Cells": '#include "docx/DocxWriter.h"\n'},
        ["kit/compare/Rows.tcc:2: kit/compare includes docx/DocxWriter.h from kit/docx",
         "kit/compare/Table.inl:1: kit/compare includes docx/DocxWriter.h from kit/docx",
         "kit/compare/Cells:1: kit/compare includes docx/DocxWriter.h from kit/docx"]),
    # The build compiles every file of an area folder, whatever it is called:
    # only a tests/ folder the build leaves out of the program sits outside.
    "program code in folders named like test folders": (
        {"kit/bench/Timing.cpp": '#include "base/Errors.h"\n',
         "kit/scripts/Table.cpp": '#include "base/Errors.h"\n',
         "app/views/tests/Probe.cpp": '#include "docx/DocxWriter.h"\n',
         "app/views/bench/Meter.h": '#include "docx/DocxWriter.h"\n',
         "app/views/bench/Meter.cpp": '#include "views/bench/Meter.h"\n'},
        ["app/views/bench/Meter.h:1: app/views includes docx/DocxWriter.h from kit/docx",
         "app/views/tests/Probe.cpp:1: app/views includes docx/DocxWriter.h from kit/docx",
         "kit/bench: holds sources but is not in scripts/layers.txt",
         "kit/scripts: holds sources but is not in scripts/layers.txt"]),
    # Includes written as the compiler reads them, not as one plain line.
    "an include behind a comment": (
        {"kit/compare/Comparer.cpp": '/* the writer */ #include "docx/DocxWriter.h"\n'},
        ["kit/compare/Comparer.cpp:1: kit/compare includes docx/DocxWriter.h from kit/docx"]),
    "an include over continued lines": (
        {"kit/compare/Comparer.cpp": '#include <vector>\n#\\\ninclude \\\n"docx/DocxWriter.h"\n'},
        ["kit/compare/Comparer.cpp:2: kit/compare includes docx/DocxWriter.h from kit/docx"]),
    "an include by digraph, of a folder reached only through another": (
        {"app/views/View.cpp": '#include "compare/Comparer.h"\n%:include "base/Errors.h"\n'},
        ["app/views/View.cpp:2: app/views includes base/Errors.h from kit/base"]),
    "lines that only look like includes": (
        {"kit/compare/Comparer.cpp": ('// #include "docx/DocxWriter.h"\n/*\n#include "docx/DocxWriter.h"\n*/\n'
                                      'const char* s = R"(\n#include "docx/DocxWriter.h"\n)";\n')},
        []),
    "a computed include": (
        {"kit/compare/Comparer.cpp": '#define WRITER "docx/DocxWriter.h"\n#include WRITER\n'},
        ["kit/compare/Comparer.cpp:2: kit/compare includes WRITER, a name the preprocessor "
         "makes, which the check cannot follow: name the header itself"]),
    # What no line names at all, the build's record still shows.
    "a header the build's flags force in, as a precompiled header is": (
        {"kit/compare/Comparer.cpp": "\n"},
        ["kit/compare/Comparer.cpp: kit/compare reads kit/docx/DocxWriter.h, which no include "
         "line names: from kit/docx, which kit/compare does not reach in scripts/layers.txt"],
        {"kit/compare/Comparer.cpp": ["-include", "docx/DocxWriter.h"]}),
}

# A stand-in for Qt's header folder, with each module's folder on the include
# path as Qt's own targets set it: where a bare <QWidget> is found says its
# module. The print dialog's header brings in a widget's, as Qt's does.
QT_HEADERS = {"QtCore/QString": "", "QtCore/QObject": "", "QtWidgets/QWidget": "",
              "QtWidgets/QPushButton": "", "QtWidgets/QDialog": "",
              "QtPrintSupport/QPrintDialog": "#include <QtWidgets/QDialog>\n"}
QT_MODULES = ["QtCore", "QtWidgets", "QtPrintSupport"]
# The standard headers the tree names, empty: the compiler reads these instead
# of its own, which take it a hundred times as long.
STANDARD_HEADERS = {"compare": "", "vector": ""}

# As the project's CMake lists do: each top folder's tests/ and the top-level
# bench, fuzz, journeys and testsupport folders make test binaries, fakes a
# library only tests link, and the globs take every other file of an area
# folder into the program, whatever the folder is called.
TEST_ONLY = {"bench", "fuzz", "journeys", "testsupport"}


def shipped(relative):
    parts = relative.parts
    return not (parts[0] in TEST_ONLY or parts[1] == "tests" or "fakes" in parts)


def compile_tree(root, qt, standard, forced):
    """The check's Build of the tree: each .cpp preprocessed by the compiler,
    which lists every file it read."""
    flags = ["-std=c++20", "-nostdinc", "-isystem", str(standard), "-I", str(root),
             "-I", str(root / "kit"), "-I", str(root / "app"), "-I", str(qt)]
    flags += [f"-I{qt / m}" for m in QT_MODULES]
    sources = sorted(p for p in root.rglob("*.cpp"))

    def reads(source):
        depfile = source.with_suffix(".d")
        own = forced.get(str(source.relative_to(root)), [])
        subprocess.run(["c++", *flags, *own, "-E", "-o", os.devnull, "-MD", "-MF", str(depfile),
                        str(source)], check=True, cwd=root)
        text = depfile.read_text().replace("\\\n", " ")
        depfile.unlink()
        return [os.path.realpath(os.path.join(root, p)) for p in text.split(":", 1)[1].split()]

    with concurrent.futures.ThreadPoolExecutor() as pool:
        found = dict(zip(sources, pool.map(reads, sources)))
    return check_layers.Build(
        shipped={str(s) for s in sources if shipped(s.relative_to(root))},
        reads={str(s): r for s, r in found.items()})


def run(extra, forced=None):
    with tempfile.TemporaryDirectory() as directory:
        root, qt, standard = (pathlib.Path(directory, f) for f in ("tree", "qt", "standard"))
        (root / "scripts").mkdir(parents=True)
        (root / "scripts/layers.txt").write_text(RULES)
        for files, folder in (({**BASE_TREE, **extra}, root), (QT_HEADERS, qt),
                              (STANDARD_HEADERS, standard)):
            for path, text in files.items():
                (folder / path).parent.mkdir(parents=True, exist_ok=True)
                (folder / path).write_text(text)
        failures, _ = check_layers.check(root, compile_tree(root, qt, standard, forced or {}), qt_headers=qt)
        return [f.split(", not listed")[0] for f in failures]


class LayerCheck(unittest.TestCase):
    build_dir = None

    def test_cases(self):
        for name, (extra, expected, *forced) in CASES.items():
            with self.subTest(name):
                self.assertEqual(run(extra, *forced), expected)

    def test_objects_not_built(self):
        root = HERE.parent.parent
        build = check_layers.Build(shipped=set(), reads={}, unrecorded={
            "kit/CMakeFiles/VellumetKit.dir/compare/Comparer.cpp.o":
                str(root / "kit/compare/Comparer.cpp"),
            "kit/CMakeFiles/kit_tests.dir/tests/ZipTests.cpp.o": str(root / "kit/tests/ZipTests.cpp")})
        failures, _ = check_layers.check(root, build)
        self.assertEqual([f for f in failures if "no record" in f],
                         ["kit/CMakeFiles/VellumetKit.dir/compare/Comparer.cpp.o: the build has no "
                          "record of what it read: build first"])

    def test_real_tree(self):
        if self.build_dir is None:
            self.skipTest("no build tree given")
        root = HERE.parent.parent
        failures, _ = check_layers.check(root, check_layers.ninja_build(self.build_dir))
        self.assertEqual(failures, [])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        LayerCheck.build_dir = pathlib.Path(sys.argv.pop(1))
    sys.exit(unittest.main())
