"""Every way the program can be ended from outside goes through its close
request and teardown: exit code 0, and the layer's report
(WIN32_LAYER_REPORT) shows nothing left alive. Termination signals, the
window destroyed by another client, the X server lost under the program, and
a display that is named but not there."""
import dataclasses
import os
import signal
import subprocess

from harness.program import REPORT, Program, check_torn_down, program_command, scaled
from harness.runner import check
from harness.suite import Suite
from harness.xserver import start_xvfb, stop_server, x_client


def check_termination_signals_close(context):
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        program = Program(context, REPORT)
        try:
            program.wait_window()
            os.kill(program.process.pid, number)
            check_torn_down(program, program.wait_exit(timeout=30), number.name)
        finally:
            program.stop()


def check_window_destroyed_by_another_program(context):
    program = Program(context, REPORT)
    try:
        program.wait_window()
        x_client(context, "xdotool", "windowclose", program.window)
        log = check_torn_down(program, program.wait_exit(timeout=30), "xdotool windowclose")
        check("was destroyed by another program" in log, f"no line about it: {log.strip()}")
        check("X error" not in log, f"X errors reported: {log.strip()}")
    finally:
        program.stop()


def check_lost_display(context):
    """The X server goes away under the running program."""
    server = start_xvfb()
    # The program and the X clients of this check on a server of their own.
    lost = dataclasses.replace(context, env=dict(context.env, DISPLAY=server.display))
    program = None
    try:
        program = Program(lost, REPORT)
        program.wait_window()
        stop_server(server, signal.SIGKILL)
        log = check_torn_down(program, program.wait_exit(timeout=30), "X server killed")
        check(f"connection to the X display {server.display} was lost" in log,
              f"no line about the lost display: {log.strip()}")
    finally:
        if program:
            program.stop(wait_for_windows=False)
        stop_server(server)


def check_unreachable_display(context):
    """A display that is named but not there is reported as the window that
    could not be made, never as a later step."""
    number = next(n for n in range(990, 1100) if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                  and not os.path.exists(f"/tmp/.X{n}-lock"))
    base = {k: v for k, v in context.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                               "SDL_VIDEODRIVER")}
    for named in ({"DISPLAY": f":{number}"}, {"WAYLAND_DISPLAY": "no-such-wayland-display"}):
        result = subprocess.run(program_command(context), env=dict(base, **named),
                                capture_output=True, text=True, timeout=scaled(60))
        check(result.returncode == 0, f"{named}: exit code {result.returncode}")
        check("Unable to create window!" in result.stderr and
              "Unable to create an OpenGL rendering context" not in result.stderr,
              f"{named}: standard error says {result.stderr.strip()!r}")


CHECKS = [
    check_termination_signals_close,
    check_window_destroyed_by_another_program,
    check_lost_display,
    check_unreachable_display,
]
SUITE = Suite(
    name="endings",
    summary="signals, a window destroyed from outside, a lost X server, an unreachable display",
    checks=CHECKS,
    # The endings from outside are our own Win32 layer's, and so is its report.
    linux_only=frozenset(CHECKS),
)
