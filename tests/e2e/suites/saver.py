"""The watch as a screen saver, against the real clients.

Linux build (--host-window tests/e2e/host_window):
  - drawn on a window another program made (--window-id, and --root with
    XSCREENSAVER_WINDOW), following its resizes (one 30 ms and one 150 ms
    after the start too), ending with exit code 0 and
    its teardown when that window is destroyed, and by SIGTERM itself
    after its teardown on SIGTERM, as the daemon's hacks end; a window id
    that names no window ends it quietly; --delay rests after each frame
    and --fps draws the frame rate in a corner;
  - /c: the settings box fits the screen;
  - a real xscreensaver daemon with only this hack: -activate shows the
    watch, -deactivate ends the hack by SIGTERM after its teardown. The
    daemon starts no hack as root, so as root the daemon runs as an ordinary
    user made for the test.

Windows build under Wine (--wine --preview-host preview_host.exe; the saver
is the velquist.scr beside the .exe):
  - /s covers the screen, a 1-pixel jitter of the mouse leaves it running,
    a second /s ends at once, a key ends it, each with exit code 0;
  - /p HWND from a host that plays the display settings: one child window
    whose size is the host's client area and follows it (as the host's
    Win32 calls report them), the watch drawn at that size in the child's
    own X window, exit code 0 when the host destroys its window. Wine draws
    a GL child of another process's window off screen, in an X window it
    never shows, and puts none of it in the parent: what the host's window
    shows on the screen is not checked, as there is nothing of the watch
    in it under Wine.
  - /c, and the .scr without arguments: the settings box, then exit code 0."""
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import time

from harness.pictures import CLEAR_COLOUR, pixel, region_stats, screenshot
from harness.program import REPORT, TITLE, TORN_DOWN, Program, own_command, program_command
from harness.runner import Failure, check
from harness.slowness import seconds, wait_for
from harness.suite import Refused, Suite
from harness.xserver import bounded_run, window_box, windows_named, x_client

SWAPPED = re.compile(r"win32 layer: (\d+) frames swapped")
TEST_USER = "velquist-e2e"  # the ordinary user the daemon runs as, under root


def shot(context, name):
    return screenshot(context, name)


def shows_watch(picture, box):
    """The clear colour at the box's corners and the watch in its middle."""
    x0, y0, x1, y1 = box
    for px, py in ((x0 + 4, y0 + 4), (x1 - 5, y0 + 4), (x0 + 4, y1 - 5), (x1 - 5, y1 - 5)):
        colour = pixel(picture, px, py)
        check(all(abs(colour[i] - CLEAR_COLOUR[i]) <= 3 for i in range(3)),
              f"at ({px}, {py}) {colour}, expected the clear colour {CLEAR_COLOUR}")
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    size = min(x1 - x0, y1 - y0) // 6
    middle = region_stats(picture, (cx - size, cy - size, cx + size, cy + size))
    check(middle < 0.3, f"no watch in the middle of {box} ({middle:.0%} clear colour)")


def watch_centre_x(picture, box):
    """The mean x of the pixels of the box that are not the clear colour."""
    x0, y0, x1, y1 = box
    xs = [px for py in range(y0, y1, 4) for px in range(x0, x1, 4)
          if max(abs(pixel(picture, px, py)[i] - CLEAR_COLOUR[i]) for i in range(3)) > 12]
    check(xs, f"nothing drawn in {box}")
    return sum(xs) / len(xs)


def frames_drawn(log_text):
    counts = SWAPPED.findall(log_text)
    return int(counts[-1]) if counts else 0


# ---------------------------------------------------------------- Linux: foreign windows

class HostWindow:
    """A window of another X client (tests/e2e/host_window.c), a context
    manager: the client ends with its block."""

    def __init__(self, context, width, height):
        self.client = Program(context, command=own_command(context, context.options.host_window,
                                                           str(width), str(height)),
                              name="host_window", talk=True, wait_for_windows=False)
        try:
            self.id = self.client.hear()
            check(self.id.startswith("0x"), f"host window said {self.id!r}")
        except BaseException:
            self.client.stop(wait_for_windows=False)
            raise

    def command(self, line, answer):
        self.client.say(line)
        said = self.client.hear()
        check(said == answer, f"host window answered {said!r} to {line!r}")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        if self.client.process.poll() is None:  # told to end, it closes its window
            self.client.process.stdin.close()
            try:
                self.client.process.wait(timeout=seconds(10))
            except subprocess.TimeoutExpired:
                pass
        self.client.stop(wait_for_windows=False)
        return False


def check_foreign_window_drawn_resized_and_signalled(context):
    with HostWindow(context, 400, 300) as host, \
            Program(context, REPORT, command=program_command(context, "--window-id", host.id),
                    name="window_id", wait_for_windows=False) as run:
        wait_for(lambda: frames_drawn(run.output()) > 0, 30, "the first frame")
        time.sleep(seconds(1.0))
        picture = shot(context, "window_id.png")
        shows_watch(picture, (0, 0, 400, 300))
        outside = pixel(picture, 700, 600)
        check(outside == (0, 0, 0), f"drawn outside the host window: {outside} at (700, 600)")
        centre_before = watch_centre_x(picture, (0, 0, 400, 300))

        host.command("resize 640 480", "resized")
        time.sleep(seconds(1.5))
        picture = shot(context, "window_id_resized.png")
        shows_watch(picture, (0, 0, 640, 480))
        centre_after = watch_centre_x(picture, (0, 0, 640, 480))
        check(abs(centre_after - 320) < 40 and centre_after > centre_before + 60,
              f"the watch did not move to the middle of the grown window "
              f"(x {centre_before:.0f} -> {centre_after:.0f})")

        # As XScreenSaver's own hacks end: by the signal, after the teardown.
        run.process.send_signal(signal.SIGTERM)
        code = run.wait_exit(30)
        check(code == -signal.SIGTERM, f"SIGTERM: exit code {code}, not the signal's ending")
        check(TORN_DOWN in run.output(), f"SIGTERM: no teardown: {run.output()[-400:]}")


def check_pane_grown_just_after_the_start(context):
    """XScreenSaver's settings dialog grows its preview pane just after it
    starts the hack: the watch follows whenever the resize comes (here 30 ms
    after the start, while the hack sets its window up, and 150 ms after)."""
    for delay in (30, 150):
        with HostWindow(context, 423, 237) as host, \
                Program(context, REPORT, command=program_command(context, "--window-id", host.id),
                        name=f"early_resize_{delay}", wait_for_windows=False) as run:
            host.command(f"resize-after {delay} 800 600", "resized")
            wait_for(lambda: frames_drawn(run.output()) > 0, 30, "the first frame")
            time.sleep(seconds(1.5))
            picture = shot(context, f"early_resize_{delay}.png")
            shows_watch(picture, (0, 0, 800, 600))
            centre = watch_centre_x(picture, (0, 0, 800, 600))
            check(abs(centre - 400) < 60,
                  f"grown {delay} ms after the start: the watch is not in the middle of the pane "
                  f"(x {centre:.0f})")


def check_frame_options(context):
    """XScreenSaver's --delay and --fps: the rest after each frame and the
    frame-rate counter in the lower left corner."""
    with HostWindow(context, 400, 300) as host, \
            Program(context, REPORT, name="frame_options", wait_for_windows=False,
                    command=program_command(context, "--window-id", host.id, "--delay", "250000",
                                            "--fps")) as run:
        wait_for(lambda: frames_drawn(run.output()) > 0, 30, "the first frame")
        started = time.time()
        first = frames_drawn(run.output())
        time.sleep(3.0)
        picture = shot(context, "frame_options.png")
        drawn = frames_drawn(run.output()) - first
        elapsed = time.time() - started
        # At most one frame every quarter of a second, whatever the machine.
        check(drawn <= elapsed / 0.25 + 2, f"{drawn} frames in {elapsed:.1f} s with --delay 250000")
        white = [(x, y) for y in range(250, 300) for x in range(0, 80)
                 if min(pixel(picture, x, y)) > 200]
        check(len(white) > 20, f"no frame-rate counter in the lower left corner ({len(white)} px)")


def check_root_option_and_destroyed_window(context):
    # XScreenSaver names its window in decimal or in hex; this one in decimal.
    with HostWindow(context, 320, 240) as host, \
            Program(context, dict(REPORT, XSCREENSAVER_WINDOW=str(int(host.id, 16))),
                    command=program_command(context, "-root"), name="root_option",
                    wait_for_windows=False) as run:
        wait_for(lambda: frames_drawn(run.output()) > 0, 30, "the first frame")
        time.sleep(seconds(1.0))
        shows_watch(shot(context, "root_option.png"), (0, 0, 320, 240))
        host.command("destroy", "destroyed")
        code = run.wait_exit(30)
        check(code == 0, f"window destroyed: exit code {code}")
        check(TORN_DOWN in run.output(), f"window destroyed: no teardown: {run.output()[-400:]}")


def check_bad_window_id_is_reported(context):
    """A --window-id that names no window (a window that does not exist, 0,
    not a number, none at all) is said on standard error, naming the value,
    and ends with a non-zero status at once."""
    for arguments, named in ((["--window-id", "0x1fffffe"], "0x1fffffe"),
                             (["--window-id", "0"], '"0"'), (["--window-id", "none"], "none"),
                             (["--window-id"], "--window-id")):
        started = time.time()
        with Program(context, command=program_command(context, *arguments), stderr="apart",
                     wait_for_windows=False) as run:
            code = run.wait_exit(30)
        took = time.time() - started
        check(code != 0, f"{arguments}: exit code {code}")
        check(named in run.errors(), f"{arguments}: said {run.errors().strip()!r}")
        check(took < seconds(10), f"{arguments}: took {took:.1f} s")


# ---------------------------------------------------------------- Linux: the xscreensaver daemon

def daemon_user():
    """(uid, gid) to run the daemon as: an ordinary user made for the test
    when running as root, else the current user."""
    if os.geteuid() != 0:
        return None
    try:
        entry = pwd.getpwnam(TEST_USER)
    except KeyError:
        # Another run beside this one may make the user at the same moment:
        # its useradd or ours fails, and the user is there all the same.
        made = bounded_run(["useradd", "--system", "--no-create-home", "--home-dir",
                            "/nonexistent", "--shell", "/usr/sbin/nologin", TEST_USER],
                           60, capture_output=True, text=True)
        try:
            entry = pwd.getpwnam(TEST_USER)
        except KeyError:
            raise Failure(f"could not make the user {TEST_USER}: {made.stderr.strip()}") from None
    return entry.pw_uid, entry.pw_gid


def readable_sanitizer_options(options, home, user):
    """Sanitizer options with each suppressions file copied into `home`."""
    parts = []
    for part in options.split(":"):
        key, _, value = part.partition("=")
        if key == "suppressions" and value:
            copy = os.path.join(home, "sanitizer-" + os.path.basename(value))
            shutil.copy(value, copy)
            os.chmod(copy, 0o644)
            if user:
                os.chown(copy, *user)
            part = f"{key}={copy}"
        parts.append(part)
    return ":".join(parts)


def check_xscreensaver_daemon_runs_the_hack(context):
    for tool in ("xscreensaver", "xscreensaver-command"):
        check(shutil.which(tool), f"{tool} is missing (Debian package xscreensaver)")
    user = daemon_user()
    home = tempfile.mkdtemp(prefix="velquist-saver-")
    hack = os.path.join(home, "velquist")
    shutil.copy(context.program, hack)
    # The daemon ends its hacks with SIGTERM and does not wait to hear how
    # they ended: a small wrapper passes the signal on and writes the
    # hack's exit status down.
    recorder = os.path.join(home, "record-exit")
    status_file = os.path.join(home, "hack-status")
    with open(recorder, "w") as script:
        script.write('#!/bin/sh\n'
                     'trap \'kill -TERM "$child"; wait "$child"; echo $? > "$HOME/hack-status"; '
                     'exit 0\' TERM\n'
                     '"$@" &\nchild=$!\nwait "$child"\necho $? > "$HOME/hack-status"\n')
    with open(os.path.join(home, ".xscreensaver"), "w") as settings:
        settings.write("mode: one\nselected: 0\ntimeout: 1:00:00\ncycle: 0:00:00\n"
                       "lock: False\nfade: False\nunfade: False\nsplash: False\n"
                       "dpmsEnabled: False\n"
                       f"programs: GL: {' '.join([recorder, *own_command(context, hack)])} "
                       "--root \\n\n")
    for path in (home, hack, recorder):
        os.chmod(path, os.stat(path).st_mode | stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP |
                 stat.S_IROTH | stat.S_IXOTH)
    owner = {}
    if user:
        for path in (home, hack, recorder, os.path.join(home, ".xscreensaver")):
            os.chown(path, *user)
        owner = dict(user=user[0], group=user[1], extra_groups=[])
    env = {"HOME": home, "DISPLAY": context.env["DISPLAY"], "PATH": "/usr/bin:/bin",
           "WIN32_LAYER_REPORT": "1"}
    # A sanitizer run's settings reach the hack through the daemon, which
    # passes its environment on to the programs it starts. A suppressions
    # file they name is copied next to the hack: the user the daemon runs as
    # may not read the checkout (a clone under /root).
    for name in ("LD_PRELOAD", "LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in context.env:
            env[name] = readable_sanitizer_options(context.env[name], home, user)
    # Address and undefined-behaviour checks stay on; the leak check does not:
    # run by the daemon's user, the hack's leaks at exit (seen on a new
    # machine: a few hundred bytes) come from code already unloaded then, an
    # "unknown module" that no suppression can name. The checks above run the
    # same program with the leak check on.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    log_path = os.path.join(context.work, "xscreensaver.log")
    log = open(log_path, "w")
    daemon = subprocess.Popen(["xscreensaver", "-no-splash", "-verbose"], env=env, cwd=home,
                              stdout=log, stderr=log, **owner)

    def daemon_log():
        with open(log_path) as text:
            return text.read()

    def command(*arguments):
        result = bounded_run(["xscreensaver-command", *arguments], 30, env=env,
                             capture_output=True, text=True, **owner)
        check(result.returncode == 0, f"xscreensaver-command {arguments[0]}: {result.stderr}")

    try:
        wait_for(lambda: bounded_run(["xscreensaver-command", "-time"], 30, env=env,
                                     capture_output=True, **owner).returncode == 0,
                 30, "the daemon")
        command("-activate")
        wait_for(lambda: frames_drawn(daemon_log()) > 0, 60, "the hack's first frame")
        time.sleep(seconds(1.0))
        width, height, _ = picture = shot(context, "xscreensaver.png")
        shows_watch(picture, (0, 0, width, height))
        command("-deactivate")
        wait_for(lambda: os.path.exists(status_file), 30, "the hack to end")
        with open(status_file) as text:
            status = text.read().strip()
        check(status == str(128 + signal.SIGTERM),
              f"the hack ended with status {status}, not by SIGTERM: {daemon_log()[-600:]}")
        check(TORN_DOWN in daemon_log(), f"no teardown of the hack: {daemon_log()[-600:]}")
    finally:
        daemon.terminate()
        try:
            daemon.wait(timeout=seconds(10))
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()
        log.close()
        shutil.rmtree(home, ignore_errors=True)


def check_settings_box_fits_the_screen(context):
    """/c on Linux: the settings box, its long paragraph cut into lines, fits
    the screen it opens on; Return answers it."""
    screen_width, screen_height = screen_size(context)
    with Program(context, command=program_command(context, "/c"), name="settings_linux",
                 wait_for_windows=False) as box:
        wait_for(lambda: windows_named(context, TITLE), 30, "the settings box")
        time.sleep(seconds(0.5))
        window = windows_named(context, TITLE)[0]
        _, _, width, height = window_box(context, window)
        check(width <= screen_width and height <= screen_height,
              f"a {width} x {height} box on a {screen_width} x {screen_height} screen")
        x_client(context, "xdotool", "windowfocus", "--sync", window)
        x_client(context, "xdotool", "key", "Return")
        code = box.wait_exit(30)
        check(code == 0, f"/c: exit code {code}")


# ---------------------------------------------------------------- Windows build under Wine

def saver_path(context):
    """The velquist.scr the Windows build writes beside velquist.exe."""
    return os.path.join(os.path.dirname(os.path.abspath(context.program)), "velquist.scr")


def wine(context, *arguments):
    return ["wine", saver_path(context), *arguments]


def windows_titled(context, title):
    return windows_named(context, title)


def screen_size(context):
    info = x_client(context, "xdpyinfo")
    width, height = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", info).groups()
    return int(width), int(height)




def check_saver_over_screen(context):
    x_client(context, "xdotool", "mousemove", "300", "200")
    with Program(context, command=wine(context, "/s"), name="saver_s",
                 wait_for_windows=False) as saver:
        wait_for(lambda: windows_titled(context, TITLE), 90, "the saver's window")
        time.sleep(seconds(2.0))
        window = windows_titled(context, TITLE)[0]
        width, height = screen_size(context)
        geometry = window_box(context, window)
        check(geometry == (0, 0, width, height),
              f"the saver's window is {geometry}, the screen (0, 0, {width}, {height})")
        shows_watch(shot(context, "saver_s.png"), (0, 0, width, height))

        x_client(context, "xdotool", "mousemove_relative", "1", "0")
        time.sleep(seconds(1.5))
        check(saver.process.poll() is None, "a 1-pixel jitter of the mouse ended the saver")

        with Program(context, command=wine(context, "/s"), name="second",
                     wait_for_windows=False) as second:
            code = second.wait_exit(60)
        check(code == 0, f"a second /s: exit code {code}")
        check(saver.process.poll() is None, "a second /s ended the first")

        x_client(context, "xdotool", "key", "a")
        code = saver.wait_exit(30)
        check(code == 0, f"ended by a key with exit code {code}")


class PreviewHost:
    """tests/e2e/preview_host.c under Wine: the display settings' part. A
    context manager: the host, and the saver it started, end with its block."""

    def __init__(self, context):
        self.client = Program(context, command=["wine", context.options.preview_host,
                                                saver_path(context)],
                              name="preview_host", talk=True, wait_for_windows=False)
        try:
            said = self.client.hear()
            check(said == "ready", f"preview host said {said!r}")
        except BaseException:
            self.client.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.client.stop()
        return False

    def ask(self, line):
        self.client.say(line)
        return self.client.hear().split()

    def children(self):
        """(count, child width, child height, host width, host height)."""
        answer = self.ask("children")
        check(answer and answer[0] == "children", f"preview host answered {answer}")
        return tuple(int(value) for value in answer[1:6])



def preview_picture(context, width, height):
    """The picture of the saver's child window: the X window of exactly that
    size that Wine made for it, away from the screen."""
    tree = x_client(context, "xwininfo", "-root", "-tree")
    found = [line.split()[0] for line in tree.splitlines()
             if line.strip().startswith("0x") and f" {width}x{height}+0+0 " in line + " "
             and "preview host" not in line]
    check(found, f"no {width}x{height} window of the preview")
    data = bounded_run(["import", "-window", found[0], "-depth", "8", "ppm:-"], 30,
                       env=context.env, capture_output=True).stdout
    path = os.path.join(context.work, f"preview_{width}x{height}.png")
    bounded_run(["convert", "ppm:-", path], 30, input=data, check=True)
    return read_ppm(data)


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM with 8-bit channels."""
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    check(match, "import gave no picture")
    width, height = int(match.group(1)), int(match.group(2))
    return width, height, data[match.end():match.end() + width * height * 3]


def check_preview_child_sized_and_drawn_off_screen(context):
    """The preview's child window: one, the host's client area in size and
    following it, the watch drawn in Wine's hidden X window of that size (the
    host's window on the screen shows none of it under Wine)."""
    with PreviewHost(context) as host:
        answer = host.ask("start")
        check(answer == ["started"], f"the host could not start the saver: {answer}")
        wait_for(lambda: host.children()[0] > 0, 90, "the preview's child window")
        time.sleep(seconds(2.0))
        count, child_width, child_height, host_width, host_height = host.children()
        check(count == 1, f"{count} child windows")
        check((child_width, child_height) == (host_width, host_height) == (320, 240),
              f"child {child_width}x{child_height} in a {host_width}x{host_height} client area")
        shows_watch(preview_picture(context, 320, 240), (0, 0, 320, 240))

        check(host.ask("resize 480 360") == ["resized"], "the host did not resize")
        wait_for(lambda: host.children()[1:3] == (480, 360), 10, "the child to follow")
        time.sleep(seconds(1.0))
        shows_watch(preview_picture(context, 480, 360), (0, 0, 480, 360))

        answer = host.ask(f"destroy {round(seconds(60))}")
        check(answer == ["exit", "0"], f"after the host destroyed its window: {answer}")


def check_settings_box(context):
    for arguments in (["/c"], []):
        name = "settings" + "".join(arguments).replace("/", "_")
        with Program(context, command=wine(context, *arguments), name=name,
                     wait_for_windows=False) as box:
            # The box's caption is the saver's name.
            wait_for(lambda: windows_titled(context, TITLE), 90, f"the box of {arguments}")
            time.sleep(seconds(0.5))
            x_client(context, "xdotool", "key", "Return")
            code = box.wait_exit(30)
            check(code == 0, f"{arguments}: exit code {code}")


LINUX_CHECKS = [
    check_foreign_window_drawn_resized_and_signalled,
    check_pane_grown_just_after_the_start,
    check_frame_options,
    check_root_option_and_destroyed_window,
    check_bad_window_id_is_reported,
    check_xscreensaver_daemon_runs_the_hack,
    check_settings_box_fits_the_screen,
]
WINDOWS_CHECKS = [
    check_saver_over_screen,
    check_preview_child_sized_and_drawn_off_screen,
    check_settings_box,
]


def add_options(group):
    group.add_argument("--host-window", help="tests/e2e/host_window: a window of another client")
    group.add_argument("--preview-host", help="tests/e2e/preview_host.exe: the display settings")


def plan(options):
    if options.wine:
        if not options.preview_host:
            raise Refused("suite saver runs the Windows build with --preview-host")
        return WINDOWS_CHECKS
    if not options.host_window:
        raise Refused("suite saver runs the Linux build with --host-window")
    return LINUX_CHECKS


SUITE = Suite(
    name="saver",
    summary="the screen saver: windows of other clients, the xscreensaver daemon, /s, /p, /c",
    checks=LINUX_CHECKS + WINDOWS_CHECKS,
    linux_only=frozenset(LINUX_CHECKS),
    add_options=add_options,
    plan=plan,
    # It starts the daemon, which takes the whole screen, and programs of its own.
    alone=True,
)
