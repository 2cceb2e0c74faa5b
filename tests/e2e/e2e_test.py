#!/usr/bin/env python3
"""End-to-end checks of the watch program on its own X server.

Starts Xvfb, runs the real program (the Linux binary, or the Windows .exe under
Wine with --wine), drives it with real input through xdotool and judges real
screenshots. Prints one line per check and a closing 'N passed, N failed' line;
exits non-zero when a check fails.

Runs where users are instead of the bare server: --window-manager openbox or
fluxbox starts that window manager first, --layout fr or dvorak switches the
keyboard layout, --wayland runs the Linux build as a native Wayland client of
a weston nested in the Xvfb.
"""
import argparse
import glob
import math
import os
import random
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Velquist by Orvella"
CLEAR_COLOUR = (51, 51, 102)  # glClearColor(0.2, 0.2, 0.4)
SETTLE = 1.0  # seconds for input to reach the program and show in a frame, on a loaded machine


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------- X server

def start_xvfb(options=()):
    """Starts an Xvfb of this run's own; returns the server and its display name.

    Xvfb writes its display number to a pipe (-displayfd) once it listens on
    every socket of that number, and ends without writing when another server
    holds one of them. Whether some server answers on the number proves
    nothing: clients connect through the abstract socket first, which a server
    of another file system on this machine (a chroot's, a container's) may
    hold with no lock file here. Under -displayfd Xvfb writes no lock file
    either; its socket shows that the number is taken."""
    for number in range(140, 240):
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        ready, ready_write = os.pipe()
        server = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(ready_write),
                                   "-screen", "0", "1024x768x24", "-nolisten", "tcp", *options],
                                  pass_fds=(ready_write,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(ready_write)
        shown = b""
        with os.fdopen(ready, "rb") as pipe:
            if select.select([pipe], [], [], 30)[0]:
                shown = pipe.readline().strip()
        if shown == str(number).encode():
            return server, f":{number}"
        server.kill()
        server.wait()
    raise SystemExit("error: could not start Xvfb")


def x(*args, timeout=20):
    """Runs an X client on the test display; returns its standard output."""
    result = subprocess.run(list(args), env=ENV, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def screenshot(path=None):
    """The whole screen as (width, height, bytes of RGB)."""
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=ENV,
                          capture_output=True, timeout=30).stdout
    # P6 header: magic, width, height, maximum, then one whitespace byte.
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    pixels = data[position + 1:]
    width, height = int(fields[1]), int(fields[2])
    if path:
        subprocess.run(["convert", "ppm:-", path], input=data, check=True)
    return width, height, pixels


def windows_named(name):
    """Ids of the windows whose title is exactly name (message boxes among them)."""
    tree = x("xwininfo", "-root", "-tree")
    return [line.split()[0] for line in tree.splitlines()
            if line.strip().startswith("0x") and f' "{name}":' in line]


def pixel(shot, px, py):
    width, _, pixels = shot
    offset = (py * width + px) * 3
    return tuple(pixels[offset:offset + 3])


def region_stats(shot, box, colour=CLEAR_COLOUR, tolerance=6):
    """Fraction of pixels in box (x0, y0, x1, y1) within tolerance of colour."""
    x0, y0, x1, y1 = box
    matching = total = 0
    for py in range(y0, y1, 2):
        for px in range(x0, x1, 2):
            p = pixel(shot, px, py)
            total += 1
            if all(abs(p[i] - colour[i]) <= tolerance for i in range(3)):
                matching += 1
    return matching / max(total, 1)


def difference(shot_a, shot_b, box, threshold=24):
    """Fraction of pixels in box that differ by more than threshold in a channel."""
    x0, y0, x1, y1 = box
    changed = total = 0
    for py in range(y0, y1, 2):
        for px in range(x0, x1, 2):
            a, b = pixel(shot_a, px, py), pixel(shot_b, px, py)
            total += 1
            if max(abs(a[i] - b[i]) for i in range(3)) > threshold:
                changed += 1
    return changed / max(total, 1)


# ---------------------------------------------------------------- the program

def faketime_library():
    """The path of libfaketime (Debian's faketime package)."""
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    if not found:
        raise SystemExit("error: libfaketime.so.1 not found (Debian package faketime)")
    return found[0]


class Program:
    def __init__(self, extra_env=None, preload_time=None):
        env = dict(ENV)
        for name, value in (extra_env or {}).items():  # None removes the variable
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        command = [ARGS.program] if not ARGS.wine else ["wine", ARGS.program]
        if preload_time:  # the local clock starts at that time and runs on
            # libfaketime preloaded directly, without the faketime wrapper. It
            # keeps a semaphore and shared memory in /dev/shm, removed at exit:
            # stop() ends such a program with SIGTERM (a close request), as a
            # killed one would leave them for a later run of the same process
            # id to collide with.
            env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD"), faketime_library()]))
            env["FAKETIME"] = "@" + preload_time
            env["DONT_FAKE_MONOTONIC"] = "1"
        # A session of its own, so that stop() also reaches the program when a
        # wrapper (wine) started it as a child.
        # Output goes to a file: a pipe nobody reads could fill and stall it.
        self.log_path = os.path.join(ARGS.work, "program.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(command, env=env, stdout=self.log, stderr=self.log,
                                        start_new_session=True)
        self.window = None
        self.ends_on_request = bool(preload_time)

    def wait_window(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                with open(self.log_path) as log:
                    raise Failure(f"program ended early with {self.process.returncode}: "
                                  f"{log.read().strip()}")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                                   env=ENV, capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.split():
                # stop() waits for the previous program's windows to go, so
                # the one found here is this program's. Let the first frames
                # reach the screen, and make sure the window is still there.
                window = found.stdout.split()[0]
                time.sleep(1.0)
                if subprocess.run(["xwininfo", "-id", window], env=ENV,
                                  capture_output=True).returncode == 0:
                    self.window = window
                    return self.window
            time.sleep(0.2)
        raise Failure("the window did not appear")

    def geometry(self):
        """Absolute position and size of the drawable client area."""
        info = x("xwininfo", "-id", self.window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def client_box(self, inset=0):
        left, top, width, height = self.geometry()
        return (left + inset, top + inset, left + width - inset, top + height - inset)

    def focus(self):
        # A window manager is asked to activate the window, as a user's click
        # would; on the bare server the focus is set directly.
        x("xdotool", "windowactivate" if ARGS.window_manager else "windowfocus", "--sync",
          self.window)

    def key(self, name):
        self.focus()
        x("xdotool", "key", "--delay", "60", name)
        time.sleep(SETTLE)

    def click(self, cx, cy, button=1):
        """Presses and releases a button at client coordinates."""
        x("xdotool", "mousemove", "--window", self.window, str(cx), str(cy))
        x("xdotool", "click", str(button))
        time.sleep(SETTLE)

    def drag(self, start, end, button=1, steps=10):
        x("xdotool", "mousemove", "--window", self.window, str(start[0]), str(start[1]))
        x("xdotool", "mousedown", str(button))
        for step in range(1, steps + 1):
            px = start[0] + (end[0] - start[0]) * step // steps
            py = start[1] + (end[1] - start[1]) * step // steps
            x("xdotool", "mousemove", "--window", self.window, str(px), str(py))
            time.sleep(0.03)
        x("xdotool", "mouseup", str(button))
        time.sleep(SETTLE)

    def wait_exit(self, timeout=60):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def stop(self, wait_for_windows=True):
        if self.ends_on_request and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.log.close()
        if not wait_for_windows:
            return
        # The X server removes a killed client's windows a moment later; make
        # sure they are gone before the next program's window is looked for.
        deadline = time.time() + 30
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                                   env=ENV, capture_output=True, text=True)
            if not found.stdout.split():
                break
            time.sleep(0.1)


def start_still_program():
    """The program with its window found, focused and the sway ended."""
    program = Program()
    program.wait_window()
    left, top, width, height = program.geometry()
    program.click(width - 10, height - 10)  # a press and release ends the sway
    program.focus()
    time.sleep(0.5)
    return program


# ---------------------------------------------------------------- checks

def check_window_and_clear_colour():
    program = Program()
    try:
        program.wait_window()
        name = x("xdotool", "getwindowname", program.window).strip()
        check(name == TITLE, f"title is {name!r}")
        if not ARGS.wine:  # Wine names its X windows after the executable
            wm_class = x("xprop", "-id", program.window, "WM_CLASS")
            check('"OpenGL"' in wm_class, f"WM_CLASS is {wm_class.strip()!r}")
        left, top, width, height = program.geometry()
        check(700 <= width <= 800 and 500 <= height <= 600,
              f"client area is {width}x{height}, expected inside an 800x600 outer window")
        shot = screenshot(os.path.join(ARGS.work, "start.png"))
        corner = pixel(shot, left + 5, top + 5)
        check(all(abs(corner[i] - CLEAR_COLOUR[i]) <= 2 for i in range(3)),
              f"background is {corner}, expected {CLEAR_COLOUR}")
        centre = region_stats(shot, (left + width // 2 - 60, top + height // 2 - 60,
                                     left + width // 2 + 60, top + height // 2 + 60))
        check(centre < 0.2, f"no watch in the middle of the window ({centre:.0%} background)")
    finally:
        program.stop()


def check_wireframe_key():
    program = start_still_program()
    try:
        box = program.client_box(inset=60)
        filled = region_stats(screenshot(os.path.join(ARGS.work, "filled.png")), box)
        program.key("w")
        outlined = region_stats(screenshot(os.path.join(ARGS.work, "wireframe.png")), box)
        check(outlined > filled + 0.15,
              f"W did not switch to outlines (background {filled:.0%} -> {outlined:.0%})")
        program.key("w")
        again = region_stats(screenshot(), box)
        check(abs(again - filled) < 0.05, f"a second W did not fill again ({again:.0%})")
    finally:
        program.stop()


def check_left_drag_turns_view():
    program = start_still_program()
    try:
        box = program.client_box(inset=20)
        before = screenshot(os.path.join(ARGS.work, "before_drag.png"))
        left, top, width, height = program.geometry()
        program.drag((width // 2, height // 2), (width // 2 + 120, height // 2 + 40))
        after = screenshot(os.path.join(ARGS.work, "after_drag.png"))
        changed = difference(before, after, box)
        check(changed > 0.05, f"a left drag changed only {changed:.1%} of the picture")
    finally:
        program.stop()


def check_case_key_shows_gear_train():
    program = start_still_program()
    try:
        program.key("f")  # hide the dial too, so that the gear train is in plain view
        program.key("c")
        box = program.client_box(inset=60)
        first = screenshot(os.path.join(ARGS.work, "gear_train.png"))
        visible = 1 - region_stats(first, box)
        check(visible > 0.02, f"no gear train with case and dial hidden ({visible:.0%} drawn)")
        time.sleep(1.5)
        second = screenshot()
        turned = difference(first, second, box)
        check(turned > 0.005, f"the gear train did not turn ({turned:.2%} changed)")
    finally:
        program.stop()


def angle_between(a, b):
    return abs((a - b + 180) % 360 - 180)


def red_hand_angles(shot, area):
    """The directions (degrees, counter-clockwise from 3 o'clock) of red pixels
    on the dial, by distance from its centre: outer ring (only the minute hand
    reaches it) and inner ring (both hands), each as {angle: count}."""
    left, top, width, height = area
    dial = [(px, py) for py in range(top, top + height, 2) for px in range(left, left + width, 2)
            if min(pixel(shot, px, py)) > 70 and
            max(pixel(shot, px, py)) - min(pixel(shot, px, py)) < 12]
    check(len(dial) > 1000, "no dial found")
    xs = [p[0] for p in dial]
    ys = [p[1] for p in dial]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    radius = (max(xs) - min(xs)) / 2
    rings = ({}, {})
    for py in range(int(cy - radius), int(cy + radius)):
        for px in range(int(cx - radius), int(cx + radius)):
            r, g, b = pixel(shot, px, py)
            if r > g + 40 and r > b + 40:
                dx, dy = px - cx, cy - py
                distance = math.hypot(dx, dy) / radius
                angle = round(math.degrees(math.atan2(dy, dx)) / 5) * 5
                if 0.62 <= distance <= 0.85:
                    rings[0][angle] = rings[0].get(angle, 0) + 1
                elif 0.3 <= distance <= 0.55:
                    rings[1][angle] = rings[1].get(angle, 0) + 1
    return rings


def check_hands_show_local_time():
    """Under a fake local time the hour and minute hands point where that time
    puts them (the dial seen from the front with the case hidden)."""
    for hour, minute in ((4, 40), (10, 8)):
        program = Program(preload_time=f"2026-12-22 {hour:02d}:{minute:02d}:00")
        try:
            program.wait_window()
            left, top, width, height = program.geometry()
            program.click(width - 10, height - 10)
            program.key("c")  # no case, no crystal: the dial in plain view
            time.sleep(0.5)
            shot = screenshot(os.path.join(ARGS.work, f"hands_{hour:02d}{minute:02d}.png"))
            outer, inner = red_hand_angles(shot, program.geometry())
            minute_angle = (90 - 6 * minute) % 360
            hour_angle = (90 - 30 * hour - minute / 2) % 360
            check(outer, "no minute hand on the dial")
            seen_minute = max(outer, key=outer.get) % 360
            check(angle_between(seen_minute, minute_angle) <= 10,
                  f"{hour:02d}:{minute:02d}: minute hand at {seen_minute} degrees, "
                  f"expected {minute_angle}")
            # The seconds hand turns below the centre; leave out that side.
            rest = {a: n for a, n in inner.items()
                    if angle_between(a, minute_angle) > 20 and angle_between(a, 270) > 35}
            check(rest, "no hour hand on the dial")
            seen_hour = max(rest, key=rest.get) % 360
            check(angle_between(seen_hour, hour_angle) <= 10,
                  f"{hour:02d}:{minute:02d}: hour hand at {seen_hour} degrees, "
                  f"expected {hour_angle}")
        finally:
            program.stop()


def count_pixels(shot, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for py in range(y0, y1, 2) for px in range(x0, x1, 2)
               if test(pixel(shot, px, py)))


def is_red(p):
    return p[0] > p[1] + 40 and p[0] > p[2] + 40


def is_bright(p):
    return min(p) > 200


def check_lighting_off_and_view_from_behind():
    """L turns lighting off: the dial shows its image at full brightness.
    Turned round by a drag, the watch shows its back: the hands (and the
    crystal) face away and are culled."""
    program = start_still_program()
    try:
        box = program.client_box(inset=20)
        front = screenshot(os.path.join(ARGS.work, "front.png"))
        program.key("l")
        unlit = screenshot(os.path.join(ARGS.work, "lighting_off.png"))
        lit_bright = count_pixels(front, box, is_bright)
        unlit_bright = count_pixels(unlit, box, is_bright)
        check(unlit_bright > lit_bright + 2000,
              f"lighting off did not show the dial unlit ({lit_bright} -> {unlit_bright} "
              "bright samples)")
        program.key("l")
        check(count_pixels(front, box, is_red) > 100, "no red hands from the front")
        left, top, width, height = program.geometry()
        # 360 pixels right: half a degree a pixel turns the watch round.
        program.drag((width // 2 - 180, height // 2), (width // 2 + 180, height // 2), steps=12)
        behind = screenshot(os.path.join(ARGS.work, "behind.png"))
        red_behind = count_pixels(behind, box, is_red)
        check(red_behind < 20, f"{red_behind} red samples from behind: the hands show through")
        check(1 - region_stats(behind, box) > 0.05, "nothing drawn from behind")
    finally:
        program.stop()


def check_escape_ends_with_zero():
    program = start_still_program()
    try:
        program.key("Escape")
        code = program.wait_exit()
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def check_close_request_ends_with_zero():
    program = Program()
    try:
        program.wait_window()
        x(ARGS.close_tool, program.window)
        code = program.wait_exit()
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def check_no_display():
    env = {key: value for key, value in ENV.items() if key != "DISPLAY"}
    command = [ARGS.program] if not ARGS.wine else ["wine", ARGS.program]
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, f"exit code {result.returncode}")
    if ARGS.wine:
        return  # Wine has no way to show a box without a display: it only ends cleanly
    check("Unable to create window!" in result.stderr,
          f"standard error does not report the failure: {result.stderr.strip()!r}")


def check_failure_box_is_shown():
    """A creation step made to fail shows its boxes on screen; OK answers them."""
    program = Program({"WIN32_LAYER_FAIL": "SetPixelFormat"})
    try:
        seen = []
        deadline = time.time() + 30
        while time.time() < deadline and program.process.poll() is None:
            boxes = windows_named("Error")
            if boxes:
                box = boxes[0]
                seen.append(box)
                x("xdotool", "windowfocus", "--sync", box)
                x("xdotool", "key", "Return")
                time.sleep(0.5)
            else:
                time.sleep(0.2)
        code = program.wait_exit()
        check(code == 0, f"exit code {code}")
        # The clean-up's box, then the creation failure's own.
        check(len(seen) == 2, f"{len(seen)} message boxes appeared, expected 2")
    finally:
        program.stop()


def still_picture(program_path, wine, name):
    """A screenshot of the client area once the sway has been ended by a click."""
    saved = (ARGS.program, ARGS.wine)
    ARGS.program, ARGS.wine = program_path, wine
    program = None
    try:
        program = start_still_program()
        time.sleep(1.0)
        left, top, width, height = program.geometry()
        shot = screenshot(os.path.join(ARGS.work, name))
        return shot, (left, top, width, height)
    finally:
        if program:
            program.stop()
        ARGS.program, ARGS.wine = saved


def check_same_picture_as_windows_build():
    """The Linux build and the Windows build under Wine draw the same picture
    for the same input. Only the hands may differ, by the seconds between runs."""
    linux, linux_area = still_picture(ARGS.program, False, "same_linux.png")
    windows, windows_area = still_picture(ARGS.compare_with, True, "same_windows.png")
    check(linux_area == windows_area,
          f"client areas differ: Linux {linux_area}, Windows {windows_area}")
    left, top, width, height = linux_area
    box = (left, top, left + width, top + height)
    changed = difference(linux, windows, box, threshold=40)
    print(f"  pictures differ in {changed:.2%} of the client area", flush=True)
    check(changed < 0.01, f"the pictures differ in {changed:.2%} of the client area "
                          f"(see {ARGS.work}/same_linux.png and same_windows.png)")


# ---------------------------------------------------------------- where users are
# The window manager, keyboard layout or Wayland compositor around the program,
# chosen by --window-manager, --layout and --wayland. Their processes are
# stopped before the X server.

DESKTOP = []  # processes started around the program
WINDOW_MANAGERS = ("openbox", "fluxbox")
# setxkbmap's arguments for each layout, and the key name (xdotool's keysym)
# of the key that sits where US has W.
LAYOUTS = {
    "us": (["us"], "w"),
    "fr": (["fr"], "z"),
    "dvorak": (["us", "-variant", "dvorak"], "comma"),
}
WAYLAND = {}  # the nested compositor's runtime folder, output window and client environment


def private_home(name):
    """An empty home folder for a desktop program, so that it reads and writes
    no configuration of the user who runs the tests."""
    home = os.path.join(ARGS.work, name + "-home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    return home


def start_window_manager(name):
    home = private_home(name)
    if name == "fluxbox":
        # Its default style sets a wallpaper with a helper that reports, in a
        # window of its own, that it found no image viewer: leave the root alone.
        os.makedirs(os.path.join(home, ".fluxbox"))
        with open(os.path.join(home, ".fluxbox", "overlay"), "w") as overlay:
            overlay.write("background: none\n")
    command = [name]
    started = None  # a file the window manager makes once it has started
    if name == "openbox":
        # Openbox names its check window on the root early in its start. A
        # window mapped between then and its event loop can stay unmanaged,
        # never shown, until some later event reaches openbox: the request
        # waits in openbox's own queue, which its loop does not look at before
        # new input arrives. Openbox runs its startup command just before that
        # loop; the program starts after it.
        started = os.path.join(home, "started")
        command += ["--startup", "touch " + shlex.quote(started)]
    log = open(os.path.join(ARGS.work, name + ".log"), "w")
    process = subprocess.Popen(command, env=dict(ENV, HOME=home), stdout=log, stderr=log,
                               start_new_session=True)
    DESKTOP.append(process)
    # The window manager is running once the root names its check window (and
    # openbox has run its startup command).
    for _ in range(100):
        if process.poll() is not None:
            log.close()
            with open(os.path.join(ARGS.work, name + ".log")) as output:
                raise SystemExit(f"error: {name} ended with {process.returncode} at start:\n"
                                 f"{output.read().strip()}")
        found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=ENV,
                               capture_output=True, text=True)
        if "window id" in found.stdout and (started is None or os.path.exists(started)):
            return
        time.sleep(0.1)
    raise SystemExit(f"error: {name} did not start")


def set_layout(name):
    x("setxkbmap", *LAYOUTS[name][0])


def start_weston():
    """A weston with its X11 back end in a window of the Xvfb (smaller than
    the screen, so that the pointer can enter it): a Wayland compositor with a
    seat that xdotool's input reaches."""
    runtime = tempfile.mkdtemp(prefix="velquist-e2e-")  # XDG_RUNTIME_DIR: private, 0700
    WAYLAND["runtime"] = runtime
    socket = "wayland-e2e"
    log = open(os.path.join(ARGS.work, "weston.log"), "w")
    env = dict(ENV, XDG_RUNTIME_DIR=runtime, HOME=private_home("weston"))
    process = subprocess.Popen(["weston", "--backend=x11-backend.so", f"--socket={socket}",
                                "--width=960", "--height=720", "--no-config", "--idle-time=0"],
                               env=env, stdout=log, stderr=log, start_new_session=True)
    DESKTOP.append(process)
    deadline = time.time() + 30
    while time.time() < deadline:
        if process.poll() is not None:
            raise SystemExit(f"error: weston ended with {process.returncode} at start "
                             f"(see {ARGS.work}/weston.log)")
        # The output's X window, named "Weston Compositor - screen0".
        outputs = [line.split()[0] for line in x("xwininfo", "-root", "-tree").splitlines()
                   if line.strip().startswith("0x") and ' "Weston Compositor' in line]
        if outputs and os.path.exists(os.path.join(runtime, socket)):
            # Keys go to the output from now on. Weston follows the pointer
            # only once it has entered the output's window: bring it in from
            # outside, or a click may land where weston last saw it.
            x("xdotool", "windowfocus", "--sync", outputs[0])
            x("xdotool", "mousemove", "1000", "750")
            time.sleep(0.2)
            x("xdotool", "mousemove", "480", "360")
            WAYLAND.update(window=outputs[0],
                           env={"DISPLAY": None, "WAYLAND_DISPLAY": socket,
                                "XDG_RUNTIME_DIR": runtime, "SDL_VIDEODRIVER": "wayland"})
            time.sleep(1.0)  # the shell's panel and background
            return
        time.sleep(0.1)
    raise SystemExit("error: weston did not start")


def stop_desktop():
    for process in reversed(DESKTOP):
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=10)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    if WAYLAND:
        shutil.rmtree(WAYLAND["runtime"], ignore_errors=True)


def frame_of(window):
    """The window manager's frame around a client window: its top-level ancestor."""
    while True:
        tree = x("xwininfo", "-id", window, "-tree")
        root = parent = None
        for line in tree.splitlines():
            line = line.strip()
            if line.startswith("Root window id:"):
                root = line.split()[3]
            elif line.startswith("Parent window id:"):
                parent = line.split()[3]
        if parent is None or parent == root:
            return window
        window = parent


def check_under_window_manager():
    """Framed by a real window manager: the title, W outlines the watch, a
    drag turns it, Escape ends the program with 0."""
    program = start_still_program()
    try:
        name = x("xdotool", "getwindowname", program.window).strip()
        check(name == TITLE, f"title is {name!r}")
        check(frame_of(program.window) != program.window, "the window manager gave no frame")
        box = program.client_box(inset=60)
        filled = region_stats(screenshot(os.path.join(ARGS.work, "filled.png")), box)
        program.key("w")
        before = screenshot(os.path.join(ARGS.work, "wireframe.png"))
        outlined = region_stats(before, box)
        check(outlined > filled + 0.15,
              f"W did not switch to outlines (background {filled:.0%} -> {outlined:.0%})")
        left, top, width, height = program.geometry()
        program.drag((width // 2, height // 2), (width // 2 + 120, height // 2 + 40))
        after = screenshot(os.path.join(ARGS.work, "after_drag.png"))
        changed = difference(before, after, program.client_box(inset=20))
        check(changed > 0.05, f"a left drag changed only {changed:.1%} of the picture")
        program.key("Escape")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def check_close_button_ends_with_zero():
    """A click on the frame's close button (the right-most button of the title
    bar in both window managers' default themes) ends the program with 0."""
    program = Program()
    try:
        program.wait_window()
        frame = frame_of(program.window)
        info = x("xwininfo", "-id", frame)
        values = dict(line.strip().split(":", 1) for line in info.splitlines()
                      if line.strip().startswith(("Absolute upper-left", "Width")))
        frame_left = int(values["Absolute upper-left X"])
        frame_top = int(values["Absolute upper-left Y"])
        frame_right = frame_left + int(values["Width"])
        title_height = program.geometry()[1] - frame_top
        check(10 <= title_height <= 60, f"no title bar above the window ({title_height} px)")
        x("xdotool", "mousemove", str(frame_right - title_height // 2 - 1),
          str(frame_top + title_height // 2))
        screenshot(os.path.join(ARGS.work, "close_button.png"))
        x("xdotool", "click", "1")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def check_keys_follow_layout():
    """Under the layout, the keys labelled W and L switch wireframe and
    lighting and the key where US has W does nothing; W shows the picture W
    shows under a US layout."""
    layout = ARGS.layout
    set_layout("us")
    program = start_still_program()
    try:
        program.key("w")
        us_wireframe = screenshot(os.path.join(ARGS.work, "us_wireframe.png"))
        us_area = program.geometry()
    finally:
        program.stop()
    set_layout(layout)
    program = start_still_program()
    try:
        check(program.geometry() == us_area, f"client areas differ: US {us_area}, "
                                             f"{layout} {program.geometry()}")
        box = program.client_box(inset=60)
        filled = region_stats(screenshot(os.path.join(ARGS.work, "filled.png")), box)
        us_w = LAYOUTS[layout][1]
        program.key(us_w)
        still = region_stats(screenshot(), box)
        check(abs(still - filled) < 0.05,
              f"the key labelled {us_w!r}, where US has W, changed the picture "
              f"(background {filled:.0%} -> {still:.0%})")
        program.key("w")
        wireframe = screenshot(os.path.join(ARGS.work, f"{layout}_wireframe.png"))
        outlined = region_stats(wireframe, box)
        check(outlined > filled + 0.15,
              f"the key labelled W did not switch to outlines "
              f"(background {filled:.0%} -> {outlined:.0%})")
        left, top, width, height = us_area
        changed = difference(us_wireframe, wireframe, (left, top, left + width, top + height),
                             threshold=40)
        print(f"  the wireframe differs from the US run's in {changed:.2%} of the client area",
              flush=True)
        check(changed < 0.01, f"the wireframe differs from the US run's in {changed:.2%} "
                              f"(see {ARGS.work}/us_wireframe.png and {layout}_wireframe.png)")
        program.key("w")
        whole = program.client_box(inset=20)
        lit = screenshot()
        program.key("l")
        unlit = screenshot(os.path.join(ARGS.work, f"{layout}_lighting_off.png"))
        lit_bright = count_pixels(lit, whole, is_bright)
        unlit_bright = count_pixels(unlit, whole, is_bright)
        check(unlit_bright > lit_bright + 2000,
              f"the key labelled L did not turn lighting off ({lit_bright} -> {unlit_bright} "
              "bright samples)")
        program.key("Escape")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def clear_colour_box(shot, area):
    """The bounding box (x0, y0, x1, y1) of the clear colour within area, or None."""
    x0, y0, x1, y1 = area
    found = [(px, py) for py in range(y0, y1, 4) for px in range(x0, x1, 4)
             if pixel(shot, px, py) == CLEAR_COLOUR]
    if len(found) < 100:
        return None
    xs = [p[0] for p in found]
    ys = [p[1] for p in found]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def check_wayland_client():
    """A native Wayland client (no X display at all): the window is drawn in
    the compositor's output, W outlines the watch, Escape ends with 0."""
    program = Program(WAYLAND["env"])
    try:
        info = x("xwininfo", "-id", WAYLAND["window"])
        values = dict(line.strip().split(":", 1) for line in info.splitlines()
                      if line.strip().startswith(("Absolute upper-left", "Width", "Height")))
        output_left = int(values["Absolute upper-left X"])
        output_top = int(values["Absolute upper-left Y"])
        output = (output_left, output_top, output_left + int(values["Width"]),
                  output_top + int(values["Height"]))
        client = None
        deadline = time.time() + 60
        while client is None or client[2] - client[0] < 600:
            if program.process.poll() is not None:
                with open(program.log_path) as log:
                    raise Failure(f"program ended early with {program.process.returncode}: "
                                  f"{log.read().strip()}")
            check(time.time() < deadline, "no window drawn in the compositor's output")
            time.sleep(0.5)
            client = clear_colour_box(screenshot(), output)
        time.sleep(1.0)
        shot = screenshot(os.path.join(ARGS.work, "wayland_start.png"))
        client = clear_colour_box(shot, output)
        left, top, right, bottom = client
        check(700 <= right - left <= 800 and 500 <= bottom - top <= 600,
              f"client area is {right - left}x{bottom - top}, expected inside 800x600")
        centre = region_stats(shot, ((left + right) // 2 - 60, (top + bottom) // 2 - 60,
                                     (left + right) // 2 + 60, (top + bottom) // 2 + 60))
        check(centre < 0.2, f"no watch in the middle of the window ({centre:.0%} background)")
        # A click ends the sway and gives the window the compositor's focus.
        x("xdotool", "mousemove", str(right - 10), str(bottom - 10))
        x("xdotool", "click", "1")
        time.sleep(SETTLE)
        box = (left + 60, top + 60, right - 60, bottom - 60)
        filled = region_stats(screenshot(os.path.join(ARGS.work, "wayland_filled.png")), box)
        x("xdotool", "key", "--delay", "60", "w")
        time.sleep(SETTLE)
        outlined = region_stats(screenshot(os.path.join(ARGS.work, "wayland_wireframe.png")), box)
        check(outlined > filled + 0.15,
              f"W did not switch to outlines (background {filled:.0%} -> {outlined:.0%})")
        x("xdotool", "key", "--delay", "60", "Escape")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def start_desktop():
    """Starts what the options ask for around the program; returns the checks
    to run there."""
    for tool, wanted in (("setxkbmap", ARGS.layout), ("weston", ARGS.wayland),
                         (ARGS.window_manager, ARGS.window_manager)):
        if wanted and shutil.which(tool) is None:
            raise SystemExit(f"error: {tool} is missing")
    checks = []
    if ARGS.window_manager:
        start_window_manager(ARGS.window_manager)
        checks += [check_under_window_manager, check_close_button_ends_with_zero]
    if ARGS.layout:
        checks += [check_keys_follow_layout]
    if ARGS.wayland:
        if ARGS.wine:
            raise SystemExit("error: --wayland runs the Linux build only")
        start_weston()
        checks += [check_wayland_client]
    return checks


# ---------------------------------------------------------------- endings from outside
# Every way the program can be ended from outside goes through its close
# request and teardown: exit code 0, and the layer's report (WIN32_LAYER_REPORT)
# shows nothing left alive.

REPORT = {"WIN32_LAYER_REPORT": "1"}
TORN_DOWN = "at exit 0 windows and 0 rendering contexts left"


def program_log(program):
    with open(program.log_path) as log:
        return log.read()


def check_torn_down(program, code, what):
    log = program_log(program)
    check(code == 0, f"{what}: exit code {code}: {log.strip()[-500:]}")
    check(TORN_DOWN in log, f"{what}: no teardown: {log.strip()[-500:]}")
    return log


def check_termination_signals_close():
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        program = Program(REPORT)
        try:
            program.wait_window()
            os.kill(program.process.pid, number)
            check_torn_down(program, program.wait_exit(timeout=30), number.name)
        finally:
            program.stop()


def check_window_destroyed_by_another_program():
    program = Program(REPORT)
    try:
        program.wait_window()
        x("xdotool", "windowclose", program.window)
        log = check_torn_down(program, program.wait_exit(timeout=30), "xdotool windowclose")
        check("was destroyed by another program" in log, f"no line about it: {log.strip()}")
        check("X error" not in log, f"X errors reported: {log.strip()}")
    finally:
        program.stop()


def check_lost_display():
    """The X server goes away under the running program."""
    global ENV
    server, display = start_xvfb()
    saved = ENV
    ENV = dict(saved, DISPLAY=display)
    program = None
    try:
        program = Program(REPORT)
        program.wait_window()
        server.kill()
        server.wait()
        log = check_torn_down(program, program.wait_exit(timeout=30), "X server killed")
        check(f"connection to the X display {display} was lost" in log,
              f"no line about the lost display: {log.strip()}")
    finally:
        if program:
            program.stop(wait_for_windows=False)
        ENV = saved
        if server.poll() is None:
            server.kill()
            server.wait()


def check_unreachable_display():
    """A display that is named but not there is reported as the window that
    could not be made, never as a later step."""
    number = next(n for n in range(990, 1100) if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                  and not os.path.exists(f"/tmp/.X{n}-lock"))
    base = {k: v for k, v in ENV.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                       "SDL_VIDEODRIVER")}
    for named in ({"DISPLAY": f":{number}"}, {"WAYLAND_DISPLAY": "no-such-wayland-display"}):
        result = subprocess.run([ARGS.program], env=dict(base, **named), capture_output=True,
                                text=True, timeout=60)
        check(result.returncode == 0, f"{named}: exit code {result.returncode}")
        check("Unable to create window!" in result.stderr and
              "Unable to create an OpenGL rendering context" not in result.stderr,
              f"{named}: standard error says {result.stderr.strip()!r}")


def check_box_open_at_signal():
    """SIGTERM while a failure box is on screen: the box goes (its text to
    standard error), nothing of the program outlives it, exit code 0."""
    program = Program({"WIN32_LAYER_FAIL": "SetPixelFormat"})
    try:
        deadline = time.time() + 30
        while not windows_named("Error") and time.time() < deadline:
            check(program.process.poll() is None, "the program ended before its box")
            time.sleep(0.2)
        check(windows_named("Error"), "no box appeared")
        os.kill(program.process.pid, signal.SIGTERM)
        code = program.wait_exit(timeout=30)
        check(code == 0, f"exit code {code}")
        time.sleep(0.5)
        try:
            os.killpg(program.process.pid, 0)
            survivors = True
        except ProcessLookupError:
            survivors = False
        check(not survivors, "a process of the program outlived it")
        check(not windows_named("Error"), "a box stayed on screen")
        log = program_log(program)
        check("Error: Unable to set the pixel format" in log, f"standard error: {log.strip()}")
    finally:
        program.stop()


ENDING_CHECKS = [
    check_termination_signals_close,
    check_window_destroyed_by_another_program,
    check_lost_display,
    check_unreachable_display,
    check_box_open_at_signal,
]


CHECKS = [
    check_window_and_clear_colour,
    check_wireframe_key,
    check_left_drag_turns_view,
    check_case_key_shows_gear_train,
    check_hands_show_local_time,
    check_lighting_off_and_view_from_behind,
    check_escape_ends_with_zero,
    check_close_request_ends_with_zero,
    check_no_display,
    check_failure_box_is_shown,
] + ENDING_CHECKS
# Faults can be asked for only from our own Win32 layer, and
# faketime reaches into the Linux build's clock only; the endings from
# outside are the layer's.
LINUX_ONLY = {check_failure_box_is_shown, check_hands_show_local_time} | set(ENDING_CHECKS)


# ---------------------------------------------------------------- random input storm
# A bounded storm of random input against the running program (--storm SEED):
# keys under every modifier, buttons, wheel bursts, drags far outside the
# window, moves, resizes from 1x1 up, unmapping and mapping. The program must
# keep drawing throughout (the layer's report of frames swapped keeps growing)
# and end with exit code 0 on Escape. The seed is printed so a failing storm
# can be replayed. bench/soak.py drives a gentle version of it for half an hour.

STORM_KEYS = (list("abcdefghijklmnopqrstuvwxyz0123456789") +
              ["F%d" % n for n in range(1, 13)] +
              ["space", "Return", "Tab", "BackSpace", "Delete", "Insert", "Home", "End",
               "Prior", "Next", "Left", "Right", "Up", "Down", "minus", "equal", "comma",
               "period", "slash", "semicolon", "apostrophe", "bracketleft", "bracketright",
               "backslash", "grave", "KP_1", "KP_Add", "KP_Enter", "Caps_Lock", "Num_Lock",
               "Menu", "Pause", "Print", "Shift_L", "Control_R", "Alt_L", "Super_L"])
STORM_MODIFIERS = ["", "", "", "shift+", "ctrl+", "alt+", "super+", "ctrl+shift+", "ctrl+alt+",
                   "alt+shift+", "ctrl+alt+shift+", "super+shift+"]
SWAPPED = re.compile(r"win32 layer: (\d+) frames swapped")


def storm_key(rng):
    """A random key with random modifiers; never one that ends the program
    (Escape, Alt+F4): the storm ends it itself."""
    while True:
        combination = rng.choice(STORM_MODIFIERS) + rng.choice(STORM_KEYS)
        if not ("alt+" in combination and combination.endswith("F4")):
            return combination


def storm_size(rng, gentle):
    """A client size: now and then 1x1 or a few pixels, mostly ordinary, and
    (unless gentle) now and then far larger than the screen."""
    roll = rng.random()
    if roll < 0.15:
        return rng.choice([(1, 1), (1, 300), (300, 1), (2, 2), (7, 5)])
    if roll < 0.85 or gentle:
        return rng.randint(100, 1000), rng.randint(80, 800)
    return rng.randint(1500, 4096), rng.randint(1500, 4096)


class Storm:
    """Random input for one program window, one xdotool batch at a time."""

    def __init__(self, window, seed, gentle=False):
        self.window = window
        self.rng = random.Random(seed)
        self.gentle = gentle
        self.mapped = True
        self.size = (792, 573)

    def point(self, far):
        width, height = self.size
        margin = 600 if far else 0
        return (self.rng.randint(-margin, max(width, 1) + margin),
                self.rng.randint(-margin, max(height, 1) + margin))

    def move(self, far=False):
        x, y = self.point(far)
        return ["mousemove", "--window", self.window, "--", str(x), str(y)]

    def action(self):
        """The xdotool commands of one random action."""
        rng = self.rng
        kind = rng.choices(["key", "click", "wheel", "drag", "move", "resize", "unmap"],
                           weights=[30, 12, 8, 15, 25, 6, 0 if self.gentle else 4])[0]
        if not self.mapped and rng.random() < 0.5:
            self.mapped = True
            return ["windowmap", self.window]
        if kind == "key":
            return ["key", "--delay", "0", storm_key(rng)]
        if kind == "click":
            return self.move() + ["click", str(rng.choice([1, 2, 3, 8, 9]))]
        if kind == "wheel":
            return self.move() + ["click", "--repeat", str(rng.randint(1, 8 if self.gentle else 40)),
                                  "--delay", "1", str(rng.choice([4, 5, 6, 7]))]
        if kind == "drag":
            button = str(rng.choice([1, 1, 2, 3]))
            commands = self.move() + ["mousedown", button]
            for _ in range(rng.randint(2, 12)):
                commands += self.move(far=not self.gentle)
            return commands + ["mouseup", button]
        if kind == "move":
            return self.move(far=rng.random() < 0.3)
        if kind == "resize":
            self.size = storm_size(rng, self.gentle)
            return ["windowsize", self.window, str(self.size[0]), str(self.size[1])]
        self.mapped = False
        return ["windowunmap", self.window]

    def batch(self, count):
        commands = [] if not self.mapped else ["windowfocus", self.window]
        for _ in range(count):
            commands += self.action()
        return commands

    def calm(self):
        """Everything back to normal: mapped, ordinary size, focused, nothing held."""
        self.mapped = True
        self.size = (792, 573)
        return ["windowmap", "--sync", self.window, "windowsize", self.window, "792", "573",
                "windowfocus", "--sync", self.window, "mouseup", "1", "mouseup", "2", "mouseup",
                "3", "keyup", "shift", "ctrl", "alt", "super"]


def frames_swapped(program):
    """The last count of frames swapped the layer reported, or 0."""
    counts = SWAPPED.findall(program_log(program))
    return int(counts[-1]) if counts else 0


SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "ERROR: UndefinedBehaviorSanitizer")


def run_storm(seed, seconds, gentle=False, batch=25, pause=0.0, on_sample=None,
              sample_every=5.0):
    """Runs the program under a storm of random input for `seconds`, then ends
    it with Escape. Checks that it keeps drawing and ends with exit code 0 and
    no sanitizer report. on_sample(program, elapsed) is called every
    sample_every seconds."""
    print(f"storm: seed {seed}, {seconds:.0f} s{' (gentle)' if gentle else ''}", flush=True)
    program = Program(REPORT)
    try:
        program.wait_window()
        storm = Storm(program.window, seed, gentle)
        started = time.time()
        next_sample = started + sample_every
        last_count = frames_swapped(program)
        batches = 0
        while time.time() - started < seconds:
            commands = storm.batch(batch)
            # A command that fails (focus on a window just unmapped, say)
            # ends its batch; the storm goes on with the next.
            subprocess.run(["xdotool"] + commands, env=ENV, capture_output=True, timeout=60)
            batches += 1
            if pause:
                time.sleep(pause)
            if program.process.poll() is not None:
                raise Failure(f"the program ended during the storm with "
                              f"{program.process.returncode} (seed {seed}, batch {batches}): "
                              f"{program_log(program).strip()[-2000:]}")
            if time.time() >= next_sample:
                next_sample += sample_every
                count = frames_swapped(program)
                check(count > last_count, f"no frame drawn in {sample_every:.0f} s "
                                          f"(seed {seed}, batch {batches}, {count} frames)")
                last_count = count
                if on_sample:
                    on_sample(program, time.time() - started)
        subprocess.run(["xdotool"] + storm.calm(), env=ENV, capture_output=True, timeout=60)
        time.sleep(1.0)
        x("xdotool", "key", "Escape")
        code = program.wait_exit(timeout=120)
        log = program_log(program)
        for report in SANITIZER_REPORTS:
            check(report not in log, f"sanitizer report (seed {seed}): {log.strip()[-3000:]}")
        check_torn_down(program, code, f"Escape after the storm (seed {seed})")
        print(f"storm: {batches} batches of {batch} actions, {frames_swapped_at_exit(log)} "
              "frames drawn", flush=True)
    finally:
        program.stop()


def frames_swapped_at_exit(log):
    counts = SWAPPED.findall(log)
    return int(counts[-1]) if counts else 0


def main():
    global ARGS, ENV
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--close-tool", required=True,
                        help="program that sends WM_DELETE_WINDOW to a window id")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--only", default="")
    parser.add_argument("--compare-with", default="",
                        help="a Windows .exe whose picture must match the program's")
    parser.add_argument("--window-manager", choices=WINDOW_MANAGERS, default="",
                        help="run under this window manager")
    parser.add_argument("--layout", choices=[name for name in LAYOUTS if name != "us"],
                        default="", help="check the keys under this keyboard layout")
    parser.add_argument("--wayland", action="store_true",
                        help="run as a native Wayland client of a nested weston")
    parser.add_argument("--storm", type=int, metavar="SEED",
                        help="run only the random-input storm, with this seed")
    parser.add_argument("--storm-seconds", type=float, default=60.0)
    ARGS = parser.parse_args()
    os.makedirs(ARGS.work, exist_ok=True)
    for tool in ("Xvfb", "xdotool", "xwininfo", "xprop", "import", "convert", "xdpyinfo",
                 "faketime"):
        if shutil.which(tool) is None:
            raise SystemExit(f"error: {tool} is missing")
    # Without a client left the server resets between programs, and with it
    # the keyboard layout.
    server, display = start_xvfb(["-noreset"] if ARGS.layout else [])
    ENV = dict(os.environ, DISPLAY=display)
    if ARGS.wine:
        ENV.update(WINEPREFIX=os.path.join(ARGS.work, "wineprefix"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
    passed = failed = 0
    checks = CHECKS
    if ARGS.storm is not None:
        checks = [lambda: run_storm(ARGS.storm, ARGS.storm_seconds)]
        checks[0].__name__ = "input_storm"
    if ARGS.compare_with:
        checks = [check_same_picture_as_windows_build]
        ENV.update(WINEPREFIX=os.path.join(ARGS.work, "wineprefix"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
    try:
        if ARGS.window_manager or ARGS.layout or ARGS.wayland:
            checks = start_desktop()
        for test in checks:
            if ARGS.only and ARGS.only not in test.__name__:
                continue
            if ARGS.wine and test in LINUX_ONLY:
                continue
            started = time.time()
            try:
                test()
                passed += 1
                print(f"PASS {test.__name__} ({time.time() - started:.1f} s)", flush=True)
            except Failure as failure:
                failed += 1
                print(f"FAIL {test.__name__}: {failure}", flush=True)
    finally:
        stop_desktop()
        server.terminate()  # lets Xvfb remove its socket
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
