"""The program under test and the run's context.

The context says which program the run tests (the Linux binary, or the
Windows .exe under Wine), where its scratch files go and the environment of
everything it starts. A Program is one start of it: wait for its window,
press keys, click and drag in client coordinates, wait for its exit code,
stop it. A start is a context manager: the program is stopped when the
`with` block ends, however it ends.

Each check of a run has a folder of its own in the run's work folder, named
after the check (check_folder()): its programs' logs, its screenshots and
whatever else it writes go there, and a failing check's folder is kept
with a last screenshot of the display.

Every deadline here is the time an unloaded machine needs, stretched by the
run's slowness factor (harness/slowness.py)."""
import contextlib
import dataclasses
import os
import shutil
import signal
import subprocess
import time

from harness import slowness
from harness.desktop import Desktop
from harness.runner import Failure, check
from harness.xserver import bounded_run, window_box, x_client

TITLE = "Velquist by Orvella"
SETTLE = 1.0  # seconds for input to reach the program and show in a frame
# The layer's report (WIN32_LAYER_REPORT): frames swapped now and then, and
# at exit what was left alive.
REPORT = {"WIN32_LAYER_REPORT": "1"}
TORN_DOWN = "at exit 0 windows and 0 rendering contexts left"


@dataclasses.dataclass
class Context:
    """What every check of a run is given."""
    program: str                # the program under test
    wine: bool                  # the program is the Windows build, run under Wine
    work: str                   # the run's scratch folder: logs, screenshots, the Wine prefix
    env: dict                   # the environment of every X client and program of the run
    close_tool: str = ""        # a program that sends WM_DELETE_WINDOW to a window id
    emulator: list = dataclasses.field(default_factory=list)  # runs the build's own programs
    options: object = None      # the command's options, each suite's own among them
    desktop: Desktop = dataclasses.field(default_factory=Desktop)
    check: str = "program"      # the running check's name: its starts' logs are named after it
    logs: set = dataclasses.field(default_factory=set)  # the log names the check has used


FAILED_MARK = "FAILED"  # in a check's folder: why it failed


@contextlib.contextmanager
def check_folder(context, test):
    """Runs a check with context.work its own folder, <work>/<check name>.
    The folder of an earlier run of the same command is removed first,
    unless that run failed there: the first failure's folder is kept as
    <check name>.first-failure. When the check fails, the folder gets a
    screenshot of the display (failure.png) and the reason (FAILED), and
    the failure's message says where it is."""
    run_work, run_check = context.work, context.check
    folder = os.path.join(run_work, test.__name__)
    if os.path.exists(os.path.join(folder, FAILED_MARK)):
        kept = folder + ".first-failure"
        if not os.path.exists(kept):
            os.rename(folder, kept)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    context.work, context.check, context.logs = folder, test.__name__, set()
    try:
        yield
    except Failure as failure:
        try:
            with open(os.path.join(folder, "failure.png"), "wb") as shot:
                subprocess.run(["import", "-window", "root", "png:-"], env=context.env,
                               stdout=shot, stderr=subprocess.DEVNULL,
                               timeout=slowness.seconds(30))
        except (OSError, subprocess.TimeoutExpired):
            pass  # the display may be what failed
        with open(os.path.join(folder, FAILED_MARK), "w") as mark:
            mark.write(f"{failure}\n")
        raise Failure(f"{failure} [logs and screenshots: {folder}]") from None
    finally:
        context.work, context.check = run_work, run_check


def log_name(context, name=None):
    """A new log's name in the check's folder: the check's name, with the
    start's own name when it has one, and a number when it repeats."""
    base = context.check if name is None else f"{context.check}.{name}"
    chosen, number = base, 1
    while chosen in context.logs:
        number += 1
        chosen = f"{base}-{number}"
    context.logs.add(chosen)
    return chosen + ".log"


def own_command(context, program, *arguments):
    """The command that runs one of the build's own programs (the program
    under test, the close-request tool, the host window): through the run's
    emulator when the build is for another machine."""
    return [*context.emulator, program, *arguments]


def program_command(context, *arguments):
    if context.wine:
        return ["wine", context.program, *arguments]
    return own_command(context, context.program, *arguments)


# ELF machine numbers of the architectures the program is built for, and the
# folder of each one's libraries.
MULTIARCH = {0x3E: "x86_64-linux-gnu", 0xB7: "aarch64-linux-gnu"}


def faketime_library(program):
    """The path of the libfaketime (Debian's faketime package) built for the
    architecture of `program`: with a second architecture's libfaketime
    installed beside it, the dynamic loader would skip a library of the wrong
    kind without a word, and the program would keep the real time."""
    with open(program, "rb") as binary:
        header = binary.read(20)
    machine = int.from_bytes(header[18:20], "little") if header[:4] == b"\x7fELF" else None
    if machine not in MULTIARCH:
        raise SystemExit(f"error: {program} is not an ELF program of a known architecture")
    path = f"/usr/lib/{MULTIARCH[machine]}/faketime/libfaketime.so.1"
    if not os.path.exists(path):
        raise SystemExit(f"error: {path} not found (Debian package libfaketime of that "
                         "architecture)")
    return path


class Program:
    """One start of the program under test (or of `command`), its output in
    a log of the check's folder named after the check (and `name`, when
    given: log_name()). Used as a context manager, it is stopped when the
    `with` block ends.

    How a session starts it can be chosen too: extra_env sets variables
    (None removes one); preload_time starts the local clock at that time;
    closed lists standard descriptors closed at its start; stderr is "log"
    (the log file), "apart" (a log of its own, read by errors()), "broken"
    (a pipe whose reading end is closed) or None (closed too); ignored
    lists signals ignored from the start, as nohup and a script's
    background job leave them; talk=True gives it pipes for a
    line protocol on standard input and output instead (say(), hear()),
    for the helper programs the checks drive; wait_for_windows=False lets the
    end of the `with` block skip waiting for the windows to go (a run on a
    server of its own, which goes with it)."""

    def __init__(self, context, extra_env=None, preload_time=None, command=None, name=None,
                 closed=(), stderr="log", ignored=(), cwd=None, talk=False,
                 wait_for_windows=True):
        self.context = context
        env = dict(context.env)
        for key, value in (extra_env or {}).items():  # None removes the variable
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        if preload_time:  # the local clock starts at that time and runs on
            # libfaketime preloaded directly, without the faketime wrapper. It
            # keeps a semaphore and shared memory in /dev/shm, removed at exit:
            # stop() ends such a program with SIGTERM (a close request), as a
            # killed one would leave them for a later run of the same process
            # id to collide with.
            env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD"),
                                                       faketime_library(context.program)]))
            env["FAKETIME"] = "@" + preload_time
            env["DONT_FAKE_MONOTONIC"] = "1"
        # Output goes to a file: a pipe nobody reads could fill and stall it.
        self.log_path = os.path.join(context.work, log_name(context, name))
        self.log = open(self.log_path, "w")
        broken = None
        if stderr == "broken":
            reading, broken = os.pipe()
            os.close(reading)
        self.errors_path = None
        if stderr == "apart":
            self.errors_path = self.log_path[:-len(".log")] + ".stderr.log"
            self.errors_log = open(self.errors_path, "w")
        error_output = {"log": self.log, "broken": broken, None: subprocess.DEVNULL,
                        "apart": self.errors_path and self.errors_log}[stderr]
        closed = tuple(closed) + ((2,) if stderr is None else ())

        def prepare():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
            for descriptor in closed:
                os.close(descriptor)

        # A session of its own, so that stop() also reaches the program when a
        # wrapper (wine) started it as a child.
        self.process = subprocess.Popen(command or program_command(context), env=env, cwd=cwd,
                                        stdin=subprocess.PIPE if talk else subprocess.DEVNULL,
                                        stdout=subprocess.PIPE if talk else self.log,
                                        text=talk or None, bufsize=1 if talk else -1,
                                        stderr=error_output,
                                        preexec_fn=prepare if closed or ignored else None,
                                        start_new_session=True)
        if broken is not None:
            os.close(broken)
        self.window = None
        self.ends_on_request = bool(preload_time)
        self.stopped = False
        self.wait_for_windows = wait_for_windows

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop(self.wait_for_windows)
        return False

    def output(self):
        """What the program has written to standard output and error so far."""
        with open(self.log_path) as log:
            return log.read()

    def say(self, line):
        """Writes a line to the standard input of a start with talk=True."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def hear(self):
        """The next line a start with talk=True writes, without its end."""
        return self.process.stdout.readline().strip()

    def errors(self):
        """What the program has written to standard error so far, when it
        goes to a log of its own (stderr="apart")."""
        with open(self.errors_path) as log:
            return log.read()

    def wait_window(self, timeout=60):
        """Waits for the program's window to show (timeout: seconds on an
        unloaded machine); returns its id."""
        limit = slowness.seconds(timeout)
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"program ended early with {self.process.returncode}: "
                              f"{self.output().strip()}")
            found = bounded_run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                                env=self.context.env, capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.split():
                # stop() waits for the previous program's windows to go, so
                # the one found here is this program's. Let the first frames
                # reach the screen, and make sure the window is still there.
                window = found.stdout.split()[0]
                time.sleep(slowness.seconds(1.0))
                if bounded_run(["xwininfo", "-id", window], env=self.context.env,
                               capture_output=True).returncode == 0:
                    self.window = window
                    return self.window
            time.sleep(0.2)
        raise Failure(f"waited {limit:.0f} s for the window \"{TITLE}\" to show: "
                      f"{self.output().strip()[-500:]}")

    def geometry(self):
        """Absolute position and size of the drawable client area."""
        return window_box(self.context, self.window)

    def client_box(self, inset=0):
        left, top, width, height = self.geometry()
        return (left + inset, top + inset, left + width - inset, top + height - inset)

    def xdotool(self, *args):
        return x_client(self.context, "xdotool", *args)

    def focus(self):
        # A window manager is asked to activate the window, as a user's click
        # would; on the bare server the focus is set directly.
        self.xdotool("windowactivate" if self.context.desktop.window_manager else "windowfocus",
                     "--sync", self.window)

    def key(self, name):
        self.focus()
        self.xdotool("key", "--delay", "60", name)
        time.sleep(slowness.seconds(SETTLE))

    def click(self, cx, cy, button=1):
        """Presses and releases a button at client coordinates."""
        self.xdotool("mousemove", "--window", self.window, str(cx), str(cy))
        self.xdotool("click", str(button))
        time.sleep(slowness.seconds(SETTLE))

    def drag(self, start, end, button=1, steps=10):
        self.xdotool("mousemove", "--window", self.window, str(start[0]), str(start[1]))
        self.xdotool("mousedown", str(button))
        for step in range(1, steps + 1):
            px = start[0] + (end[0] - start[0]) * step // steps
            py = start[1] + (end[1] - start[1]) * step // steps
            self.xdotool("mousemove", "--window", self.window, str(px), str(py))
            time.sleep(0.03)
        self.xdotool("mouseup", str(button))
        time.sleep(slowness.seconds(SETTLE))

    def wait_exit(self, timeout=60):
        """Waits for the program to end (timeout: seconds on an unloaded
        machine); returns its exit code."""
        limit = slowness.seconds(timeout)
        try:
            return self.process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise Failure(f"waited {limit:.0f} s for the program to end: "
                          f"{self.output().strip()[-500:]}")

    def stop(self, wait_for_windows=True):
        """Ends whatever is left of the program and its children; then, unless
        told not to, waits until its windows have gone from the display.
        A second call does nothing."""
        if self.stopped:
            return
        self.stopped = True
        if self.ends_on_request and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=slowness.seconds(10))
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.log.close()
        if self.errors_path:
            self.errors_log.close()
        if not wait_for_windows:
            return
        # The X server removes a killed client's windows a moment later; make
        # sure they are gone before the next program's window is looked for.
        deadline = time.monotonic() + slowness.seconds(30)
        while time.monotonic() < deadline:
            found = bounded_run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                                env=self.context.env, capture_output=True, text=True)
            if not found.stdout.split():
                break
            time.sleep(0.1)


def start_still_program(context):
    """The program with its window found, focused and the sway ended (a
    context manager, as Program is)."""
    program = Program(context)
    try:
        program.wait_window()
        left, top, width, height = program.geometry()
        program.click(width - 10, height - 10)  # a press and release ends the sway
        program.focus()
        time.sleep(slowness.seconds(0.5))
    except BaseException:
        program.stop()
        raise
    return program


def check_torn_down(program, code, what):
    """Fails unless the program ended with 0 after its teardown (the layer's
    report says nothing was left alive); returns its output."""
    log = program.output()
    check(code == 0, f"{what}: exit code {code}: {log.strip()[-500:]}")
    check(TORN_DOWN in log, f"{what}: no teardown: {log.strip()[-500:]}")
    return log
