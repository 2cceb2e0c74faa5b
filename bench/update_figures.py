#!/usr/bin/env python3
"""Runs the start-up and idle benchmarks and writes their tables into a page.

The page (docs/benchmarks.md) marks where each table goes with a pair of lines

    <!-- figures: startup_bench -->
    ...
    <!-- end of figures -->

(and likewise 'figures: idle_bench'); everything between them is replaced by
the benchmark's --markdown table and a line telling how and where it was
measured. Needs an X display, as the benchmarks do.

    bench/update_figures.py --build build-test --baseline OTHER_BUILD/velquist docs/benchmarks.md

--baseline may be given more than once (each with its --baseline-name): the
start-up table shows every build named, the idle table the first.
"""
import argparse
import os
import platform
import re
import subprocess
import sys


def markdown_table(output):
    """The Markdown table at the end of a benchmark's --markdown output."""
    lines = output.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("| "))
    return "\n".join(lines[start:])


def machine():
    """The machine and how busy it was: the figures move with its load."""
    load = os.getloadavg()[0]
    return f"{platform.machine()}, {os.cpu_count()} cores, load average {load:.1f} at the start"


def replace_block(page, name, text):
    pattern = re.compile(r"(<!-- figures: " + re.escape(name) + r" -->\n)(.*?)(<!-- end of figures -->)",
                         re.S)
    if not pattern.search(page):
        raise SystemExit(f"error: the page has no '<!-- figures: {name} -->' block")
    return pattern.sub(lambda match: match.group(1) + text + "\n" + match.group(3), page)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder (build-test)")
    parser.add_argument("--baseline", required=True, action="append",
                        help="another build of the watch, compared with this one")
    parser.add_argument("--baseline-name", action="append", default=[],
                        help="what the tables call the other build (one for each)")
    parser.add_argument("--rounds", type=int, default=20, help="start-up rounds")
    parser.add_argument("--seconds", type=float, default=20, help="idle time of each program")
    parser.add_argument("page")
    args = parser.parse_args()
    where = machine()
    bench = os.path.join(args.build, "bench")
    program = os.path.join(args.build, "velquist")
    others = args.baseline
    other_names = args.baseline_name + [f"the watch, other build {number}"
                                        for number in range(len(args.baseline_name) + 1,
                                                            len(others) + 1)]
    startup = subprocess.run([os.path.join(bench, "startup_bench"), "--markdown", str(args.rounds),
                              os.path.join(bench, "startup_baseline")] + others + [program],
                             check=True, capture_output=True, text=True).stdout
    idle = subprocess.run([os.path.join(bench, "idle_bench"), "--markdown", "--seconds",
                           str(args.seconds), others[0], program],
                          check=True, capture_output=True, text=True).stdout
    names = {os.path.join(bench, "startup_baseline"): "raw X11 + GLX baseline",
             program: "the watch, this build"}
    names.update(zip(others, other_names))

    def named(table):
        for path, name in names.items():
            table = table.replace(f"`{path}`", name)
        return table

    with open(args.page) as page_file:
        page = page_file.read()
    page = replace_block(page, "startup_bench", named(markdown_table(startup)) + "\n\n"
                         f"`startup_bench --markdown {args.rounds}` ({where}), medians of "
                         f"{args.rounds} starts each.")
    page = replace_block(page, "idle_bench", named(markdown_table(idle)) + "\n\n"
                         f"`idle_bench --markdown --seconds {args.seconds:g}` ({where}).")
    with open(args.page, "w") as page_file:
        page_file.write(page)
    sys.stdout.write(startup + "\n" + idle)
    return 0


if __name__ == "__main__":
    sys.exit(main())
