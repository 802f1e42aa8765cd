#!/usr/bin/env python3
"""Fails when code under src/ runs a nested event loop past the platform's helpers.

A window may be closed or destroyed only once no nested loop of ours that goes on with it
is on the stack; the client knows that only for loops run through platform::RunModal,
RunMenu, RunLoop or under a platform::NestedLoop. Named with its file and line is every call
elsewhere that runs a loop:
- exec() of a dialog, menu, event loop or drag, however it is called: bare, on an object,
  qualified (dialog.QDialog::exec()) or static (QMenu::exec(actions, at));
- the static boxes of Qt, each of which runs a loop of its own: QMessageBox::question,
  information, warning, critical, about and aboutQt, and every QFileDialog::get*,
  QInputDialog::get*, QColorDialog::getColor and QFontDialog::getFont.
Allowed are a dialog's own exec() override calling its base (Base::exec() with nothing before
it, inside the definition of exec()), the program's main loop (QApplication::exec(),
QGuiApplication::exec() or QCoreApplication::exec()) and a call under a NestedLoop made in the
lines before it.
"""
import pathlib
import re
import sys
import tempfile

import source_check

# exec( called bare, on an object, qualified with its class or both; sqlite3_exec( is no call.
EXEC = re.compile(r'(?<![\w:])(?P<object>[\w\]\)]+\s*(?:\.|->)\s*)?(?P<scope>(?:\w+\s*::\s*)*)exec\s*\((?P<empty>\s*\))?')
STATIC_LOOPS = re.compile(
    r'(?<![\w:])(?:'
    r'QMessageBox\s*::\s*(?:question|information|warning|critical|about|aboutQt)'
    r'|QFileDialog\s*::\s*get\w+'
    r'|QInputDialog\s*::\s*get\w+'
    r'|QColorDialog\s*::\s*getColor'
    r'|QFontDialog\s*::\s*getFont'
    r')\s*\(')
MAIN_LOOP = re.compile(r'^Q(?:Core|Gui)?Application\s*::\s*$')
# The definition of an exec() override: "int A::exec()" (with "override" in a class).
EXEC_DEFINITION = re.compile(r'\bint\s+(?:\w+::)?exec\s*\(\s*\)\s*(?:override)?')
# A line at the left margin that opens a definition (not a brace, comment or directive).
DEFINITION_START = re.compile(r'^[^\s{}#/]')
ALLOWED_DIRS = {"platform"}
SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def in_exec_override(lines, number):
    """True when line `number` (from 1) lies in the definition of an exec() override: the
    nearest line above it (or itself) that starts a definition at the left margin is one."""
    for line in reversed(lines[:number]):
        if EXEC_DEFINITION.search(line):
            return True
        if DEFINITION_START.match(line):
            return False
    return False


def loop_calls(code, lines, number):
    """The calls on this line of code that run a loop past the helpers."""
    calls = [m.group(0) for m in STATIC_LOOPS.finditer(code)]
    definitions = [d.span() for d in EXEC_DEFINITION.finditer(code)]
    for m in EXEC.finditer(code):
        if any(start <= m.start() < end for start, end in definitions):
            continue  # the declaration or definition of an override
        if not m.group("object") and m.group("scope") and m.group("empty"):
            if MAIN_LOOP.match(m.group("scope")):
                continue
            if in_exec_override(lines, number):
                continue  # an override calls its base
        calls.append(m.group(0))
    return calls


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
            if not loop_calls(code, lines, number):
                continue
            if any("platform::NestedLoop " in before for before in lines[max(0, number - 4):number - 1]):
                continue
            found.append(f"{path.relative_to(src.parent)}:{number}: {line.strip()}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for folder in ("sms/ui", "platform/ui", "app"):
            (src / folder).mkdir(parents=True)
        (src / "platform" / "ui" / "ModalRun.cpp").write_text(
            "int f(QDialog& d) { return d.exec(); }\nint g() { return QMessageBox::question(0, t, q); }\n")
        (src / "sms" / "ui" / "Good.cpp").write_text(
            "int A::exec() override;\nint A::exec()\n{\n    if (x)\n        return QDialog::exec();\n"
            "    return QDialog::exec();\n}\n"
            "int B() { return platform::RunModal(*this); }\nint n = sqlite3_exec(db, sql, 0, 0, 0);\n"
            "{\n    const platform::NestedLoop loop;\n    drag->exec(Qt::CopyAction);\n}\n"
            "int C() { return box.clickedButton() == QMessageBox::Yes; }  // QMessageBox::question(\n"
            "auto p = &QFileDialog::getOpenFileName;\n")
        (src / "sms" / "ui" / "Bad.cpp").write_text(
            "int A() { return exec(); }\n"
            "void B() { dialog.exec(); menu->exec(at); loop.exec(); }\n"
            "void C() { dialog.QDialog::exec(); }\n"
            "void D() { box->QMessageBox::exec(); }\n"
            "void E() { QMenu::exec(actions, at); }\n"
            "void F()\n{\n    QDialog::exec();\n}\n"
            "int G() { return QMessageBox::question(this, t, q); }\n"
            "void H() { QMessageBox::information(this, t, q); }\n"
            "void I() { QMessageBox :: warning(this, t, q); QMessageBox::critical(this, t, q); }\n"
            "QString J() { return QFileDialog::getOpenFileName(this, t); }\n"
            "QString K() { return QFileDialog::getSaveFileName(this, t); }\n"
            "QString L() { return QInputDialog::getText(this, t, l); }\n"
            "QColor M() { return QColorDialog::getColor(); }\n"
            "QFont N() { return QFontDialog::getFont(&ok); }\n"
            "QStringList O() { return QFileDialog::getOpenFileNames(this); }\n")
        (src / "app" / "main.cpp").write_text(
            "int main() { QApplication app; Setup(); return QApplication::exec(); }\n"
            "void Setup() { QDialog d; d.exec(); }\n")
        found = stray_loops(src)
        expected = [["src/app/main.cpp", "2"]] + [["src/sms/ui/Bad.cpp", str(n)] for n in
                                                  (1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18)]
        return source_check.check_self_test(found, expected)


def main(argv):
    return source_check.main(
        argv, self_test, stray_loops,
        lambda n: f"{n} nested loop(s) run past platform::RunModal, RunMenu, RunLoop or NestedLoop",
        "every nested loop runs through the platform's helpers")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
