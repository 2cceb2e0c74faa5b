"""The message boxes of a failure, on screen: a creation step made to fail
(the layer's WIN32_LAYER_FAIL) shows its boxes, a key press answers them,
and a termination signal while one is open takes it away with the program."""
import os
import signal
import time

from harness.runner import check
from harness.program import Program
from harness.slowness import seconds
from harness.suite import Suite
from harness.xserver import windows_named, x_client


def check_failure_box_is_shown(context):
    """A creation step made to fail shows its boxes on screen; OK answers them."""
    with Program(context, {"WIN32_LAYER_FAIL": "SetPixelFormat"}) as program:
        seen = []
        deadline = time.time() + seconds(30)
        while time.time() < deadline and program.process.poll() is None:
            boxes = windows_named(context, "Error")
            if boxes:
                box = boxes[0]
                seen.append(box)
                x_client(context, "xdotool", "windowfocus", "--sync", box)
                x_client(context, "xdotool", "key", "Return")
                time.sleep(seconds(0.5))
            else:
                time.sleep(0.2)
        code = program.wait_exit()
        check(code == 0, f"exit code {code}")
        # The clean-up's box, then the creation failure's own.
        check(len(seen) == 2, f"{len(seen)} message boxes appeared, expected 2")


def check_box_open_at_signal(context):
    """SIGTERM while a failure box is on screen: the box goes (its text to
    standard error), nothing of the program outlives it, exit code 0."""
    with Program(context, {"WIN32_LAYER_FAIL": "SetPixelFormat"}) as program:
        deadline = time.time() + seconds(30)
        while not windows_named(context, "Error") and time.time() < deadline:
            check(program.process.poll() is None, "the program ended before its box")
            time.sleep(0.2)
        check(windows_named(context, "Error"), "no box appeared")
        os.kill(program.process.pid, signal.SIGTERM)
        code = program.wait_exit(timeout=30)
        check(code == 0, f"exit code {code}")
        time.sleep(seconds(0.5))
        try:
            os.killpg(program.process.pid, 0)
            survivors = True
        except ProcessLookupError:
            survivors = False
        check(not survivors, "a process of the program outlived it")
        check(not windows_named(context, "Error"), "a box stayed on screen")
        log = program.output()
        check("Error: Unable to set the pixel format" in log, f"standard error: {log.strip()}")


SUITE = Suite(
    name="boxes",
    summary="a provoked failure's message boxes, answered by a key and ended by a signal",
    checks=[check_failure_box_is_shown, check_box_open_at_signal],
    # Faults can be asked for only from our own Win32 layer.
    linux_only=frozenset({check_failure_box_is_shown, check_box_open_at_signal}),
)
