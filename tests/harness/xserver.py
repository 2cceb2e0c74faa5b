"""The X side of a run: a virtual display of the run's own, the X clients that
look at it (xdotool, xwininfo, xprop) and what they tell about windows."""
import os
import signal
import socket
import subprocess
import time

from harness import slowness
from harness.runner import Failure

START_XVFB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                          "start_xvfb.sh")


class Server:
    """An Xvfb started by scripts/start_xvfb.sh: its display name and process id.
    The server is not a child of this process; stop_server() ends it."""

    def __init__(self, number, pid):
        self.display = f":{number}"
        self.pid = pid

    def running(self):
        """Whether the server is still there: its process id names an Xvfb
        that is not a zombie (ended, and not yet reaped by its new parent)."""
        if self.pid is None:
            return False
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                text = stat.read()
        except OSError:
            return False
        name, _, rest = text.partition("(")[2].rpartition(")")
        return name == "Xvfb" and rest.split()[:1] != ["Z"]


def start_xvfb(*options, screen="1024x768x24"):
    """Starts an Xvfb of this run's own with one screen of the given size and
    the given further options; returns its Server."""
    wait = slowness.seconds(30)
    result = subprocess.run([START_XVFB, "-screen", "0", screen, *options], capture_output=True,
                            text=True, timeout=wait + 30,
                            env=dict(os.environ, XVFB_WAIT=str(int(wait + 0.5))))
    if result.returncode != 0:
        raise SystemExit(f"error: could not start Xvfb: {result.stderr.strip()}")
    number, pid = result.stdout.split()
    return Server(number, int(pid))


def stop_server(server, signal_number=signal.SIGTERM, timeout=10):
    """Ends the server (SIGTERM lets Xvfb remove its socket; SIGKILL is what a
    crash looks like to its clients) and waits until it is gone."""
    if not server.running():
        server.pid = None
        return
    os.kill(server.pid, signal_number)
    deadline = time.monotonic() + slowness.seconds(timeout)
    while server.running() and time.monotonic() < deadline:
        time.sleep(0.05)
    if server.running():
        os.kill(server.pid, signal.SIGKILL)
        while server.running():
            time.sleep(0.05)
    server.pid = None  # never signal a process id the system may give out again


def unreachable_display():
    """The name of a display no X server of this machine answers on: no
    socket or lock file for its number, and nothing listening on its
    abstract socket (which a server of another file system, a container's,
    may hold with no files here)."""
    for number in range(990, 1100):
        if (os.path.exists(f"/tmp/.X11-unix/X{number}")
                or os.path.exists(f"/tmp/.X{number}-lock")):
            continue
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            return f":{number}"
        finally:
            probe.close()
    raise SystemExit("error: every display number from 990 to 1099 is held")


def bounded_run(args, timeout=20, **options):
    """Runs a command to its end (an X client, an image tool) with
    subprocess.run's options and returns what subprocess.run returns. An X
    client blocks for as long as the server holds it (a grab, a server
    that stopped answering): past timeout, the seconds the command may take
    on an unloaded machine, it is killed and the check fails, naming it."""
    limit = slowness.seconds(timeout)
    try:
        return subprocess.run(list(args), timeout=limit, **options)
    except subprocess.TimeoutExpired:
        raise Failure(f"waited {limit:.0f} s for {' '.join(args)} to end") from None


def x_client(context, *args, timeout=20):
    """Runs an X client on the run's display; returns its standard output.
    timeout: the seconds it may take on an unloaded machine."""
    result = bounded_run(args, timeout, env=context.env, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def windows_named(context, name):
    """Ids of the windows whose title is exactly name (message boxes among them).
    xwininfo fails when a window goes while it walks the tree (BadWindow):
    the walk is tried again, a few times."""
    for attempt in range(5):
        try:
            tree = x_client(context, "xwininfo", "-root", "-tree")
            break
        except Failure:
            if attempt == 4:
                raise
            time.sleep(0.2)
    return [line.split()[0] for line in tree.splitlines()
            if line.strip().startswith("0x") and f' "{name}":' in line]


def window_box(context, window):
    """Absolute position and size (left, top, width, height) of a window."""
    info = x_client(context, "xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
            values["Width"], values["Height"])


def frame_of(context, window):
    """The window manager's frame around a client window: its top-level ancestor."""
    while True:
        tree = x_client(context, "xwininfo", "-id", window, "-tree")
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
