#!/usr/bin/env python3
"""Checks that no file includes a header from a folder above its own.

The program's folders, from the top: app, scene, then geometry and assets
(the texture loader), then the mesh tables, then core (the shared state),
then platform (win32.h). Program folders may include only platform/win32.h
of the platform layer; the layer may include only its own headers.

No chain of includes among the program's files comes back to where it
started. Inside the layer, calls run one way: a file includes the header of each file
it calls, and no chain of such includes comes back to where it started. The
Win32 surface (win32_*) reaches Xlib and the process calls only through the
backends (x11_*, posix_*), and the backends include nothing of the surface.

The compiler's own list of what each surface file includes (its -M
output, every header reached through other headers too) holds no X11
header: a backend's header that pulled <X11/Xlib.h> in (as <SDL_syswm.h>
does) would bring Xlib's names into the surface.

    include_order.py <source dir> [<compiler> <its options>...]

Without a compiler, only the direct includes are checked.
"""
import os
import re
import subprocess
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
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)
# System headers that only the backends of the layer may include.
BACKEND_HEADERS = re.compile(r"^(X11/|signal\.h$|sys/wait\.h$|sys/prctl\.h$|sys/mman\.h$|pthread\.h$)")
# Headers of the layer that belong to no file of its own.
LAYER_SHARED_HEADERS = {"win32", "test_seam", "resource_table"}


def Circles(calls, where):
    """Each chain of includes that comes back to the file it started from."""
    problems = []
    for start in sorted(calls):
        seen, todo = set(), [[start]]
        while todo:
            path = todo.pop()
            for other in sorted(calls.get(path[-1], ())):
                if other == start:
                    problems.append(where + " calls in a circle: " + " -> ".join(path + [other]))
                elif other not in seen:
                    seen.add(other)
                    todo.append(path + [other])
    return problems


def LayerProblems(root):
    """The layer's own rules: backends below the surface, and no cycle."""
    folder = os.path.join(root, "platform")
    sources = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith((".h", ".cpp")):
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                sources[name] = source.read()
    problems = []
    calls = {}  # file stem -> stems of the files whose headers it includes
    for name, text in sources.items():
        stem = name.rsplit(".", 1)[0]
        surface = stem.startswith("win32_")
        for header in SYSTEM_INCLUDE.findall(text):
            if surface and BACKEND_HEADERS.match(header):
                problems.append(f"platform/{name} includes <{header}>: only a backend may")
        for header in INCLUDE.findall(text):
            if not header.startswith("platform/"):
                continue
            other = header[len("platform/"):].rsplit(".", 1)[0]
            if other == stem or other in LAYER_SHARED_HEADERS:
                continue
            if not surface and other.startswith("win32_"):
                problems.append(f"platform/{name} includes {header}: a backend calls no surface")
            calls.setdefault(stem, set()).add(other)
    problems += Circles(calls, "platform/")
    return sorted(set(problems))


def PulledInHeaders(root, compiler):
    """The surface files that the compiler finds including an X11 header,
    directly or through any other header."""
    problems = []
    folder = os.path.join(root, "platform")
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("win32_") and name.endswith(".cpp")):
            continue
        result = subprocess.run(compiler + ["-M", os.path.join(folder, name)],
                                capture_output=True, text=True)
        if result.returncode != 0:
            problems.append(f"platform/{name}: the compiler could not list its includes:\n"
                            + result.stderr)
            continue
        headers = result.stdout.replace("\\\n", " ").split()[1:]
        pulled = [header for header in headers if "/X11/" in header]
        if pulled:
            problems.append(f"platform/{name} reaches {pulled[0]} (and {len(pulled) - 1} more "
                            "X11 headers) through its includes: only a backend may")
    return problems


def main():
    root = sys.argv[1]
    compiler = sys.argv[2:]
    problems = []
    calls = {}  # folder/stem -> the folder/stems whose headers it includes
    for folder, allowed in ALLOWED.items():
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = f"{folder}/{name}"
            with open(os.path.join(root, path), encoding="utf-8") as source:
                text = source.read()
            stem = path.rsplit(".", 1)[0]
            for header in INCLUDE.findall(text):
                top = header.split("/")[0]
                other = header.rsplit(".", 1)[0]
                if top != "platform" and other != stem:
                    calls.setdefault(stem, set()).add(other)
                if top == folder:
                    continue
                if top not in allowed:
                    problems.append(f"{path} includes {header}: {top}/ is not below {folder}/")
                elif top == "platform" and header not in PROGRAM_PLATFORM_HEADERS:
                    problems.append(f"{path} includes {header}: only platform/win32.h is public")
    problems += Circles(calls, "the program")
    problems += LayerProblems(root)
    if compiler:
        problems += PulledInHeaders(root, compiler)
    for problem in problems:
        print(problem)
    print(f"{len(problems)} includes against the folder order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
