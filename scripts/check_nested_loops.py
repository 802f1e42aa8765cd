#!/usr/bin/env python3
"""Fails when code under src/ runs a nested event loop past the platform's helpers.

A window may be closed or destroyed only once no nested loop of ours that goes on with it
is on the stack; the client knows that only for loops run through platform::RunModal,
RunMenu, RunLoop or under a platform::NestedLoop. Every exec() call of a dialog, menu, event
loop or drag elsewhere is named with its file and line. A dialog's own exec() override may
call QDialog::exec(); a drag runs under a NestedLoop in the lines before it.
"""
import pathlib
import re
import sys
import tempfile

import source_check

CALL = re.compile(r'(?<![\w:])(?:[\w\]\)]+\s*(?:\.|->)\s*)?exec\s*\(')
ALLOWED_DIRS = {"platform", "app"}
SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
DECLARATION = re.compile(r'\bint\s+(?:\w+::)?exec\s*\(\s*\)\s*(?:override)?')


def stray_loops(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file():
            continue
        if path.relative_to(src).parts[0] in ALLOWED_DIRS:
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            code = line.split("//", 1)[0]
            if not CALL.search(code) or DECLARATION.search(code) or "QDialog::exec()" in code:
                continue
            if any("platform::NestedLoop " in before for before in lines[max(0, number - 4):number - 1]):
                continue
            found.append(f"{path.relative_to(src.parent)}:{number}: {line.strip()}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        (src / "sms" / "ui").mkdir(parents=True)
        (src / "platform" / "ui").mkdir(parents=True)
        (src / "platform" / "ui" / "ModalRun.cpp").write_text("int f(QDialog& d) { return d.exec(); }\n")
        (src / "sms" / "ui" / "Good.cpp").write_text(
            "int A::exec() override;\nint A::exec()\n{\n    return QDialog::exec();\n}\n"
            "int B() { return platform::RunModal(*this); }\nint n = sqlite3_exec(db, sql, 0, 0, 0);\n"
            "{\n    const platform::NestedLoop loop;\n    drag->exec(Qt::CopyAction);\n}\n")
        (src / "sms" / "ui" / "Bad.cpp").write_text(
            "int A() { return exec(); }\nvoid B() { dialog.exec(); menu->exec(at); loop.exec(); }\n")
        found = stray_loops(src)
        assert [f.split(":")[0:2] for f in found] == [["src/sms/ui/Bad.cpp", "1"], ["src/sms/ui/Bad.cpp", "2"]], found
    print("self-test passed")
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    return source_check.run(
        argv, stray_loops,
        lambda n: f"{n} nested loop(s) run past platform::RunModal, RunMenu, RunLoop or NestedLoop",
        "every nested loop runs through the platform's helpers")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
