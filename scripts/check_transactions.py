#!/usr/bin/env python3
"""Fails when code under src/ begins, commits or rolls back a transaction by hand.

Every transaction of the client is a CAdoTransaction (public/ado/AdoTransaction.h): it begins
when made, is rolled back when it leaves scope uncommitted, reports its commit and never ends
the transaction of its caller when its own commit fails. Named with its file and line is, outside
src/public/ado, where the connection layer and CAdoTransaction itself live:
- every call of BeginTrans, CommitTrans or RollbackTrans, however it is made (on an object,
  through a pointer or qualified). A word that only contains one of the names (m_runTrans,
  EndRunTrans) is no call, nor is a name in a comment or a string;
- every transaction begun or ended as SQL text: a string literal handed on (an argument, a
  value given or returned, QStringLiteral and the like around it or not) whose text starts
  with a BEGIN, SAVEPOINT, COMMIT, RELEASE, ROLLBACK or END statement, in any case. A text that
  only starts with one of the words ("Commit failed", "END OF LIST") is no statement.
"""
import pathlib
import re
import sys
import tempfile

import source_check

CALL = re.compile(r'(?<![\w])(?:BeginTrans|CommitTrans|RollbackTrans)\s*\(')
NAME = r'(?:[A-Za-z_][\w$]*|"[^"]*"|\[[^\]]*\]|`[^`]*`)'
# A transaction statement at the start of the text, followed by nothing, a ";" or a format
# argument (%1) standing for a name.
STATEMENT = re.compile(
    r'\s*(?:'
    r'BEGIN(?:\s+(?:DEFERRED|IMMEDIATE|EXCLUSIVE))?(?:\s+TRANSACTION)?'
    r'|(?:COMMIT|END)(?:\s+TRANSACTION)?'
    r'|SAVEPOINT\s+(?:' + NAME + r'|%\d+)+'
    r'|RELEASE(?:\s+SAVEPOINT)?\s+(?:' + NAME + r'|%\d+)+'
    r'|ROLLBACK(?:\s+TRANSACTION)?(?:\s+TO(?:\s+SAVEPOINT)?\s+(?:' + NAME + r'|%\d+)+)?'
    r')\s*(?:;.*)?$', re.IGNORECASE | re.DOTALL)
# What may stand between a literal and the place it is handed on to: a wrapper and the
# literal's own prefix.
WRAPPED = re.compile(r'(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QByteArrayLiteral|QString::fromLatin1'
                     r'|QString::fromUtf8|QByteArray|QString)\s*\(\s*)?(?:u8|u|U|L)?$')
HANDED_ON = re.compile(r'(?:[(,={?:]|\breturn)\s*$')
ALLOWED = ("public", "ado")


def is_transaction_text(before, text):
    """Whether a literal handed on from code `before` is a transaction statement. Its first word
    is written as SQL is, in capitals or in small letters ("End" is a word of a text)."""
    wrapper = WRAPPED.search(before)
    if HANDED_ON.search(before[:wrapper.start()]) is None or STATEMENT.match(text) is None:
        return False
    word = text.split()[0].rstrip(";")
    return word in (word.upper(), word.lower())


def bare_transactions(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in source_check.SUFFIXES or not path.is_file():
            continue
        if path.relative_to(src).parts[:2] == ALLOWED:
            continue
        in_comment = False
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            literals = []
            code, in_comment = source_check.code_of(line, in_comment, literals)
            if CALL.search(code) or any(is_transaction_text(before, text) for before, text in literals):
                found.append(f"{path.relative_to(src.parent)}:{number}: {line.strip()}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for folder in ("public/ado", "public/other", "sms", "books/ui", "transfer"):
            (src / folder).mkdir(parents=True)
        (src / "public" / "ado" / "AdoTransaction.cpp").write_text(
            "CAdoTransaction::CAdoTransaction(CAdoConnection& db) { m_db.BeginTrans(); }\n"
            "bool f() { return m_db.CommitTrans() && m_db.RollbackTrans(); }\n")
        (src / "sms" / "Good.cpp").write_text(
            "CAdoTransaction transaction(db);\nreturn transaction.Commit();\n"
            "// db.BeginTrans() was here\n/* db.CommitTrans();\n   db.RollbackTrans(); */\n"
            "Log(\"BeginTrans() failed\");\nm_runTrans = true; EndRunTrans(); BeginRunTrans();\n"
            "void BeginTransaction();\n"
            "Log(\"Commit failed\"); Show(QStringLiteral(\"END OF LIST\")); Key(\"End\");\n"
            "Run(\"BEGINNING\"); Run(\"SELECT 'BEGIN'\"); // db->Execute(\"BEGIN\");\n"
            "Ask(\"Rollback to the last version?\");\n")
        (src / "transfer" / "Sql.cpp").write_text(
            "db->Execute(\"BEGIN\");\n"
            "sqlite3_exec(db, \"SAVEPOINT del\", nullptr, nullptr, nullptr);\n"
            "Exec(QStringLiteral(\"ROLLBACK TO level%1; RELEASE level%1\").arg(2));\n"
            "m_db->Execute(u\"commit\");\n"
            "const char* const kEnd = \"END TRANSACTION;\";\n"
            "return QLatin1String(\" BEGIN IMMEDIATE\");\n"
            "rs.Open(QString(\"RELEASE SAVEPOINT \\\"upgrade all\\\"\"));\n")
        (src / "public" / "ado" / "AdoEngine.cpp").write_text("ExecNoRows(QStringLiteral(\"BEGIN\"));\n")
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
                   [["src/sms/Bad.cpp", str(n)] for n in range(1, 7)] + \
                   [["src/transfer/Sql.cpp", str(n)] for n in range(1, 8)]
        return source_check.check_self_test(found, expected)


def main(argv):
    return source_check.main(
        argv, self_test, bare_transactions,
        lambda n: f"{n} transaction(s) begun or ended by hand (BeginTrans/CommitTrans/RollbackTrans or SQL text): "
                  "use CAdoTransaction",
        "every transaction is a CAdoTransaction")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
