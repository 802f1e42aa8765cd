#!/usr/bin/env python3
"""The layer check names every upward include and passes a tree that has none."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent / "check_layers.py"


def run(files):
    with tempfile.TemporaryDirectory() as root:
        src = pathlib.Path(root) / "src"
        for name, text in files.items():
            path = src / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), str(src)], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_downward_and_sideways_includes_pass(self):
        code, out = run({
            "platform/Clock.h": "",
            "foundation/A.h": '#include "platform/Clock.h"\n',
            "shell/B.cpp": '#include "foundation/A.h"\n#include <QString>\n',
            "sms/C.cpp": '#include "shell/B.h"\n#include "books/D.h"\n',
            "books/D.h": '#include "sms/C.h"\n',
            "program/ui/E.cpp": '#include "sms/C.h"\n',
            "app/main.cpp": '#include "program/ui/E.h"\n',
        })
        self.assertEqual(code, 0, out)

    def test_each_upward_include_is_named(self):
        code, out = run({
            "platform/P.h": '#include "public/ado/X.h"\n',
            "public/ado/X.h": "",
            "foundation/ui/R.cpp": '\n#include "transfer/T.h"\n',
            "transfer/T.h": "",
            "shell/addin/Q.cpp": '#  include "sms/S.h"\n',
            "sms/S.h": '#include "program/ui/E.h"\n',
            "program/ui/E.h": "",
        })
        self.assertEqual(code, 1)
        self.assertIn('src/platform/P.h:1: platform includes "public/ado/X.h"', out)
        self.assertIn('src/foundation/ui/R.cpp:2: foundation includes "transfer/T.h"', out)
        self.assertIn('src/shell/addin/Q.cpp:1: shell includes "sms/S.h"', out)
        self.assertIn('src/sms/S.h:1: sms includes "program/ui/E.h"', out)
        self.assertIn("4 upward include(s)", out)


if __name__ == "__main__":
    unittest.main()
