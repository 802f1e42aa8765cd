#!/usr/bin/env python3
"""Fails when code under src/ begins, commits or rolls back a transaction by hand.

Every transaction of the client is a CAdoTransaction (public/ado/AdoTransaction.h): it begins
when made, is rolled back when it leaves scope uncommitted, reports its commit and never ends
the transaction of its caller when its own commit fails; and the modal helpers can tell
whether one is open when a question or another nested loop starts. Named with its file and
line is every call of BeginTrans, CommitTrans or RollbackTrans, however it is made (on an
object, through a pointer or qualified), outside src/public/ado, where the connection layer
and CAdoTransaction itself live. A word that only contains one of the names
(m_runTrans, EndRunTrans) is no call, nor is a name in a comment or a string.
"""
import pathlib
import re
import sys
import tempfile

import source_check

CALL = re.compile(r'(?<![\w])(?:BeginTrans|CommitTrans|RollbackTrans)\s*\(')
STRING = re.compile(r'"(?:[^"\\]|\\.)*"')
ALLOWED = ("public", "ado")
SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def code_of(line, in_comment):
    """The line without its comments and string literals, and whether a /* comment goes on."""
    out = []
    i = 0
    while i < len(line):
        if in_comment:
            end = line.find("*/", i)
            if end < 0:
                return "".join(out), True
            i = end + 2
            in_comment = False
            continue
        rest = line[i:]
        if rest.startswith("//"):
            break
        if rest.startswith("/*"):
            in_comment = True
            i += 2
            continue
        m = STRING.match(rest)
        if m:
            out.append('""')
            i += m.end()
            continue
        out.append(line[i])
        i += 1
    return "".join(out), in_comment


def bare_transactions(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file():
            continue
        if path.relative_to(src).parts[:2] == ALLOWED:
            continue
        in_comment = False
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            code, in_comment = code_of(line, in_comment)
            if CALL.search(code):
                found.append(f"{path.relative_to(src.parent)}:{number}: {line.strip()}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for folder in ("public/ado", "public/other", "sms", "books/ui"):
            (src / folder).mkdir(parents=True)
        (src / "public" / "ado" / "AdoTransaction.cpp").write_text(
            "CAdoTransaction::CAdoTransaction(CAdoConnection& db) { m_db.BeginTrans(); }\n"
            "bool f() { return m_db.CommitTrans() && m_db.RollbackTrans(); }\n")
        (src / "sms" / "Good.cpp").write_text(
            "CAdoTransaction transaction(db);\nreturn transaction.Commit();\n"
            "// db.BeginTrans() was here\n/* db.CommitTrans();\n   db.RollbackTrans(); */\n"
            "Log(\"BeginTrans() failed\");\nm_runTrans = true; EndRunTrans(); BeginRunTrans();\n"
            "void BeginTransaction();\n")
        (src / "sms" / "Bad.cpp").write_text(
            "bool a = db.BeginTrans() > 0;\n"
            "db->CommitTrans();\n"
            "if (!x) db . RollbackTrans ();\n"
            "long l = connection.CAdoConnection::BeginTrans();\n"
            "f(\"text\"); to.CommitTrans(); // and a comment\n"
            "/* a comment */ to.RollbackTrans();\n")
        (src / "public" / "other" / "Bad.h").write_text("inline void f(CAdoConnection& c) { c.BeginTrans(); }\n")
        (src / "books" / "ui" / "Bad.h").write_text(
            "#define BEGIN(db) (db).BeginTrans()\n")
        found = bare_transactions(src)
        expected = [["src/books/ui/Bad.h", "1"], ["src/public/other/Bad.h", "1"]] + \
                   [["src/sms/Bad.cpp", str(n)] for n in range(1, 7)]
        assert [f.split(":")[0:2] for f in found] == expected, found
    print("self-test passed")
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    return source_check.run(
        argv, bare_transactions,
        lambda n: f"{n} bare BeginTrans/CommitTrans/RollbackTrans call(s): use CAdoTransaction",
        "every transaction is a CAdoTransaction")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
