#!/usr/bin/env python3
"""Runs every shell block of the README and of the pages in docs/ as written,
on a new copy of the project, the way a reader would type them.

The copy holds the files git tracks (and new files git does not ignore), as a
new clone does, with no build folder. The files are taken in order, README.md
first, then docs/ by name; each file's ```sh blocks run in order, each from
the project's root, and what a block exports stays for the file's later
blocks, as in the reader's shell. Every command of a block must end with exit
status 0, and afterwards a program started outside the project must print
nothing (a relative LD_PRELOAD left behind, say, makes every one complain).

Around the blocks: an X server of the run's own (DISPLAY), an empty home
folder (so `~/.local` is a scratch folder), a `sudo` that runs the command as
it is (everything goes to that home, which needs no root), and a new Wine
prefix that does not offer to download Mono and Gecko.

A block that cannot run as it is in a test (it runs for an hour, it waits for
a person, it is the test command itself) says so in HTML comments on the
lines just above its fence, which the runner reads and a rendered page hides:

  <!-- test: replace `-max_total_time=3600` with `-max_total_time=5` -->
      runs the block with that text replaced: its short form
  <!-- test: press Escape in "Velquist by Orvella" after 3 s -->
      each window of that title gets the key 3 s after it shows (and every
      3 s while it stays)
  <!-- test: end velquist after 3 s -->
      each process of the block named velquist gets SIGTERM 3 s after it starts
  <!-- test: on wayland -->
      the block runs with WAYLAND_DISPLAY naming a weston of the run's own

Prints one line per block and a closing 'N passed, N failed' line; exits
non-zero when a block fails.

Usage: run_shell_blocks.py --source DIR --work DIR [--only TEXT]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.xserver import start_xvfb, stop_server  # noqa: E402

BLOCK_TIMEOUT = 1200  # seconds a block may take, its builds included
FENCE = re.compile(r"^(\s*)```(\w*)\s*$")
MARKER = re.compile(r"^\s*<!--\s*test:\s*(.*?)\s*-->\s*$")
REPLACE = re.compile(r"^replace `(.+)` with `(.*)`$")
PRESS = re.compile(r'^press (\S+) in "(.+)" after (\d+(?:\.\d+)?) s$')
END = re.compile(r"^end (\S+) after (\d+(?:\.\d+)?) s$")


class Block:
    def __init__(self, path, line, text, markers):
        self.path = path      # the markdown file, relative to the project
        self.line = line      # line of its opening fence
        self.text = text
        self.replacements = []
        self.presses = []     # (key, window title, seconds)
        self.ends = []        # (process name, seconds)
        self.wayland = False
        for marker in markers:
            if match := REPLACE.match(marker):
                self.replacements.append(match.groups())
            elif match := PRESS.match(marker):
                self.presses.append((match[1], match[2], float(match[3])))
            elif match := END.match(marker):
                self.ends.append((match[1], float(match[2])))
            elif marker == "on wayland":
                self.wayland = True
            else:
                raise SystemExit(f"error: {self.where()}: unknown test marker: {marker}")

    def where(self):
        return f"{self.path}:{self.line}"

    def short_form(self):
        text = self.text
        for old, new in self.replacements:
            if old not in text:
                raise SystemExit(f"error: {self.where()}: the block has no `{old}` to replace")
            text = text.replace(old, new)
        return text


def read_blocks(source, path):
    """The ```sh blocks of a markdown file, with the markers above each."""
    blocks = []
    markers = []
    lines = open(os.path.join(source, path), encoding="utf-8").read().splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        fence = FENCE.match(line)
        if fence:
            start = index
            indent = len(fence[1])  # a block in a list item is indented with it
            index += 1
            body = []
            while index < len(lines) and not lines[index].strip().startswith("```"):
                body.append(lines[index][indent:] if not lines[index][:indent].strip()
                            else lines[index])
                index += 1
            if fence[2] in ("sh", "bash", "shell"):
                blocks.append(Block(path, start + 1, "\n".join(body) + "\n", markers))
            elif markers:
                raise SystemExit(f"error: {path}:{start + 1}: test markers above a block "
                                 f"that is not a shell block")
            markers = []
        elif match := MARKER.match(line):
            markers.append(match[1])
        elif line.strip() and markers:
            raise SystemExit(f"error: {path}:{index + 1}: test markers not just above a block")
        index += 1
    return blocks


def markdown_files(source):
    """README.md, then the pages of docs/ by name, where they exist."""
    files = ["README.md"] if os.path.exists(os.path.join(source, "README.md")) else []
    docs = os.path.join(source, "docs")
    for folder, _, names in sorted(os.walk(docs)):
        for name in sorted(names):
            if name.endswith(".md"):
                files.append(os.path.relpath(os.path.join(folder, name), source))
    return files


def copy_project(source, copy):
    """The files a new clone has, copied from the working tree."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True, check=True).stdout
    shutil.rmtree(copy, ignore_errors=True)
    for name in filter(None, listed.decode().split("\0")):
        origin = os.path.join(source, name)
        if not os.path.lexists(origin):
            continue  # deleted in the working tree, not yet in the index
        target = os.path.join(copy, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(origin, target, follow_symlinks=False)


def complete_commands(text):
    """The block's text cut into complete commands (what bash -n accepts),
    each a list of lines: a reader's shell runs each as it is typed."""
    commands = []
    pending = []
    for line in text.splitlines():
        pending.append(line)
        if line.endswith("\\"):
            continue
        candidate = "\n".join(pending) + "\n"
        if subprocess.run(["bash", "-n"], input=candidate, text=True,
                          capture_output=True).returncode == 0:
            commands.append(pending)
            pending = []
    if pending:
        raise SystemExit(f"error: unfinished command at the end of a block: {pending}")
    return commands


def block_script(block, root, state, probe_folder, probe_output):
    """The script that runs a block: the state of the file's earlier blocks,
    each command followed by a check of its exit status, then the state for
    the next block and the probe from outside the project."""
    lines = [f"source {shlex_quote(state)} 2>/dev/null", f"cd {shlex_quote(root)}"]
    for command in complete_commands(block.short_form()):
        lines += command
        first = command[0].strip().replace("'", "'\\''")[:120]
        lines.append("__status=$?; if [ $__status -ne 0 ]; then "
                     f"echo 'shell block: exit status '$__status' from: {first}' >&2; "
                     "exit $__status; fi")
    lines.append(f"export -p > {shlex_quote(state)}")
    lines.append(f"(cd {shlex_quote(probe_folder)} && /bin/true && python3 -c pass) "
                 f"2> {shlex_quote(probe_output)}")
    return "\n".join(lines) + "\n"


def shlex_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def session_processes(session):
    """(pid, name) of every process in a session."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        if int(fields[3]) == session:
            found.append((int(entry), name))
    return found


def windows_titled(env, title):
    """Ids of the windows whose title is exactly title (xdotool's search
    misses the message boxes SDL draws itself)."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True).stdout
    return [line.split()[0] for line in tree.splitlines()
            if line.strip().startswith("0x") and f' "{title}":' in line]


def run_block(block, root, env, work, number):
    """Runs one block; returns None when it passed, else what went wrong."""
    state = os.path.join(work, f"state-{block.path.replace('/', '_')}.sh")
    probe_folder = os.path.join(work, "elsewhere")
    os.makedirs(probe_folder, exist_ok=True)
    probe_output = os.path.join(work, f"probe-{number}.txt")
    script_path = os.path.join(work, f"block-{number}.sh")
    with open(script_path, "w") as script:
        script.write(block_script(block, root, state, probe_folder, probe_output))
    log_path = os.path.join(work, f"block-{number}.log")
    block_env = dict(env)
    if block.wayland:
        # Only for the block: a weston on the X server grabs the keyboard
        # from the windows of later blocks.
        start_weston(env, work)
        block_env.update(WAYLAND["env"])
    try:
        return watch_block(block, block_env, env, script_path, log_path, probe_output)
    finally:
        if block.wayland:
            stop_weston()


def watch_block(block, block_env, env, script_path, log_path, probe_output):
    """Runs a block's script and does what its markers say while it runs."""
    with open(log_path, "w") as log:
        shell = subprocess.Popen(["bash", script_path], env=block_env, stdout=log,
                                 stderr=subprocess.STDOUT, start_new_session=True,
                                 stdin=subprocess.DEVNULL)
    started = time.time()
    seen_windows = {}    # (title, window id) -> when it was first seen
    pressed = {}         # (title, window id) -> when it was last given its key
    answered_titles = set()
    seen_processes = {}  # pid -> when it was first seen
    ended = set()
    while shell.poll() is None:
        now = time.time()
        if now - started > BLOCK_TIMEOUT:
            os.killpg(shell.pid, signal.SIGKILL)
            shell.wait()
            return f"still running after {BLOCK_TIMEOUT} s (see {log_path})"
        for key, title, delay in block.presses:
            # A window gets its key `delay` after it shows, and again as long
            # as it stays: the server may give a window's id to the next
            # client's window (the next message box's) at once.
            for window in windows_titled(env, title):
                seen = (title, window)
                due = pressed.get(seen, seen_windows.setdefault(seen, now)) + delay
                if now >= due:
                    pressed[seen] = now
                    answered_titles.add(title)
                    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key],
                                   env=env, capture_output=True, timeout=30)
        for name, delay in block.ends:
            for pid, process_name in session_processes(shell.pid):
                if process_name != name[:15]:
                    continue
                seen_processes.setdefault(pid, now)
                if pid not in ended and now - seen_processes[pid] >= delay:
                    ended.add(pid)
                    try:
                        os.kill(pid, signal.SIGTERM)
                    except ProcessLookupError:
                        pass
        time.sleep(0.2)
    try:  # nothing the block started outlives it
        os.killpg(shell.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    with open(log_path, errors="replace") as log:
        output = log.read()
    if shell.returncode != 0:
        return f"exit status {shell.returncode}:\n{output.strip()[-3000:]}"
    for key, title, _ in block.presses:
        if title not in answered_titles:
            return f"no window \"{title}\" appeared for {key}:\n{output.strip()[-3000:]}"
    for name, _ in block.ends:
        if not ended:  # one name a block, in practice
            return f"no process {name} to end:\n{output.strip()[-3000:]}"
    with open(probe_output, errors="replace") as probe:
        complaint = probe.read().strip()
    if complaint:
        return f"afterwards a program started outside the project says: {complaint}"
    return None


WAYLAND = {}  # the weston of a block: its process, runtime folder and client environment


def start_weston(env, work):
    """A weston whose X11 back end opens its output on the run's X server."""
    runtime = tempfile.mkdtemp(prefix="velquist-blocks-")
    socket = f"velquist-blocks-{os.getpid()}"
    log = open(os.path.join(work, "weston.log"), "w")
    process = subprocess.Popen(["weston", "--backend=x11-backend.so", f"--socket={socket}",
                                "--width=960", "--height=720", "--no-config", "--idle-time=0"],
                               env=dict(env, XDG_RUNTIME_DIR=runtime), stdout=log, stderr=log,
                               start_new_session=True)
    deadline = time.time() + 30
    while not os.path.exists(os.path.join(runtime, socket)):
        if process.poll() is not None or time.time() > deadline:
            raise SystemExit(f"error: weston did not start (see {work}/weston.log)")
        time.sleep(0.1)
    WAYLAND.update(process=process, runtime=runtime,
                   env={"WAYLAND_DISPLAY": socket, "XDG_RUNTIME_DIR": runtime})


def stop_weston():
    if WAYLAND:
        os.killpg(WAYLAND["process"].pid, signal.SIGTERM)
        WAYLAND["process"].wait()
        shutil.rmtree(WAYLAND["runtime"], ignore_errors=True)
        WAYLAND.clear()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", default="", help="run only the blocks of files whose name "
                                                    "holds this text")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    files = [path for path in markdown_files(source) if args.only in path]
    blocks = [block for path in files for block in read_blocks(source, path)]
    for block in blocks:
        block.short_form()  # every marker fits its block before anything runs
    root = os.path.join(work, "velquist")
    copy_project(source, root)

    home = os.path.join(work, "home")
    shims = os.path.join(work, "shims")
    os.makedirs(home)
    os.makedirs(shims)
    with open(os.path.join(shims, "sudo"), "w") as sudo:
        sudo.write('#!/bin/sh\n# Everything goes to the scratch home: no root needed.\n'
                   'exec "$@"\n')
    os.chmod(os.path.join(shims, "sudo"), 0o755)
    server = start_xvfb()
    display = server.display
    env = {name: value for name, value in os.environ.items()
           if name not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LD_PRELOAD", "WINEPREFIX",
                           "MAKEFLAGS", "CMAKE_BUILD_PARALLEL_LEVEL")}
    env.update(DISPLAY=display, HOME=home, PATH=shims + os.pathsep + env.get("PATH", ""),
               WINEDLLOVERRIDES="mscoree,mshtml=", WINEDEBUG="-all")
    passed = failed = 0
    try:
        for number, block in enumerate(blocks, 1):
            started = time.time()
            problem = run_block(block, root, env, work, number)
            if problem is None:
                passed += 1
                print(f"PASS {block.where()} ({time.time() - started:.1f} s)", flush=True)
            else:
                failed += 1
                print(f"FAIL {block.where()}: {problem}", flush=True)
    finally:
        stop_weston()
        stop_server(server)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
