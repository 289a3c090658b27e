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
app/views: kit/compare text-recognition
"""

BASE_TREE = {
    "kit/base/Errors.h": "",
    "kit/compare/Comparer.h": '#include "base/Errors.h"\n',
    "kit/docx/DocxWriter.h": '#include "base/Errors.h"\n',
    "text-recognition/ocr/OCRReader.h": '#include "base/Errors.h"\n',
    "app/views/View.cpp": ('#include "compare/Comparer.h"\n#include "views/Local.h"\n'
                           '#include "text-recognition/ocr/OCRReader.h"\n'),
    "app/views/Local.h": "",
    "kit/tests/AnyTest.cpp": '#include "docx/DocxWriter.h"\n',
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
}


def run(extra):
    with tempfile.TemporaryDirectory() as directory:
        root = pathlib.Path(directory)
        (root / "scripts").mkdir()
        (root / "scripts/layers.txt").write_text(RULES)
        for path, text in {**BASE_TREE, **extra}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        failures, _ = check_layers.check(root)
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
