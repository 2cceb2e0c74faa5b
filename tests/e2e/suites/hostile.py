"""The program on a hostile desktop.

It is started the ways an unfriendly session starts it (standard descriptors
closed, standard error a pipe nobody reads, signals ignored from the start, a
PATH with relative entries) and ended the ways an unfriendly desktop ends it
(its X server killed during the start-up or with a message box open, the
server stopped so that the program hangs, a box's window killed, keys tapped
faster than a frame). Wherever the program can still act it ends through its
teardown with exit code 0 and no text of a message box is lost; a program
stuck on its X server still ends on a termination signal. Most checks are
the Linux layer's; the Windows build runs those of what a Windows program
does itself (the README lists what Wine does instead)."""
import dataclasses
import os
import shutil
import signal
import socket
import subprocess
import time

from harness.program import REPORT, TORN_DOWN, Program, own_command, program_command
from harness.runner import check
from harness.slowness import seconds
from harness.suite import Refused, Suite
from harness.xserver import (bounded_run, start_xvfb, stop_server, unreachable_display,
                             windows_named, x_client)

TIMEOUT = 30  # seconds a program gets to end once asked


class OwnServer:
    """An X server of the check's own, to kill or stop; its context is the
    run's with DISPLAY naming it."""

    def __init__(self, context, *options):
        self.server = start_xvfb(*options)
        self.display = self.server.display
        self.context = dataclasses.replace(context, env=dict(context.env, DISPLAY=self.display))
        self.holder = None  # the killed server's display name, held

    def kill(self):
        """Kills the server as a crash would (SIGKILL), then removes the
        socket file it leaves. Its display number stays held until the
        `with` block ends: an Xvfb that another run starts meanwhile takes
        the lowest free number, and a program that had not connected yet
        when the server died would reach that server and draw there, never
        learning that its own had gone. The name is held by a socket bound
        and not listening, which refuses every connection."""
        if self.server.running():
            os.kill(self.server.pid, signal.SIGCONT)  # were it stopped
        stop_server(self.server, signal.SIGKILL)
        holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            holder.bind(f"\0/tmp/.X11-unix/X{self.display[1:]}")
        except OSError:  # another server has the number, and its socket file is its own
            holder.close()
            return
        self.holder = holder
        socket_path = f"/tmp/.X11-unix/X{self.display[1:]}"
        if os.path.exists(socket_path):
            os.remove(socket_path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.server.running():
            os.kill(self.server.pid, signal.SIGCONT)
        stop_server(self.server)
        if self.holder is not None:
            self.holder.close()


def ending_name(code):
    return f"signal {signal.Signals(-code).name}" if code < 0 else f"exit code {code}"


def boxes_shown(context):
    """The message boxes on screen, each as its id and geometry: a later
    box may get the id of an earlier one, never while that one is shown.
    A look that fails (xwininfo could not connect, as happened once in a
    loaded run) sees none: the callers look again until their deadline."""
    tree = bounded_run(["xwininfo", "-root", "-tree"], env=context.env, capture_output=True,
                       text=True).stdout
    return [" ".join(line.split()[:1] + line.split()[-2:]) for line in tree.splitlines()
            if line.strip().startswith("0x") and ' "Error":' in line]


def answer_boxes(run, on_box=None, timeout=60):
    """Presses Return on every box the program shows until it ends; returns
    how many boxes it saw. on_box(run, box, count) may act on a box instead
    (returning True when it did)."""
    seen = 0
    deadline = time.time() + seconds(timeout)
    while run.process.poll() is None and time.time() < deadline:
        boxes = boxes_shown(run.context)
        if not boxes:
            time.sleep(0.2)
            continue
        box = boxes[0]
        seen += 1
        window = box.split()[0]
        if on_box is None or not on_box(run, window, seen):
            bounded_run(["xdotool", "windowfocus", "--sync", window], env=run.context.env,
                        capture_output=True)
            bounded_run(["xdotool", "key", "Return"], env=run.context.env, capture_output=True)
        gone = time.time() + seconds(10)
        while box in boxes_shown(run.context) and time.time() < gone:
            time.sleep(0.1)
    return seen


def planted_helpers(folder, marker):
    """zenity and xmessage stand-ins in folder that leave marker behind when
    run, as a program planted there by someone else would."""
    os.makedirs(folder, exist_ok=True)
    for name in ("zenity", "xmessage"):
        path = os.path.join(folder, name)
        with open(path, "w") as script:
            script.write(f"#!/bin/sh\necho {name} >> {marker}\nexit 0\n")
        os.chmod(path, 0o755)


def unusable_zenity(folder):
    """A zenity that behaves as the real one does where GTK cannot open the
    display: Gtk's warning on standard error, exit status 1."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "zenity")
    with open(path, "w") as script:
        script.write("#!/bin/sh\n"
                     "echo \"(zenity:$$): Gtk-WARNING **: cannot open display: $DISPLAY\" >&2\n"
                     "exit 1\n")
    os.chmod(path, 0o755)
    return folder


# ---------------------------------------------------------------- checks

def check_closed_standard_descriptors(context):
    """Started with descriptors 0, 1 or 2 closed (`2>&-`): the display's
    connection must not take the place of standard error, and every ending
    still goes through the teardown."""
    endings = ["close request"] if context.wine else ["windowclose", "server killed"]
    for closed in ((0,), (1,), (2,), (0, 1, 2)):
        for ending in endings:
            what = f"descriptors {closed} closed, {ending}"
            with OwnServer(context) as server:
                with Program(server.context, name="closed", extra_env=REPORT,
                             closed=[d for d in closed if d != 2],
                             stderr=None if 2 in closed else "log", wait_for_windows=False) as run:
                    run.wait_window()
                    if ending == "windowclose":
                        x_client(run.context, "xdotool", "windowclose", run.window)
                    elif ending == "server killed":
                        server.kill()
                    else:
                        x_client(run.context, *own_command(context, context.close_tool, run.window))
                    code = run.wait_exit(TIMEOUT)
                    check(code == 0, f"{what}: {ending_name(code)}")
                    if 2 not in closed and not context.wine:
                        check(TORN_DOWN in run.output(), f"{what}: no teardown: {run.output()}")


def check_failures_without_a_usable_display_are_written(context):
    """No usable display (none there, or its server killed while a failure
    box is open): a zenity that cannot open the display is no answer, and
    every text reaches standard error."""
    fake = unusable_zenity(os.path.join(context.work, "unusable-zenity"))
    path = {"PATH": fake + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
    with Program(context, name="unusable-none",
                 extra_env=dict(path, DISPLAY=unreachable_display()),
                 wait_for_windows=False) as run:
        code = run.wait_exit(60)
        check(code == 0, f"display not there: {ending_name(code)}")
        check("Unable to create window!" in run.output(),
              f"display not there: standard error says {run.output().strip()!r}")
    with OwnServer(context) as server:
        with Program(server.context, name="unusable-killed",
                     extra_env=dict(path, WIN32_LAYER_FAIL="SetPixelFormat"),
                     wait_for_windows=False) as run:
            deadline = time.time() + seconds(30)
            while not windows_named(run.context, "Error") and time.time() < deadline:
                check(run.process.poll() is None, f"ended before its box: {run.output()}")
                time.sleep(0.2)
            check(windows_named(run.context, "Error"), "no box appeared")
            server.kill()
            code = run.wait_exit(TIMEOUT)
            log = run.output()
            check(code == 0, f"server killed at a box: {ending_name(code)}: {log}")
            for text in ("Release of rendering context failed!", "Unable to set the pixel format"):
                check(text in log, f"server killed at a box: {text!r} lost: {log}")


def check_server_dies_during_start_up(context):
    """The X server killed at moments spread over the program's start-up:
    every run ends with exit code 0 and says on standard error what failed."""
    endings = []
    for step in range(30):
        with OwnServer(context) as server:
            with Program(server.context, name="start-up", wait_for_windows=False) as run:
                time.sleep(step * 0.01)
                server.kill()
                code = run.wait_exit(TIMEOUT)
                log = run.output()
                endings.append(code)
                check(code == 0, f"killed {step * 10} ms after the start: {ending_name(code)}: "
                                 f"{log.strip()[-400:]}")
                check("Unable to" in log or "was lost" in log,
                      f"killed {step * 10} ms after the start: nothing said: {log.strip()!r}")


def check_standard_error_a_closed_pipe(context):
    """Standard error a pipe nobody reads (`2>&1 | true`): a line written
    there must not end the program (SIGPIPE)."""
    def window_destroyed(run, server):
        run.wait_window()
        x_client(run.context, "xdotool", "windowclose", run.window)

    def server_killed(run, server):
        run.wait_window()
        server.kill()

    def box_and_signal(run, server):
        deadline = time.time() + seconds(30)
        while not windows_named(run.context, "Error") and time.time() < deadline:
            time.sleep(0.2)
        check(windows_named(run.context, "Error"), "no box appeared")
        os.kill(run.process.pid, signal.SIGTERM)

    def report_and_close(run, server):
        run.wait_window()
        time.sleep(seconds(1.5))  # a report line or two
        x_client(run.context, *own_command(context, context.close_tool, run.window))

    cases = [
        ("window destroyed from outside", REPORT, window_destroyed),
        ("server killed", REPORT, server_killed),
        ("box at a termination signal", {"WIN32_LAYER_FAIL": "SetPixelFormat"}, box_and_signal),
        ("no display", {"DISPLAY": unreachable_display()}, None),
        ("the layer's report", REPORT, report_and_close),
    ]
    for what, env, act in cases:
        with OwnServer(context) as server:
            with Program(server.context, name="broken-pipe", extra_env=env, stderr="broken",
                         wait_for_windows=False) as run:
                if act is not None:
                    act(run, server)
                code = run.wait_exit(60)
                check(code == 0, f"{what}: {ending_name(code)}")


def check_stuck_program_ends_on_signals(context):
    """The X server stopped (SIGSTOP), so that the program hangs in a call
    that waits for it: a second termination signal ends the program at once,
    and a single one within a few seconds, with the signal's own status."""
    for signals, within in (((signal.SIGTERM, signal.SIGTERM), 3), ((signal.SIGINT,), 12)):
        what = " then ".join(number.name for number in signals)
        with OwnServer(context) as server:
            # The server goes on (SIGCONT) and is stopped as its block ends.
            with Program(server.context, name="stuck", wait_for_windows=False) as run:
                run.wait_window()
                os.kill(server.server.pid, signal.SIGSTOP)
                time.sleep(seconds(1.0))  # the program now waits on the server
                check(run.process.poll() is None, f"{what}: ended before the signal")
                for number in signals:
                    os.kill(run.process.pid, number)
                    time.sleep(0.3)
                started = time.time()
                code = run.wait_exit(within)
                check(code == -signals[0], f"{what}: {ending_name(code)} "
                                           f"after {time.time() - started:.1f} s")


def check_signals_ignored_from_the_start(context):
    """A termination signal ignored from the start (nohup, a script's
    background job) stays ignored; with SIGCHLD ignored from the start, each
    box is still shown once and its answer counts."""
    for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        with Program(context, name="ignored", extra_env=REPORT, ignored=[number],
                     wait_for_windows=False) as run:
            run.wait_window()
            os.kill(run.process.pid, number)
            time.sleep(seconds(2.0))
            code = run.process.poll()
            check(code is None, f"{number.name} ignored at the start ended it: "
                                f"{ending_name(code) if code is not None else ''}")
            x_client(run.context, *own_command(context, context.close_tool, run.window))
            code = run.wait_exit(TIMEOUT)
            check(code == 0, f"{number.name} ignored, then closed: {ending_name(code)}")
            check(TORN_DOWN in run.output(), f"{number.name} ignored: no teardown")
    with Program(context, name="sigchld", extra_env={"WIN32_LAYER_FAIL": "SetPixelFormat"},
                 ignored=[signal.SIGCHLD], wait_for_windows=False) as run:
        seen = answer_boxes(run)
        code = run.wait_exit(TIMEOUT)
        check(code == 0, f"SIGCHLD ignored: {ending_name(code)}")
        check(seen == 2, f"SIGCHLD ignored: {seen} boxes for the 2 failures")
        check("Unable to set the pixel format" not in run.output(),
              f"SIGCHLD ignored: an answered box written too: {run.output()}")


def check_killed_box_ends_quietly(context):
    """xkill on a box of the teardown: the box's child process ends without
    a word of its own and without running the program's exit handlers (the
    layer's report at exit appears once); the program goes on and ends with
    0."""
    def kill_first(run, box, count):
        if count != 1:
            return False
        x_client(run.context, "xkill", "-id", box)
        return True

    check(shutil.which("xkill") is not None, "xkill is missing (Debian package x11-utils)")
    with Program(context, name="xkill-box",
                 extra_env=dict(REPORT, WIN32_LAYER_FAIL="DestroyWindow"),
                 wait_for_windows=False) as run:
        run.wait_window()
        x_client(run.context, *own_command(context, context.close_tool, run.window))
        seen = answer_boxes(run, kill_first)
        code = run.wait_exit(TIMEOUT)
        log = run.output()
        check(seen >= 2, f"{seen} boxes seen: {log}")
        check(code == 0, f"{ending_name(code)}: {log}")
        check(log.count("at exit") == 1, f"{log.count('at exit')} exit reports: {log}")
        check("connection to the X display" not in log, f"a child spoke of the display: {log}")


def check_helpers_only_from_absolute_path(context):
    """An empty or relative PATH entry never runs a zenity or xmessage that
    lies in the current folder, neither the layer's helpers nor SDL's own
    fallback. The server has no fonts for SDL's own box, so the fallbacks
    are reached; the real xmessage shows the boxes."""
    check(shutil.which("xmessage") is not None, "xmessage is missing (Debian package x11-utils)")
    folder = os.path.join(context.work, "planted")
    marker = os.path.join(context.work, "planted-ran")
    planted_helpers(folder, marker)
    planted_helpers(os.path.join(folder, "bin"), marker)
    for path in (":/usr/bin:/bin", "/usr/bin::/bin", ".:/usr/bin:/bin", "bin:/usr/bin:/bin",
                 "/usr/bin:/bin:"):
        if os.path.exists(marker):
            os.remove(marker)
        with OwnServer(context, "-fp", "/nonexistent") as server:
            with Program(server.context, name="path", cwd=folder,
                         extra_env={"PATH": path, "WIN32_LAYER_FAIL": "SetPixelFormat"},
                         wait_for_windows=False) as run:
                seen = answer_boxes(run)
                code = run.wait_exit(TIMEOUT)
                check(code == 0, f"PATH={path}: {ending_name(code)}")
                check(not os.path.exists(marker), f"PATH={path}: a planted helper ran")
                check(seen == 2, f"PATH={path}: {seen} boxes shown, expected 2")


def check_key_tap_shorter_than_a_frame(context):
    """Escape pressed and released with no delay between (xdotool's
    --delay 0) still ends the program."""
    for attempt in range(2):
        with Program(context, name="tap", wait_for_windows=False) as run:
            run.wait_window()
            x_client(run.context, "xdotool", "windowfocus", "--sync", run.window)
            x_client(run.context, "xdotool", "key", "--delay", "0", "Escape")
            code = run.wait_exit(20)
            check(code == 0, f"tap {attempt + 1}: {ending_name(code)}")


def check_drag_of_atoms_that_do_not_exist(context):
    """Another client drags onto the window a drop whose types are atoms the
    server never made (tests/e2e/hostile_client.c): the program, which takes
    no drops, goes on drawing and ends on its close request through the
    teardown."""
    with Program(context, name="xdnd", extra_env=REPORT, wait_for_windows=False) as run:
        run.wait_window()
        for _ in range(3):
            x_client(run.context, context.options.hostile_client, "xdnd", run.window)
        time.sleep(seconds(1.0))  # for the messages to reach the program
        code = run.process.poll()
        check(code is None, f"a drag ended it: {ending_name(code) if code is not None else ''}: "
                            f"{run.output().strip()[-400:]}")
        x_client(run.context, *own_command(context, context.close_tool, run.window))
        code = run.wait_exit(TIMEOUT)
        check(code == 0, f"closed after the drags: {ending_name(code)}")
        if not context.wine:
            check(TORN_DOWN in run.output(), f"after the drags: no teardown: {run.output()}")


def check_warped_pointer_ends_the_saver(context):
    """The pointer moved absolutely (XTest, as a tablet, a remote desktop or
    xdotool moves it) from one place to another far away ends /s, as a move
    of the mouse does."""
    x_client(context, "xdotool", "mousemove", "10", "10")
    with Program(context, name="warp", extra_env=REPORT,
                 command=program_command(context) + ["/s"], wait_for_windows=False) as run:
        run.wait_window()
        time.sleep(seconds(1.0))
        check(run.process.poll() is None, f"/s ended by itself: {run.output()}")
        x_client(context, "xdotool", "mousemove", "600", "500")
        code = run.wait_exit(20)
        # Wine's own X11 driver, on a busy machine, now and then ends the
        # process on an X error of its own unmapping once the watch has ended
        # (docs/building.md, where the two builds differ); the watch still
        # ended on the warp, which is what this checks.
        wine_unmap = (context.wine and code == 1 and "X_UnmapWindow" in run.output()
                      and "BadWindow" in run.output())
        check(code == 0 or wine_unmap, f"/s after the pointer warped: {ending_name(code)}")
        if not context.wine:
            check(TORN_DOWN in run.output(), f"/s after the warp: no teardown: {run.output()}")


def check_window_never_mapped_still_ends(context):
    """Under a window manager that never maps the window (one that starts it
    minimized, on another desktop, or ignores the request): the program
    does not wait for the map; the manager's close request and SIGTERM end
    it through the teardown, with exit code 0."""
    # Wine ends the Windows build on SIGTERM itself (see docs/building.md).
    for ending in ("close request",) if context.wine else ("close request", "SIGTERM"):
        with OwnServer(context) as server:
            manager = subprocess.Popen([context.options.hostile_client, "ignore-maps"],
                                       env=server.context.env, stdout=subprocess.PIPE, text=True)
            run = None
            try:
                check(manager.stdout.readline().strip() == "managing",
                      "the manager that ignores maps did not start")
                run = Program(server.context, name="unmapped", extra_env=REPORT)
                deadline = time.time() + seconds(60)
                while not windows_named(run.context, "Velquist by Orvella") and \
                        time.time() < deadline:
                    check(run.process.poll() is None, f"ended early: {run.output()}")
                    time.sleep(0.2)
                window = windows_named(run.context, "Velquist by Orvella")
                check(window, "the window was never made")
                time.sleep(seconds(2.0))  # well into the frame loop, had it not waited
                if ending == "SIGTERM":
                    os.kill(run.process.pid, signal.SIGTERM)
                else:
                    x_client(run.context, *own_command(context, context.close_tool, window[0]))
                code = run.wait_exit(TIMEOUT)  # the 5-s fallback of a stuck one is 143
                check(code == 0, f"{ending} of a window never mapped: {ending_name(code)}")
                if not context.wine:
                    check(TORN_DOWN in run.output(),
                          f"{ending} of a window never mapped: no teardown: {run.output()}")
            finally:
                if run is not None:
                    run.stop(wait_for_windows=False)
                manager.kill()
                manager.wait()


def check_host_window_gone_during_start_up(context):
    """A screen saver's host window (--window-id) destroyed at moments spread
    over the start-up, as when a saver is dismissed at once or a preview
    switches hacks: every run ends by itself with exit code 0 and shows no
    box on the screen that the host has left."""
    for delay in range(0, 401, 10):
        host = subprocess.Popen([context.options.hostile_client, "host", str(delay)],
                                env=context.env, stdout=subprocess.PIPE, text=True)
        window = host.stdout.readline().strip()
        run = Program(context, name="host-gone",
                      command=program_command(context) + ["--window-id", window])
        try:
            boxes = 0
            deadline = time.time() + seconds(TIMEOUT)
            while run.process.poll() is None and time.time() < deadline:
                boxes = max(boxes, len(windows_named(run.context, "Error")))
                time.sleep(0.1)
            code = run.wait_exit(5)
            check(boxes == 0, f"host gone after {delay} ms: {boxes} box(es) shown: {run.output()}")
            # Gone before the program first looked, it is an id of no window.
            before = code == 1 and "no window with the id" in run.output()
            check(code == 0 or before,
                  f"host gone after {delay} ms: {ending_name(code)}: {run.output()}")
        finally:
            run.stop(wait_for_windows=False)
            host.wait()


def check_huge_scale_still_fits_the_screen(context):
    """A desktop that claims an absurd scale (Xft.dpi: 9600 on a 1280 x 1024
    screen) opens the window no larger than the screen."""
    server = start_xvfb("-noreset", screen="1280x1024x24")
    scaled = dataclasses.replace(context, env=dict(context.env, DISPLAY=server.display))
    for variable in ("GDK_SCALE", "QT_SCALE_FACTOR"):
        scaled.env.pop(variable, None)
    try:
        x_client(scaled, "xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                 "RESOURCE_MANAGER", "Xft.dpi:\t9600\n")
        with Program(scaled, name="huge-scale", wait_for_windows=False) as run:
            run.wait_window()
            _, _, width, height = run.geometry()
            check(0 < width <= 1280 and 0 < height <= 1024,
                  f"the client area is {width} x {height} on a 1280 x 1024 screen")
            x_client(run.context, *own_command(context, context.close_tool, run.window))
            code = run.wait_exit(TIMEOUT)
            check(code == 0, f"at Xft.dpi 9600: {ending_name(code)}")
    finally:
        stop_server(server)


def check_flood_of_synthetic_events_is_drained(context):
    """Another client floods the window with 200,000 synthetic Expose or
    ConfigureNotify events (a plain Xlib client drains them in about half a
    second): the program drains them too and answers Escape within a
    minute after the flood."""
    for kind in ("expose", "configure"):
        with Program(context, name=f"flood-{kind}", wait_for_windows=False) as run:
            run.wait_window()
            x_client(run.context, context.options.hostile_client, "flood", run.window, "200000",
                     kind)
            x_client(run.context, "xdotool", "windowfocus", "--sync", run.window)
            x_client(run.context, "xdotool", "key", "Escape")
            code = run.wait_exit(60)
            check(code == 0, f"Escape after a flood of {kind} events: {ending_name(code)}")


CHECKS = [
    check_closed_standard_descriptors,
    check_failures_without_a_usable_display_are_written,
    check_server_dies_during_start_up,
    check_standard_error_a_closed_pipe,
    check_stuck_program_ends_on_signals,
    check_signals_ignored_from_the_start,
    check_killed_box_ends_quietly,
    check_helpers_only_from_absolute_path,
    check_key_tap_shorter_than_a_frame,
    check_drag_of_atoms_that_do_not_exist,
    check_warped_pointer_ends_the_saver,
    check_window_never_mapped_still_ends,
    check_host_window_gone_during_start_up,
    check_huge_scale_still_fits_the_screen,
    check_flood_of_synthetic_events_is_drained,
]
def add_options(group):
    group.add_argument("--hostile-client",
                       help="tests/e2e/hostile_client: drags and floods of another client")


def plan(options):
    if not options.hostile_client:
        raise Refused("suite hostile runs with --hostile-client")
    return list(CHECKS)


SUITE = Suite(
    name="hostile",
    summary="closed descriptors, a standard error nobody reads, a server that dies or stops, "
            "inherited signals, a killed box, relative PATH entries, taps shorter than a frame",
    checks=CHECKS,
    # What the Windows build does itself: its descriptors and its keys. The
    # rest is our own Win32 layer's (its faults, report and endings).
    linux_only=frozenset(CHECKS) - {check_closed_standard_descriptors,
                                    check_key_tap_shorter_than_a_frame,
                                    check_warped_pointer_ends_the_saver,
                                    check_window_never_mapped_still_ends,
                                    check_flood_of_synthetic_events_is_drained},
    add_options=add_options,
    plan=plan,
)
