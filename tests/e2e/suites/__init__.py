"""The end-to-end suites, in the order a run of several of them runs them.
Each name is a module of this folder that defines SUITE, a
harness.suite.Suite; a new suite is a new module and one line here."""
import importlib

SUITE_NAMES = [
    "basic",
    "boxes",
    "endings",
    "pacing",
    "hostile",
    "desktops",
    "integration",
    "storm",
    "same_picture",
    "saver",
]


def all_suites():
    return [importlib.import_module(f"{__name__}.{name}").SUITE for name in SUITE_NAMES]
