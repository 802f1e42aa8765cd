"""What the checks of src/ share: the folder they read and how they report what they found."""
import pathlib
import sys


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
