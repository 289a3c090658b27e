#!/usr/bin/env python3
"""The layer check on small fake trees: each case names what it breaks and the
problems the check must print for it (empty: the tree passes)."""
import importlib.util
import pathlib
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
}

# A stand-in for Qt's header folder: where a bare <QWidget> is found says its module.
QT_HEADERS = ["QtCore/QString", "QtCore/QObject", "QtWidgets/QWidget", "QtWidgets/QPushButton"]


def run(extra):
    with tempfile.TemporaryDirectory() as directory:
        root = pathlib.Path(directory)
        (root / "scripts").mkdir()
        (root / "scripts/layers.txt").write_text(RULES)
        for path, text in {**BASE_TREE, **extra}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        for header in QT_HEADERS:
            (root / "qt" / header).parent.mkdir(parents=True, exist_ok=True)
            (root / "qt" / header).write_text("")
        failures, _ = check_layers.check(root, qt_headers=root / "qt")
        return [f.split(", not listed")[0] for f in failures]


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        for name, (extra, expected) in CASES.items():
            with self.subTest(name):
                self.assertEqual(run(extra), expected)

    def test_real_tree(self):
        failures, _ = check_layers.check(HERE.parent.parent)
        self.assertEqual(failures, [])


if __name__ == "__main__":
    sys.exit(unittest.main())
