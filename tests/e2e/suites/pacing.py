"""The still watch keeps to the display's refresh: left alone it draws about
one frame a refresh (Xvfb tells no refresh rate, so 60 Hz) rather than as
many as the CPU allows, and its process stays far from a core busy, where an
unpaced software-GL loop keeps several. From the layer's report
(WIN32_LAYER_REPORT) and the process's CPU time."""
import os
import time

from harness import slowness
from harness.program import REPORT, Program
from harness.runner import check
from harness.slowness import seconds
from harness.storm import frames_swapped
from harness.suite import Suite

REFRESH_RATE = 60  # Hz: what the layer assumes when the display does not say


def cpu_seconds(pid):
    """CPU time of the process so far, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def unloaded_release_build(context):
    """Whether the program is an optimised build without sanitizers and the
    machine is as fast as an unloaded one (harness/slowness.py)."""
    with open(context.program, "rb") as program:
        image = program.read()
    sanitized = b"__asan_init" in image or b"__ubsan_handle" in image
    return not sanitized and slowness.factor() < 1.5


def check_still_watch_keeps_to_the_refresh(context):
    with Program(context, REPORT) as program:
        program.wait_window()
        time.sleep(seconds(1.5))  # past the first frames and the report's first lines
        frames_before = frames_swapped(program.output())
        cpu_before = cpu_seconds(program.process.pid)
        started = time.time()
        time.sleep(seconds(4))
        frames = frames_swapped(program.output()) - frames_before
        elapsed = time.time() - started
        cores = (cpu_seconds(program.process.pid) - cpu_before) / elapsed
        rate = frames / elapsed
        # The report comes about once a second: a second's frames either way.
        # No load makes the paced watch draw more often than the refresh.
        check(rate <= REFRESH_RATE * 1.3, f"{rate:.0f} frames a second, more than one a refresh")
        # How few it may draw depends on the build and the machine: the floor
        # is asked of an optimised build on an unloaded machine only (a
        # sanitizer build on a loaded one draws well under it, paced or not).
        if unloaded_release_build(context):
            check(rate >= REFRESH_RATE * 0.3, f"only {rate:.0f} frames a second")
        check(cores < 1.5, f"{cores:.2f} cores busy for a still watch")


CHECKS = [check_still_watch_keeps_to_the_refresh]
SUITE = Suite(
    name="pacing",
    summary="the still watch draws one frame a refresh and keeps far from a core busy",
    checks=CHECKS,
    # The pacing, its report and the process's CPU are our own layer's.
    linux_only=frozenset(CHECKS),
)
