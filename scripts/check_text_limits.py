#!/usr/bin/env python3
"""Fails when code under src/ limits a text field past platform::LimitText.

QLineEdit::setMaxLength cuts by UTF-16 unit, through a character, and tells nothing; every
limited field goes through platform::LimitText, which keeps whole characters and tells a cut.
Named with its file and line is every call of setMaxLength (on an object, through a pointer or
qualified) outside src/platform/ui/TextLimit.cpp. A comment that names it is no call.
"""
import pathlib
import re
import sys
import tempfile

import source_check

CALL = re.compile(r'\bsetMaxLength\s*\(')
ALLOWED = ("platform", "ui", "TextLimit.cpp")


def unit_limits(src):
    return source_check.calls_outside(src, CALL, ALLOWED)


def self_test():
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for folder in ("sms/ui", "platform/ui"):
            (src / folder).mkdir(parents=True)
        (src / "platform" / "ui" / "TextLimit.cpp").write_text("void f(QLineEdit* e) { e->setMaxLength(3); }\n")
        (src / "platform" / "ui" / "Other.cpp").write_text("void f(QLineEdit* e) { e->setMaxLength(3); }\n")
        (src / "sms" / "ui" / "Good.cpp").write_text(
            "platform::LimitText(edit, 12);\n"
            "// never edit->setMaxLength(12): it cuts through a character\n"
            "/* edit->setMaxLength(12);\n   combo->lineEdit()->setMaxLength(8); */\n"
            "int n = edit->maxLength();\n")
        (src / "sms" / "ui" / "Bad.h").write_text(
            "inline void A(QLineEdit* e) { e->setMaxLength(3); }\n"
            "void B() { combo->lineEdit()->setMaxLength(8); }\n"
            "void C() { line.setMaxLength (4); }\n"
            "/* one */ void D() { e->QLineEdit::setMaxLength(5); }\n")
        found = unit_limits(src)
        expected = [["src/platform/ui/Other.cpp", "1"]] + [["src/sms/ui/Bad.h", str(n)] for n in (1, 2, 3, 4)]
        return source_check.check_self_test(found, expected)


def main(argv):
    return source_check.main(
        argv, self_test, unit_limits,
        lambda n: f"{n} field(s) limited by setMaxLength, which cuts through a character: use platform::LimitText",
        "every limited field goes through platform::LimitText")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
