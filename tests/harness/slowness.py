"""How slow this machine is now, as one factor, and the deadlines made from it.

Every deadline of the end-to-end checks is written as the seconds it needs
on an unloaded machine of today's kind and stretched by factor(): a loaded,
small or emulated machine gets the time it needs, and a failure still comes
in bounded time. The factor is measured once a run, as the run starts: a
fixed piece of Python work and a few starts of a small program, each timed
against what it takes on an unloaded machine, the slower of the two ratios
counting (never below 1). VELQUIST_SLOWDOWN multiplies it further, for what
a short measurement does not see (an emulator's slow system calls, say:
the arm64 run under qemu sets it).

A deadline that expires says what it waited for and how long: wait_for()."""
import os
import statistics
import subprocess
import time

from harness.runner import Failure

# What the two measurements take on an unloaded machine of today's kind
# (15 cores, x86-64), in seconds, rounded up.
WORK_SECONDS = 0.016
START_SECONDS = 0.0012
LARGEST = 20.0  # beyond this the machine is not fit for the checks at all

_measured = []  # the factor, once measured


def _python_work():
    started = time.perf_counter()
    total = 0
    for number in range(300000):
        total += number * number % 7
    return time.perf_counter() - started


def _program_start():
    started = time.perf_counter()
    subprocess.run(["true"], check=False)
    return time.perf_counter() - started


def measure():
    """Measures the machine's slowness now; returns the factor (with
    VELQUIST_SLOWDOWN applied)."""
    work = statistics.median(_python_work() for _ in range(5))
    start = statistics.median(_program_start() for _ in range(9))
    measured = max(1.0, min(LARGEST, max(work / WORK_SECONDS, start / START_SECONDS)))
    asked = os.environ.get("VELQUIST_SLOWDOWN", "")
    try:
        extra = float(asked) if asked else 1.0
    except ValueError:
        raise SystemExit(f"error: VELQUIST_SLOWDOWN is not a number: {asked!r}")
    if extra <= 0:
        raise SystemExit(f"error: VELQUIST_SLOWDOWN must be above 0: {asked!r}")
    _measured[:] = [measured * extra]
    return _measured[0]


def factor():
    """The run's factor, measured on first use."""
    return _measured[0] if _measured else measure()


def seconds(unloaded):
    """A deadline: what takes `unloaded` seconds at most on an unloaded
    machine, stretched by the factor."""
    return unloaded * factor()


def wait_for(condition, unloaded, what, interval=0.1):
    """Calls condition() until it returns something true, and returns that;
    raises Failure naming `what` when seconds(unloaded) pass first."""
    limit = seconds(unloaded)
    deadline = time.monotonic() + limit
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"waited {limit:.0f} s for {what}")
        time.sleep(interval)
