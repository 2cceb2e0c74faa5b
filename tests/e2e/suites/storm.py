"""A storm of random input against the Linux build (see harness/storm.py):
it keeps drawing and ends on Escape with exit code 0. --seed picks the
storm, so that a failing one can be replayed; --seconds how long it lasts."""
from harness.storm import run_storm
from harness.suite import Suite


def input_storm(context):
    run_storm(context, context.options.seed, context.options.seconds)


def add_options(group):
    group.add_argument("--seed", type=int, default=11, help="the storm's random seed")
    group.add_argument("--seconds", type=float, default=60.0, help="how long the storm lasts")


SUITE = Suite(
    name="storm",
    summary="random input under every modifier, drags, resizes and unmapping; then Escape",
    checks=[input_storm],
    # The frames it counts come from our own Win32 layer's report.
    linux_only=frozenset({input_storm}),
    add_options=add_options,
)
