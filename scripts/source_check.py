"""What the checks of src/ share: the folder they read, the C++ files in it, their code without
comments and string literals, and how they report what they found."""
import pathlib
import re
import sys

# Every kind of C++ file: headers, sources and the files included as parts of them.
SUFFIXES = {".h", ".hpp", ".hh", ".hxx", ".inl", ".cpp", ".cc", ".cxx"}
STRING = re.compile(r'"(?:[^"\\]|\\.)*"')


def code_of(line, in_comment, literals=None):
    """The line without its comments and string literals (each becomes ""), and whether a /*
    comment goes on past it. Each literal's text goes to `literals` with the code before it."""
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
            if literals is not None:
                literals.append(("".join(out), re.sub(r'\\(.)', r'\1', m.group(0)[1:-1])))
            out.append('""')
            i += m.end()
            continue
        out.append(line[i])
        i += 1
    return "".join(out), in_comment


def source_lines(src, skip=lambda relative: False):
    """(file as named in a finding, line number from 1, line) of every C++ file under src
    whose path relative to src `skip` does not take, in the order of their paths."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file() or skip(path.relative_to(src)):
            continue
        named = path.relative_to(src.parent)
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            yield named, number, line


def calls_outside(src, call, allowed):
    """Every line of code under src (comments and strings left out) where `call` matches,
    outside the files whose path parts relative to src are `allowed` (one tuple of parts, or a
    collection of them)."""
    allowed = {allowed} if allowed and isinstance(allowed[0], str) else set(allowed)
    found = []
    in_comment = False
    current = None
    for named, number, line in source_lines(src, lambda relative: relative.parts in allowed):
        if named != current:
            current, in_comment = named, False
        code, in_comment = code_of(line, in_comment)
        if call.search(code):
            found.append(f"{named}:{number}: {line.strip()}")
    return found


def run(argv, find, failed, passed):
    """Runs find() over the folder given (src/ by default) and prints each finding, then a
    summary: failed(count) when anything was found (exit code 1), passed otherwise (0); 2 when
    the folder is missing."""
    src = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    if not src.is_dir():
        print(f"no such folder: {src}", file=sys.stderr)
        return 2
    found = find(src)
    for line in found:
        print(line)
    if found:
        print(failed(len(found)))
        return 1
    print(passed)
    return 0


def check_self_test(found, expected):
    """The end of a check's self-test: `found` names the files and lines `expected` (pairs of a
    path from src/ and a line number, as text)."""
    assert [f.split(":")[0:2] for f in found] == expected, found
    print("self-test passed")
    return 0


def main(argv, self_test, find, failed, passed):
    """A check's command line: --self-test runs self_test(), else run() over the folder given."""
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    return run(argv, find, failed, passed)
