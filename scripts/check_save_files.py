#!/usr/bin/env python3
"""Fails when code under src/ writes a file in place or commits a QSaveFile by itself.

Every file the client writes over a user's file goes through one whole-file path,
platform::CommitWhole (platform/FileSync.cpp): a draft beside the file, every write checked,
flushed to disk and only then renamed over the old one, so that a failure (a full disk) leaves
the old file as it was. Named with its file and line is, outside that file:
- every commit() of a save file: called on an object or through a pointer, qualified
  (file.QSaveFile::commit()) or taken indirectly (&QSaveFile::commit). A QSaveFile's own
  commit() renames the new file over the old one even when its last buffered write failed;
- every file opened to be written in place: QIODevice::Truncate or QIODevice::Append (also
  through QFile or QFileDevice), O_TRUNC or O_APPEND, except in the few files that write the
  client's own files, named below with the reason.
A word that only contains a name (Commit(), m_commit(), TruncateByBytes) is no call, nor is a
name in a comment or a string. Every kind of C++ file is read (.inl and .cxx parts too).
"""
import pathlib
import re
import sys
import tempfile

import source_check

COMMIT = re.compile(r'(?:(?:\.|->|::)\s*commit\s*\(|\bQSaveFile\s*::\s*commit\b)')
IN_PLACE = re.compile(r'\b(?:(?:QIODevice|QFile|QFileDevice)\s*::\s*(?:Truncate|Append)\b|O_TRUNC\b|O_APPEND\b)')
WHOLE_FILE_PATH = ("platform", "FileSync.cpp")
# Files that write the client's own files in place, never a user's: each with why.
OWN_FILES = {
    ("public", "SAStatusLog", "SAStatusLog.cpp"): "the client's logs grow line by line",
    ("calllog", "RecordingFile.cpp"): "a recording downloaded in parts into the client's own folder",
    ("faxmms", "mms", "MmsPreview.cpp"): "media of the preview in the client's own folder",
    ("foundation", "dbf", "Dbf.cpp"): "a dBASE table edited in place, as a database is",
}


def bare_writes(src):
    return sorted(source_check.calls_outside(src, COMMIT, WHOLE_FILE_PATH)
                  + source_check.calls_outside(src, IN_PLACE, [WHOLE_FILE_PATH, *OWN_FILES]),
                  key=lambda f: (f.split(":")[0], int(f.split(":")[1])))


def self_test():
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for folder in ("platform", "shell", "transfer/export", "public/SAStatusLog"):
            (src / folder).mkdir(parents=True)
        (src / "platform" / "FileSync.cpp").write_text(
            "bool f(QSaveFile& file) { return file.commit(); }\nint fd = open(p, O_TRUNC);\n")
        (src / "public" / "SAStatusLog" / "SAStatusLog.cpp").write_text(
            "file.open(QIODevice::WriteOnly | QIODevice::Append);\n")
        (src / "shell" / "Good.cpp").write_text(
            "return platform::CommitWhole(file, written);\n"
            "return transaction.Commit();\n"
            "// file.commit() was here\n/* file.commit();\n   m_file->commit(); */\n"
            "Log(\"file.commit() failed\");\nm_commit(); precommit(); commitAll();\n"
            "TruncateByBytes(text, 10); Log(\"QIODevice::Truncate\"); // QIODevice::Append\n"
            "file.open(QIODevice::ReadOnly); m_truncated = O_TRUNCATED;\n")
        (src / "transfer" / "export" / "Bad.cpp").write_text(
            "return m_file.commit();\n"
            "if (!file->commit()) return false;\n"
            "ok = save . commit ();\n"
            "f(\"text\"); file.commit(); // and a comment\n"
            "return file.QSaveFile::commit();\n"
            "auto put = &QSaveFile::commit;\n"
            "std::invoke(std::mem_fn(&QSaveFile :: commit), file);\n")
        (src / "transfer" / "export" / "Mms.inl").write_text(
            "file.open(QIODevice::WriteOnly | QIODevice::Truncate);\n"
            "file.open(QFile::Append);\n")
        (src / "transfer" / "export" / "Raw.cxx").write_text(
            "int fd = ::open(name, O_CREAT | O_TRUNC | O_WRONLY);\n"
            "fd = ::open(name, O_WRONLY|O_APPEND);\n"
            "f.open(QFileDevice::Truncate | QIODevice::WriteOnly);\n")
        (src / "platform" / "Other.h").write_text("inline bool g(QSaveFile& f) { return f.commit(); }\n")
        found = bare_writes(src)
    expected = [["src/platform/Other.h", "1"]] + [["src/transfer/export/Bad.cpp", str(n)] for n in range(1, 8)] + \
               [["src/transfer/export/Mms.inl", str(n)] for n in range(1, 3)] + \
               [["src/transfer/export/Raw.cxx", str(n)] for n in range(1, 4)]
    return source_check.check_self_test(found, expected)


if __name__ == "__main__":
    sys.exit(source_check.main(
        sys.argv, self_test, bare_writes,
        lambda n: f"{n} file(s) written in place or save file(s) committed by their own commit(): "
                  "use platform::CommitWhole",
        "every file written over a user's file goes through platform::CommitWhole"))
