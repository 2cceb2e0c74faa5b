#!/usr/bin/env python3
"""End-to-end checks of the watch program on its own X server.

Starts an Xvfb of the run's own, runs the real program (the Linux binary, or
the Windows .exe under Wine with --wine), drives it with real input through
xdotool and judges real screenshots. The checks come in suites
(tests/e2e/suites/), chosen with --suite (the basic, boxes and endings suites
when none is named); --help lists each suite's own options under its name.
Each check writes into a folder of its own in --work, named after it, which
is kept, with a screenshot, when it fails. Every deadline is stretched by a
factor measured as the run starts (harness/slowness.py; VELQUIST_SLOWDOWN
multiplies it). A run refuses what it cannot do as asked: an option of a suite it does not
hold, a suite that runs alone together with others, a suite with nothing for
the build it is given. Prints one line per check and a closing 'N passed,
N failed' line; exits non-zero when a check fails.

    e2e_test.py --program build/velquist --work /tmp/e2e --close-tool T
    e2e_test.py --program build/velquist --work /tmp/e2e --close-tool T --suite storm --seed 7
"""
import argparse
import os
import shlex
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.desktop import stop_desktop  # noqa: E402
from harness import slowness  # noqa: E402
from harness.program import Context, check_folder  # noqa: E402
from harness.wine import end_wine, prepare_wine  # noqa: E402
from harness.runner import run_checks  # noqa: E402
from harness.suite import Refused  # noqa: E402
from harness.xserver import start_xvfb, stop_server  # noqa: E402
from suites import all_suites  # noqa: E402

# The suites of a run that names none.
EVERYDAY = ("basic", "boxes", "endings")
TOOLS = ("Xvfb", "xdotool", "xwininfo", "xprop", "import", "convert", "xdpyinfo", "faketime")


class OptionGroup:
    """A suite's group of options, remembering the options the suite adds."""

    def __init__(self, group):
        self.group = group
        self.actions = []

    def add_argument(self, *args, **kwargs):
        action = self.group.add_argument(*args, **kwargs)
        self.actions.append(action)
        return action


def parse_options(suites):
    """The command's options; returns the parser, the options and each
    suite's own option actions."""
    parser = argparse.ArgumentParser(
        allow_abbrev=False,  # an option is given only by its whole name: see plan_run()
        description="End-to-end checks of the watch program on its own X server.",
        epilog="suites: " + "; ".join(f"{suite.name}: {suite.summary}" for suite in suites))
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--close-tool", required=True,
                        help="program that sends WM_DELETE_WINDOW to a window id")
    parser.add_argument("--wine", action="store_true",
                        help="the program is the Windows build: run it under Wine")
    parser.add_argument("--emulator", default="",
                        help="the build is for another machine: run the program, the close "
                             "tool and the host window through this command (e.g. "
                             "qemu-aarch64-static)")
    parser.add_argument("--suite", action="append", choices=[suite.name for suite in suites],
                        help="run this suite (may be given more than once; default: "
                             f"{', '.join(EVERYDAY)})")
    parser.add_argument("--only", default="", help="run only the checks whose names hold this")
    owned = []
    for suite in suites:
        if suite.add_options:
            group = OptionGroup(parser.add_argument_group(f"suite {suite.name}"))
            suite.add_options(group)
            owned.append((suite, group.actions))
    return parser, parser.parse_args(), owned


def plan_run(parser, arguments, options, suites, owned):
    """The suites this run holds, each with the checks it runs; refuses, through
    parser.error, whatever this run cannot do as asked."""
    named = options.suite or EVERYDAY
    selected = [suite for suite in suites if suite.name in named]
    for suite, actions in owned:
        if suite in selected:
            continue
        for action in actions:
            if any(argument == name or argument.startswith(name + "=")
                   for argument in arguments for name in action.option_strings):
                parser.error(f"{action.option_strings[0]} is an option of suite {suite.name}, "
                             f"which this run does not hold (add --suite {suite.name})")
    alone = [suite.name for suite in selected if suite.alone]
    if alone and len(selected) > 1:
        parser.error(f"suite {alone[0]} runs alone, not with "
                     f"{', '.join(suite.name for suite in selected if suite.name != alone[0])}")
    plans = []
    for suite in selected:
        try:
            checks = suite.plan(options) if suite.plan else list(suite.checks)
        except Refused as refusal:
            parser.error(str(refusal))
        if options.wine:
            checks = [test for test in checks if test not in suite.linux_only]
            if not checks:
                if options.suite:
                    parser.error(f"suite {suite.name} has checks of the Linux build only")
                continue  # an everyday suite with nothing for the Windows build
        plans.append((suite, checks))
    return plans


def main():
    suites = all_suites()
    parser, options, owned = parse_options(suites)
    plans = plan_run(parser, sys.argv[1:], options, suites, owned)
    os.makedirs(options.work, exist_ok=True)
    for tool in TOOLS:
        if shutil.which(tool) is None:
            raise SystemExit(f"error: {tool} is missing")
    # Measured before anything of the run's own loads the machine.
    print(f"slowness factor {slowness.measure():.2f} (every deadline is stretched by it)",
          flush=True)
    server = start_xvfb(*[option for suite, _ in plans if suite.server_options
                          for option in suite.server_options(options)])
    env = dict(os.environ, DISPLAY=server.display)
    # The run's server is a bare one, with no desktop session and so no
    # session bus around it: D-Bus is told so, or each start of the program
    # would have it autolaunch a bus on the display, a daemon that outlives
    # the check's processes.
    env.setdefault("DBUS_SESSION_BUS_ADDRESS", "disabled:")
    wine = {}
    context = Context(program=options.program, wine=options.wine, work=options.work, env=env,
                      close_tool=options.close_tool, emulator=shlex.split(options.emulator),
                      options=options)
    try:
        if options.wine or any(suite.starts_wine for suite, _ in plans):
            wine = prepare_wine(options.work, env)
            env.update(wine)  # the context's environment: every program of the run
        for suite, _ in plans:
            if suite.set_up:
                suite.set_up(context)
        return run_checks([test for _, checks in plans for test in checks], context,
                          only=options.only, around=check_folder)
    finally:
        stop_desktop(context.desktop)
        if wine:
            end_wine(wine, env)
        stop_server(server)


if __name__ == "__main__":
    sys.exit(main())
