#!/usr/bin/env python3
"""Checks that no file includes a header from a folder above its own.

The program's folders, from the top: app, scene, then geometry and assets
(the texture loader), then the mesh tables, then core (the shared state),
then platform (win32.h). Program folders may include only platform/win32.h
of the platform layer; the layer may include only its own headers.

    include_order.py <source dir>
"""
import os
import re
import sys

# The folders each folder's files may include from, besides their own.
ALLOWED = {
    "app": {"scene", "geometry", "assets", "core", "platform"},
    "scene": {"geometry", "assets", "core", "platform"},
    "geometry": {"assets", "core", "platform"},
    "assets": {"core", "platform"},
    "core": {"platform"},
    "platform": set(),
}
# The only headers of platform/ that program code may include.
PROGRAM_PLATFORM_HEADERS = {"platform/win32.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root = sys.argv[1]
    problems = []
    for folder, allowed in ALLOWED.items():
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = f"{folder}/{name}"
            with open(os.path.join(root, path), encoding="utf-8") as source:
                text = source.read()
            for header in INCLUDE.findall(text):
                top = header.split("/")[0]
                if top == folder:
                    continue
                if top not in allowed:
                    problems.append(f"{path} includes {header}: {top}/ is not below {folder}/")
                elif top == "platform" and header not in PROGRAM_PLATFORM_HEADERS:
                    problems.append(f"{path} includes {header}: only platform/win32.h is public")
    for problem in problems:
        print(problem)
    print(f"{len(problems)} includes against the folder order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
