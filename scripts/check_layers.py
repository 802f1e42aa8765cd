#!/usr/bin/env python3
"""Fails when a source file includes a folder of a higher layer.

The folders of src/ depend downwards only:
platform < public < foundation < shell < the subsystem folders < program < app.
A subsystem folder may include another subsystem folder. Every include of the form
#include "folder/..." is checked; each upward one is named with its file and line.
"""
import re
import sys

import source_check

LAYERS = {"platform": 0, "public": 1, "foundation": 2, "shell": 3, "program": 5, "app": 6}
SUBSYSTEM = 4  # every other folder of src/
INCLUDE = re.compile(r'^\s*#\s*include\s*"(([^"/]+)/[^"]*)"')
SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".cc"}


def layer(folder):
    return LAYERS.get(folder, SUBSYSTEM)


def upward_includes(src):
    folders = {p.name for p in src.iterdir() if p.is_dir()}
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file():
            continue
        own = path.relative_to(src).parts[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(2) not in folders:
                continue
            target = match.group(2)
            if layer(target) > layer(own):
                found.append(f"{path.relative_to(src.parent)}:{number}: {own} includes "
                             f'"{match.group(1)}" of the higher layer {target}')
    return found


def main(argv):
    return source_check.run(argv, upward_includes, lambda n: f"{n} upward include(s)", "no upward includes")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
