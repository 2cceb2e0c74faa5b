"""The watch as a person first meets it, on the bare X server: its window and
picture, the toggle keys, a drag, the hands at the local time, and the
ordinary endings (Escape, the close request, no display at all)."""
import math
import subprocess
import time

from harness.pictures import (CLEAR_COLOUR, count_pixels, difference, is_bright, is_red, pixel,
                              region_stats, screenshot)
from harness.program import TITLE, Program, own_command, program_command, start_still_program
from harness.runner import check
from harness.suite import Suite
from harness.xserver import x_client


def check_window_and_clear_colour(context):
    program = Program(context)
    try:
        program.wait_window()
        name = x_client(context, "xdotool", "getwindowname", program.window).strip()
        check(name == TITLE, f"title is {name!r}")
        if not context.wine:  # Wine names its X windows after the executable
            wm_class = x_client(context, "xprop", "-id", program.window, "WM_CLASS")
            check('"OpenGL"' in wm_class, f"WM_CLASS is {wm_class.strip()!r}")
        left, top, width, height = program.geometry()
        check(700 <= width <= 800 and 500 <= height <= 600,
              f"client area is {width}x{height}, expected inside an 800x600 outer window")
        shot = screenshot(context, "start.png")
        corner = pixel(shot, left + 5, top + 5)
        check(all(abs(corner[i] - CLEAR_COLOUR[i]) <= 2 for i in range(3)),
              f"background is {corner}, expected {CLEAR_COLOUR}")
        centre = region_stats(shot, (left + width // 2 - 60, top + height // 2 - 60,
                                     left + width // 2 + 60, top + height // 2 + 60))
        check(centre < 0.2, f"no watch in the middle of the window ({centre:.0%} background)")
    finally:
        program.stop()


def check_wireframe_key(context):
    program = start_still_program(context)
    try:
        box = program.client_box(inset=60)
        filled = region_stats(screenshot(context, "filled.png"), box)
        program.key("w")
        outlined = region_stats(screenshot(context, "wireframe.png"), box)
        check(outlined > filled + 0.15,
              f"W did not switch to outlines (background {filled:.0%} -> {outlined:.0%})")
        program.key("w")
        again = region_stats(screenshot(context), box)
        check(abs(again - filled) < 0.05, f"a second W did not fill again ({again:.0%})")
    finally:
        program.stop()


def check_left_drag_turns_view(context):
    program = start_still_program(context)
    try:
        box = program.client_box(inset=20)
        before = screenshot(context, "before_drag.png")
        left, top, width, height = program.geometry()
        program.drag((width // 2, height // 2), (width // 2 + 120, height // 2 + 40))
        after = screenshot(context, "after_drag.png")
        changed = difference(before, after, box)
        check(changed > 0.05, f"a left drag changed only {changed:.1%} of the picture")
    finally:
        program.stop()


def check_case_key_shows_gear_train(context):
    program = start_still_program(context)
    try:
        program.key("f")  # hide the dial too, so that the gear train is in plain view
        program.key("c")
        box = program.client_box(inset=60)
        first = screenshot(context, "gear_train.png")
        visible = 1 - region_stats(first, box)
        check(visible > 0.02, f"no gear train with case and dial hidden ({visible:.0%} drawn)")
        time.sleep(1.5)
        second = screenshot(context)
        turned = difference(first, second, box)
        check(turned > 0.005, f"the gear train did not turn ({turned:.2%} changed)")
    finally:
        program.stop()


def angle_between(a, b):
    return abs((a - b + 180) % 360 - 180)


def red_hand_angles(shot, area):
    """The directions (degrees, counter-clockwise from 3 o'clock) of red pixels
    on the dial, by distance from its centre: outer ring (only the minute hand
    reaches it) and inner ring (both hands), each as {angle: count}."""
    left, top, width, height = area
    dial = [(px, py) for py in range(top, top + height, 2) for px in range(left, left + width, 2)
            if min(pixel(shot, px, py)) > 70 and
            max(pixel(shot, px, py)) - min(pixel(shot, px, py)) < 12]
    check(len(dial) > 1000, "no dial found")
    xs = [p[0] for p in dial]
    ys = [p[1] for p in dial]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    radius = (max(xs) - min(xs)) / 2
    rings = ({}, {})
    for py in range(int(cy - radius), int(cy + radius)):
        for px in range(int(cx - radius), int(cx + radius)):
            r, g, b = pixel(shot, px, py)
            if r > g + 40 and r > b + 40:
                dx, dy = px - cx, cy - py
                distance = math.hypot(dx, dy) / radius
                angle = round(math.degrees(math.atan2(dy, dx)) / 5) * 5
                if 0.62 <= distance <= 0.85:
                    rings[0][angle] = rings[0].get(angle, 0) + 1
                elif 0.3 <= distance <= 0.55:
                    rings[1][angle] = rings[1].get(angle, 0) + 1
    return rings


def check_hands_show_local_time(context):
    """Under a fake local time the hour and minute hands point where that time
    puts them (the dial seen from the front with the case hidden)."""
    for hour, minute in ((4, 40), (10, 8)):
        program = Program(context, preload_time=f"2026-12-22 {hour:02d}:{minute:02d}:00")
        try:
            program.wait_window()
            left, top, width, height = program.geometry()
            program.click(width - 10, height - 10)
            program.key("c")  # no case, no crystal: the dial in plain view
            time.sleep(0.5)
            shot = screenshot(context, f"hands_{hour:02d}{minute:02d}.png")
            outer, inner = red_hand_angles(shot, program.geometry())
            minute_angle = (90 - 6 * minute) % 360
            hour_angle = (90 - 30 * hour - minute / 2) % 360
            check(outer, "no minute hand on the dial")
            seen_minute = max(outer, key=outer.get) % 360
            check(angle_between(seen_minute, minute_angle) <= 10,
                  f"{hour:02d}:{minute:02d}: minute hand at {seen_minute} degrees, "
                  f"expected {minute_angle}")
            # The seconds hand turns below the centre; leave out that side.
            rest = {a: n for a, n in inner.items()
                    if angle_between(a, minute_angle) > 20 and angle_between(a, 270) > 35}
            check(rest, "no hour hand on the dial")
            seen_hour = max(rest, key=rest.get) % 360
            check(angle_between(seen_hour, hour_angle) <= 10,
                  f"{hour:02d}:{minute:02d}: hour hand at {seen_hour} degrees, "
                  f"expected {hour_angle}")
        finally:
            program.stop()


def check_lighting_off_and_view_from_behind(context):
    """L turns lighting off: the dial shows its image at full brightness.
    Turned round by a drag, the watch shows its back: the hands (and the
    crystal) face away and are culled."""
    program = start_still_program(context)
    try:
        box = program.client_box(inset=20)
        front = screenshot(context, "front.png")
        program.key("l")
        unlit = screenshot(context, "lighting_off.png")
        lit_bright = count_pixels(front, box, is_bright)
        unlit_bright = count_pixels(unlit, box, is_bright)
        check(unlit_bright > lit_bright + 2000,
              f"lighting off did not show the dial unlit ({lit_bright} -> {unlit_bright} "
              "bright samples)")
        program.key("l")
        check(count_pixels(front, box, is_red) > 100, "no red hands from the front")
        left, top, width, height = program.geometry()
        # 360 pixels right: half a degree a pixel turns the watch round.
        program.drag((width // 2 - 180, height // 2), (width // 2 + 180, height // 2), steps=12)
        behind = screenshot(context, "behind.png")
        red_behind = count_pixels(behind, box, is_red)
        check(red_behind < 20, f"{red_behind} red samples from behind: the hands show through")
        check(1 - region_stats(behind, box) > 0.05, "nothing drawn from behind")
    finally:
        program.stop()


def check_escape_ends_with_zero(context):
    program = start_still_program(context)
    try:
        program.key("Escape")
        code = program.wait_exit()
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def check_close_request_ends_with_zero(context):
    program = Program(context)
    try:
        program.wait_window()
        x_client(context, *own_command(context, context.close_tool, program.window))
        code = program.wait_exit()
        check(code == 0, f"exit code {code}")
    finally:
        program.stop()


def check_no_display(context):
    env = {key: value for key, value in context.env.items() if key != "DISPLAY"}
    result = subprocess.run(program_command(context), env=env, capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 0, f"exit code {result.returncode}")
    if context.wine:
        return  # Wine has no way to show a box without a display: it only ends cleanly
    check("Unable to create window!" in result.stderr,
          f"standard error does not report the failure: {result.stderr.strip()!r}")


SUITE = Suite(
    name="basic",
    summary="window, picture, toggle keys, a drag, the hands, the ordinary endings",
    checks=[
        check_window_and_clear_colour,
        check_wireframe_key,
        check_left_drag_turns_view,
        check_case_key_shows_gear_train,
        check_hands_show_local_time,
        check_lighting_off_and_view_from_behind,
        check_escape_ends_with_zero,
        check_close_request_ends_with_zero,
        check_no_display,
    ],
    # libfaketime reaches into the Linux build's clock only.
    linux_only=frozenset({check_hands_show_local_time}),
)
