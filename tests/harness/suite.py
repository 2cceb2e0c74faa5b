"""What an end-to-end suite declares: its checks and what a run of them needs.
tests/e2e/e2e_test.py reads these to start the run and to refuse options
that do not go together."""
import dataclasses
from typing import Callable, List, Optional


class Refused(Exception):
    """A combination of options the suite does not run; the message says why."""


@dataclasses.dataclass
class Suite:
    name: str
    summary: str
    # Every check of the suite, in the order they run: check(context)
    # procedures whose names begin with check_ and say what they find.
    checks: List[Callable]
    # Checks that run only on the Linux build (our own layer's fault and
    # report hooks, libfaketime's reach into the clock): a run of the
    # Windows build under Wine leaves them out, and refuses a suite of
    # nothing else.
    linux_only: frozenset = frozenset()
    # add_options(group) adds the suite's own command-line options; the
    # command refuses them in a run without the suite.
    add_options: Optional[Callable] = None
    # plan(options) -> the checks to run for these options (all of them when
    # None); raises Refused for options it does not run.
    plan: Optional[Callable] = None
    # server_options(options) -> further Xvfb options the suite needs.
    server_options: Optional[Callable] = None
    # set_up(context) starts what surrounds the program (context.desktop)
    # before the first check; the run stops it all before the server.
    set_up: Optional[Callable] = None
    # The suite changes the display around the program, or runs programs of
    # its own choosing: a run of it holds no other suite.
    alone: bool = False
    # The suite runs the Windows build under Wine itself, whatever --wine says.
    starts_wine: bool = False
