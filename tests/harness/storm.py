"""A bounded storm of random input against the running program: keys under
every modifier, buttons, wheel bursts, drags far outside the window, moves,
resizes from 1x1 up, unmapping and mapping. The program must keep drawing
throughout (the layer's report of frames swapped keeps growing) and end with
exit code 0 on Escape. The seed is printed so a failing storm can be
replayed. The storm suite runs it for a minute; bench/soak.py drives its
gentle form (no unmapping, no sizes beyond the screen, short wheel bursts)
for half an hour."""
import random
import re
import time

from harness import slowness
from harness.program import REPORT, Program, check_torn_down
from harness.runner import Failure, check
from harness.xserver import bounded_run, x_client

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
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "ERROR: UndefinedBehaviorSanitizer")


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


def frames_swapped(log):
    """The last count of frames swapped that the layer reported in a program's
    output, or 0."""
    counts = SWAPPED.findall(log)
    return int(counts[-1]) if counts else 0


def run_storm(context, seed, seconds, gentle=False, batch=25, pause=0.0, on_sample=None,
              sample_every=5.0):
    """Runs the program under a storm of random input for `seconds`, then ends
    it with Escape. Checks that it keeps drawing and ends with exit code 0 and
    no sanitizer report. on_sample(program, elapsed) is called every
    sample_every seconds."""
    print(f"storm: seed {seed}, {seconds:.0f} s{' (gentle)' if gentle else ''}", flush=True)
    with Program(context, REPORT) as program:
        program.wait_window()
        storm = Storm(program.window, seed, gentle)
        started = time.time()
        next_sample = started + sample_every
        last_count = frames_swapped(program.output())
        batches = 0
        while time.time() - started < seconds:
            commands = storm.batch(batch)
            # A command that fails (focus on a window just unmapped, say)
            # ends its batch; the storm goes on with the next.
            bounded_run(["xdotool"] + commands, 60, env=context.env, capture_output=True)
            batches += 1
            if pause:
                time.sleep(pause)
            if program.process.poll() is not None:
                raise Failure(f"the program ended during the storm with "
                              f"{program.process.returncode} (seed {seed}, batch {batches}): "
                              f"{program.output().strip()[-2000:]}")
            if time.time() >= next_sample:
                next_sample += sample_every
                count = frames_swapped(program.output())
                check(count > last_count, f"no frame drawn in {sample_every:.0f} s "
                                          f"(seed {seed}, batch {batches}, {count} frames)")
                last_count = count
                if on_sample:
                    on_sample(program, time.time() - started)
        bounded_run(["xdotool"] + storm.calm(), 60, env=context.env, capture_output=True)
        time.sleep(slowness.seconds(1.0))
        x_client(context, "xdotool", "key", "Escape")
        code = program.wait_exit(timeout=120)
        log = program.output()
        for report in SANITIZER_REPORTS:
            check(report not in log, f"sanitizer report (seed {seed}): {log.strip()[-3000:]}")
        check_torn_down(program, code, f"Escape after the storm (seed {seed})")
        print(f"storm: {batches} batches of {batch} actions, {frames_swapped(log)} "
              "frames drawn", flush=True)
