"""The one PASS/FAIL runner of the scripted checks: the end-to-end suites and
the checks of what ships (tests/package/).

A check is a procedure of one argument, the run's context (whatever object
the script passes); it passes by returning and fails by raising Failure,
usually through check(). Any other exception is a fault of the check itself
and ends the script with its traceback.
"""
import contextlib
import time


class Failure(Exception):
    """A check found the program, or what ships, not as it should be."""


def check(condition, message):
    """Fails the running check with message unless condition holds."""
    if not condition:
        raise Failure(message)


def run_checks(checks, context, only="", around=None):
    """Runs each check(context) in order, those whose name contains `only`
    when it is given, each inside around(context, check) when that context
    manager is given (the end-to-end command's folder of each check).
    Prints one line per check and a closing 'N passed, N failed' line;
    returns the exit code, 1 when a check failed."""
    passed = failed = 0
    for test in checks:
        if only and only not in test.__name__:
            continue
        started = time.time()
        try:
            with around(context, test) if around else contextlib.nullcontext():
                test(context)
            passed += 1
            print(f"PASS {test.__name__} ({time.time() - started:.1f} s)", flush=True)
        except Failure as failure:
            failed += 1
            print(f"FAIL {test.__name__}: {failure}", flush=True)
    print(f"{passed} passed, {failed} failed", flush=True)
    return 1 if failed else 0
