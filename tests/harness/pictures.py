"""Screenshots of the run's display and what the checks measure on them.

A shot is (width, height, bytes of RGB) of the whole screen; a box is
(x0, y0, x1, y1) in screen pixels, x1 and y1 excluded. The measures sample
every second pixel of every second row."""
import os

from harness.xserver import bounded_run

CLEAR_COLOUR = (51, 51, 102)  # the program's glClearColor(0.2, 0.2, 0.4)


def screenshot(context, name=None):
    """The whole screen as (width, height, bytes of RGB); also saved as the PNG
    `name` in the run's work folder when a name is given."""
    data = bounded_run(["import", "-window", "root", "-depth", "8", "ppm:-"], 30, env=context.env,
                       capture_output=True).stdout
    # P6 header: magic, width, height, maximum, then one whitespace byte.
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    pixels = data[position + 1:]
    width, height = int(fields[1]), int(fields[2])
    if name:
        bounded_run(["convert", "ppm:-", os.path.join(context.work, name)], 30, input=data,
                    check=True)
    return width, height, pixels


def pixel(shot, px, py):
    width, _, pixels = shot
    offset = (py * width + px) * 3
    return tuple(pixels[offset:offset + 3])


def region_stats(shot, box, colour=CLEAR_COLOUR, tolerance=6):
    """Fraction of pixels in box within tolerance of colour."""
    x0, y0, x1, y1 = box
    matching = total = 0
    for py in range(y0, y1, 2):
        for px in range(x0, x1, 2):
            p = pixel(shot, px, py)
            total += 1
            if all(abs(p[i] - colour[i]) <= tolerance for i in range(3)):
                matching += 1
    return matching / max(total, 1)


def difference(shot_a, shot_b, box, threshold=24):
    """Fraction of pixels in box that differ by more than threshold in a channel."""
    x0, y0, x1, y1 = box
    changed = total = 0
    for py in range(y0, y1, 2):
        for px in range(x0, x1, 2):
            a, b = pixel(shot_a, px, py), pixel(shot_b, px, py)
            total += 1
            if max(abs(a[i] - b[i]) for i in range(3)) > threshold:
                changed += 1
    return changed / max(total, 1)


def count_pixels(shot, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for py in range(y0, y1, 2) for px in range(x0, x1, 2)
               if test(pixel(shot, px, py)))


def is_red(p):
    return p[0] > p[1] + 40 and p[0] > p[2] + 40


def is_bright(p):
    return min(p) > 200


def clear_colour_box(shot, area):
    """The bounding box of the clear colour within area, or None; samples every
    fourth pixel."""
    x0, y0, x1, y1 = area
    found = [(px, py) for py in range(y0, y1, 4) for px in range(x0, x1, 4)
             if pixel(shot, px, py) == CLEAR_COLOUR]
    if len(found) < 100:
        return None
    xs = [p[0] for p in found]
    ys = [p[1] for p in found]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
