#!/usr/bin/env python3
"""Soak run of the watch: half an hour of gentle random input on its own
virtual display, the program's resident memory sampled every 10 s, and the
slope of a straight line fitted to the samples printed at the end.

Not part of the test command (it takes as long as it says). Usage:

    bench/soak.py --program build/velquist [--minutes 30] [--seed 7] [--work DIR]

The input is the end-to-end storm (tests/harness/storm.py) in its gentle form:
keys under every modifier, clicks, short wheel bursts, drags and moves, and
resizes within the screen, with a pause between batches. The first two
minutes are left out of the fit: caches and the driver's pools fill then.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness.program import Context  # noqa: E402
from harness.runner import Failure  # noqa: E402
from harness.storm import frames_swapped, run_storm  # noqa: E402
from harness.xserver import start_xvfb, stop_server  # noqa: E402


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def slope_per_minute(samples):
    """Least-squares slope of (seconds, KiB) samples, in KiB a minute."""
    n = len(samples)
    if n < 2:
        return 0.0
    mean_t = sum(t for t, _ in samples) / n
    mean_r = sum(r for _, r in samples) / n
    num = sum((t - mean_t) * (r - mean_r) for t, r in samples)
    den = sum((t - mean_t) ** 2 for t, _ in samples)
    return 60.0 * num / den if den else 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--minutes", type=float, default=30.0)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--work", help="scratch folder (default: soak/ beside the program)")
    args = parser.parse_args()
    args.work = args.work or os.path.join(os.path.dirname(os.path.abspath(args.program)), "soak")
    os.makedirs(args.work, exist_ok=True)
    server = start_xvfb()
    context = Context(program=os.path.abspath(args.program), wine=False, work=args.work,
                      env=dict(os.environ, DISPLAY=server.display))
    samples = []

    def sample(program, elapsed):
        kib = resident_kib(program.process.pid)
        samples.append((elapsed, kib))
        print(f"{elapsed / 60:6.1f} min  {kib / 1024:8.1f} MiB  "
              f"{frames_swapped(program.output())} frames", flush=True)

    try:
        run_storm(context, args.seed, args.minutes * 60, gentle=True, batch=10, pause=0.2,
                  on_sample=sample, sample_every=10.0)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        stop_server(server)
    settled = [s for s in samples if s[0] >= 120] or samples
    first, last = settled[0][1], settled[-1][1]
    print(f"resident memory after 2 min {first / 1024:.1f} MiB, at the end {last / 1024:.1f} MiB,"
          f" peak {max(r for _, r in samples) / 1024:.1f} MiB")
    print(f"slope: {slope_per_minute(settled):+.2f} KiB/min over {len(settled)} samples "
          f"({(settled[-1][0] - settled[0][0]) / 60:.1f} min)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
