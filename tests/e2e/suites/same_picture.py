"""The Linux build and the Windows build under Wine draw the same picture for
the same input (--compare-with names the .exe; the run's --program is the
Linux build)."""
import dataclasses
import time

from harness.pictures import difference, screenshot
from harness.program import start_still_program
from harness.runner import check
from harness.slowness import seconds
from harness.suite import Refused, Suite


def still_picture(context, name):
    """A screenshot of the client area once the sway has been ended by a click."""
    with start_still_program(context) as program:
        time.sleep(seconds(1.0))
        left, top, width, height = program.geometry()
        shot = screenshot(context, name)
        return shot, (left, top, width, height)


def check_same_picture_as_windows_build(context):
    """The Linux build and the Windows build under Wine draw the same picture
    for the same input. Only the hands may differ, by the seconds between runs."""
    linux, linux_area = still_picture(context, "same_linux.png")
    windows_build = dataclasses.replace(context, program=context.options.compare_with, wine=True)
    windows, windows_area = still_picture(windows_build, "same_windows.png")
    check(linux_area == windows_area,
          f"client areas differ: Linux {linux_area}, Windows {windows_area}")
    left, top, width, height = linux_area
    box = (left, top, left + width, top + height)
    changed = difference(linux, windows, box, threshold=40)
    print(f"  pictures differ in {changed:.2%} of the client area", flush=True)
    check(changed < 0.01, f"the pictures differ in {changed:.2%} of the client area "
                          f"(see {context.work}/same_linux.png and same_windows.png)")


def add_options(group):
    group.add_argument("--compare-with", default="",
                       help="a Windows .exe whose picture must match the program's")


def plan(options):
    if not options.compare_with:
        raise Refused("suite same_picture needs --compare-with")
    if options.wine:
        raise Refused("suite same_picture runs --program as the Linux build and "
                      "--compare-with under Wine; leave out --wine")
    return [check_same_picture_as_windows_build]


SUITE = Suite(
    name="same_picture",
    summary="the Linux build and the Windows build under Wine draw the same picture",
    checks=[check_same_picture_as_windows_build],
    add_options=add_options,
    plan=plan,
    alone=True,
    starts_wine=True,
)
