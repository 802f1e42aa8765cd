#!/usr/bin/env python3
"""Fails when code under src/ commits a QSaveFile by itself.

A QSaveFile's own commit() renames the new file over the old one even when its last buffered
write failed (a full disk), so that the old file is replaced by a part of the new one. Every
save file of the client is committed through platform::CommitWhole (platform/FileSync.cpp),
which writes, checks and flushes everything first. Named with its file and line is every call
of commit() on an object or through a pointer, outside that file; a word that only contains
the name (Commit(), m_commit()) is no call, nor is a name in a comment or a string.
"""
import pathlib
import re
import sys
import tempfile

import source_check

CALL = re.compile(r'(?:\.|->)\s*commit\s*\(')
ALLOWED = ("platform", "FileSync.cpp")


def bare_commits(src):
    return source_check.calls_outside(src, CALL, ALLOWED)


def self_test():
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for folder in ("platform", "shell", "transfer/export"):
            (src / folder).mkdir(parents=True)
        (src / "platform" / "FileSync.cpp").write_text("bool f(QSaveFile& file) { return file.commit(); }\n")
        (src / "shell" / "Good.cpp").write_text(
            "return platform::CommitWhole(file, written);\n"
            "return transaction.Commit();\n"
            "// file.commit() was here\n/* file.commit();\n   m_file->commit(); */\n"
            "Log(\"file.commit() failed\");\nm_commit(); precommit(); commitAll();\n")
        (src / "transfer" / "export" / "Bad.cpp").write_text(
            "return m_file.commit();\n"
            "if (!file->commit()) return false;\n"
            "ok = save . commit ();\n"
            "f(\"text\"); file.commit(); // and a comment\n")
        (src / "platform" / "Other.h").write_text("inline bool g(QSaveFile& f) { return f.commit(); }\n")
        named = [f.split(":")[0:2] for f in bare_commits(src)]
    assert named == [["src/platform/Other.h", "1"]] + [["src/transfer/export/Bad.cpp", str(n)] for n in range(1, 5)], named
    print("self-test passed")
    return 0


if __name__ == "__main__":
    sys.exit(source_check.main(
        sys.argv, self_test, bare_commits,
        lambda n: f"{n} save file(s) committed by their own commit(): use platform::CommitWhole",
        "every save file is committed through platform::CommitWhole"))
