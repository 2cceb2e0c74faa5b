"""What surrounds the program on the run's display, where users have it: a
window manager, a keyboard layout, a Wayland compositor nested in the X
server. A run starts on the bare server (a Desktop with nothing in it); a
suite's set-up starts what it needs, and the run stops it all before the
server."""
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from harness.slowness import seconds
from harness.xserver import bounded_run, x_client

WINDOW_MANAGERS = ("openbox", "fluxbox")
# setxkbmap's arguments for each layout, and the key names (xdotool's
# keysyms) of the key that sits where US has W and of the keys that are W and
# L to a Windows program: those labelled W and L, or on a layout without
# Latin letters (Hebrew) the keys where US has them.
LAYOUTS = {
    "us": (["us"], "w", "w", "l"),
    "fr": (["fr"], "z", "w", "l"),
    "dvorak": (["us", "-variant", "dvorak"], "comma", "w", "l"),
    "il": (["il"], "apostrophe", "apostrophe", "hebrew_finalkaph"),
}


class Desktop:
    """What has been started around the program."""

    def __init__(self):
        self.window_manager = ""  # the one framing the windows, "" on the bare server
        self.processes = []       # started around the program, stopped in reverse order
        self.wayland = None       # the nested compositor, once started: a Weston


class Weston:
    """A weston nested in the X server: the X window of its output, the
    environment that makes the program its client, its runtime folder."""

    def __init__(self, window, env, runtime):
        self.window = window
        self.env = env
        self.runtime = runtime


def private_home(context, name):
    """An empty home folder for a desktop program, so that it reads and writes
    no configuration of the user who runs the tests."""
    home = os.path.join(context.work, name + "-home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    return home


def start_window_manager(context, name):
    home = private_home(context, name)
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
    log = open(os.path.join(context.work, name + ".log"), "w")
    process = subprocess.Popen(command, env=dict(context.env, HOME=home), stdout=log, stderr=log,
                               start_new_session=True)
    context.desktop.processes.append(process)
    # The window manager is running once the root names its check window (and
    # openbox has run its startup command).
    for _ in range(100):
        if process.poll() is not None:
            log.close()
            with open(os.path.join(context.work, name + ".log")) as output:
                raise SystemExit(f"error: {name} ended with {process.returncode} at start:\n"
                                 f"{output.read().strip()}")
        found = bounded_run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=context.env,
                            capture_output=True, text=True)
        if "window id" in found.stdout and (started is None or os.path.exists(started)):
            context.desktop.window_manager = name
            return
        time.sleep(0.1)
    raise SystemExit(f"error: {name} did not start")


def set_layout(context, name):
    x_client(context, "setxkbmap", *LAYOUTS[name][0])


def start_weston(context):
    """A weston with its X11 back end in a window of the Xvfb (smaller than
    the screen, so that the pointer can enter it): a Wayland compositor with a
    seat that xdotool's input reaches."""
    runtime = tempfile.mkdtemp(prefix="velquist-e2e-")  # XDG_RUNTIME_DIR: private, 0700
    socket = "wayland-e2e"
    log = open(os.path.join(context.work, "weston.log"), "w")
    env = dict(context.env, XDG_RUNTIME_DIR=runtime, HOME=private_home(context, "weston"))
    process = subprocess.Popen(["weston", "--backend=x11-backend.so", f"--socket={socket}",
                                "--width=960", "--height=720", "--no-config", "--idle-time=0"],
                               env=env, stdout=log, stderr=log, start_new_session=True)
    context.desktop.processes.append(process)
    # Recorded now, so that stop_desktop() removes the runtime folder even
    # when weston does not come up.
    context.desktop.wayland = Weston(None, None, runtime)
    deadline = time.time() + seconds(30)
    while time.time() < deadline:
        if process.poll() is not None:
            raise SystemExit(f"error: weston ended with {process.returncode} at start "
                             f"(see {context.work}/weston.log)")
        # The output's X window, named "Weston Compositor - screen0".
        outputs = [line.split()[0]
                   for line in x_client(context, "xwininfo", "-root", "-tree").splitlines()
                   if line.strip().startswith("0x") and ' "Weston Compositor' in line]
        if outputs and os.path.exists(os.path.join(runtime, socket)):
            # Keys go to the output from now on. Weston follows the pointer
            # only once it has entered the output's window: bring it in from
            # outside, or a click may land where weston last saw it.
            x_client(context, "xdotool", "windowfocus", "--sync", outputs[0])
            x_client(context, "xdotool", "mousemove", "1000", "750")
            time.sleep(0.2)
            x_client(context, "xdotool", "mousemove", "480", "360")
            context.desktop.wayland = Weston(
                outputs[0], {"DISPLAY": None, "WAYLAND_DISPLAY": socket,
                             "XDG_RUNTIME_DIR": runtime, "SDL_VIDEODRIVER": "wayland"}, runtime)
            time.sleep(seconds(1.0))  # the shell's panel and background
            return
        time.sleep(0.1)
    raise SystemExit("error: weston did not start")


def stop_desktop(desktop):
    for process in reversed(desktop.processes):
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=seconds(10))
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    desktop.processes = []
    if desktop.wayland:
        shutil.rmtree(desktop.wayland.runtime, ignore_errors=True)
        desktop.wayland = None
