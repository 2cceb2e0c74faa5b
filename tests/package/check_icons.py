#!/usr/bin/env python3
"""Checks the committed icons against their generator, tools/make_icons.

Runs the generator into a scratch folder and compares, pixel for pixel and
alpha included, each committed PNG and each image of the committed .ico with
what it draws now; checks the sizes, that the ground is transparent, and that
the .ico holds the same images as the PNGs. PNG bytes depend on the zlib
version, so pixels are compared rather than files. Prints one line per check
and a closing 'N passed, N failed' line; exits non-zero when a check fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.runner import check, run_checks  # noqa: E402

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def run_ok(*args):
    result = subprocess.run(list(args), capture_output=True, text=True)
    check(result.returncode == 0,
          f"{' '.join(args)} exited with {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def same_pixels(first, second):
    result = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                            capture_output=True, text=True)
    return result.returncode == 0 and result.stderr.strip() == "0"


def png_path(folder, size):
    return os.path.join(folder, f"hicolor/{size}x{size}/apps/velquist.png")


def ico_images(ico, folder):
    """Takes an .ico apart with icotool: {size: PNG path}, every image 32-bit."""
    listing = run_ok("icotool", "--list", ico)
    check(set(re.findall(r"--bit-depth=(\d+)", listing)) == {"32"}, f"{ico} holds:\n{listing}")
    os.makedirs(folder)
    run_ok("icotool", "--extract", "--output", folder, ico)
    images = {}
    for name in os.listdir(folder):
        size = int(re.search(r"_(\d+)x\d+x32\.png$", name).group(1))
        check(size not in images, f"{ico} holds two {size}-pixel images")
        images[size] = os.path.join(folder, name)
    return images


def check_generator_redraws_the_committed_pngs(context):
    for size in ICON_SIZES:
        check(same_pixels(png_path(context.committed, size), png_path(context.drawn, size)),
              f"assets/icons: the {size}-pixel PNG differs from the generator's output")


def check_pngs_are_square_rgba_on_a_transparent_ground(context):
    for size in ICON_SIZES:
        path = png_path(context.committed, size)
        facts = run_ok("identify", "-format", "%w %h %[channels] %[fx:p{0,0}.a] %[fx:p{w-1,h-1}.a]",
                       path).split()
        check(facts[:2] == [str(size), str(size)], f"{path} is {facts[0]} x {facts[1]}")
        check(facts[2] == "srgba", f"{path} has channels {facts[2]}")
        check(facts[3:] == ["0", "0"], f"{path} has no transparent corners")


def check_ico_holds_the_same_images_as_the_pngs(context):
    for label, folder in (("committed", context.committed), ("drawn", context.drawn)):
        images = ico_images(os.path.join(folder, "velquist.ico"),
                            os.path.join(context.work, f"ico-{label}"))
        check(sorted(images) == list(ICON_SIZES), f"the {label} .ico holds sizes {sorted(images)}")
        for size in ICON_SIZES:
            check(same_pixels(images[size], png_path(context.committed, size)),
                  f"the {label} .ico's {size}-pixel image differs from the committed PNG")


CHECKS = [
    check_generator_redraws_the_committed_pngs,
    check_pngs_are_square_rgba_on_a_transparent_ground,
    check_ico_holds_the_same_images_as_the_pngs,
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--generator", required=True, nargs="+",
                        help="the built tools/make_icons (in a cross build, after the emulator "
                             "that runs it)")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--work", required=True, help="a scratch folder")
    context = parser.parse_args()
    shutil.rmtree(context.work, ignore_errors=True)
    context.drawn = os.path.join(context.work, "drawn")  # what the generator draws now
    os.makedirs(context.drawn)
    context.committed = os.path.join(context.source, "assets/icons")
    subprocess.run([*context.generator, os.path.join(context.source, "assets"), context.drawn],
                   check=True)
    return run_checks(CHECKS, context)


if __name__ == "__main__":
    sys.exit(main())
