"""Where users are instead of the bare server: under a real window manager
(--window-manager openbox or fluxbox), under a keyboard layout other than US
(--layout fr or dvorak), and as a native Wayland client of a weston nested
in the Xvfb (--wayland, the Linux build only). The options add up: each
brings its own checks."""
import shutil
import time

from harness import desktop
from harness.pictures import (clear_colour_box, count_pixels, difference, is_bright, region_stats,
                              screenshot)
from harness.program import SETTLE, TITLE, Program, start_still_program
from harness.runner import Failure, check
from harness.slowness import seconds
from harness.suite import Refused, Suite
from harness.xserver import frame_of, window_box, x_client


def check_under_window_manager(context):
    """Framed by a real window manager: the title, W outlines the watch, a
    drag turns it, Escape ends the program with 0."""
    with start_still_program(context) as program:
        name = x_client(context, "xdotool", "getwindowname", program.window).strip()
        check(name == TITLE, f"title is {name!r}")
        check(frame_of(context, program.window) != program.window,
              "the window manager gave no frame")
        box = program.client_box(inset=60)
        filled = region_stats(screenshot(context, "filled.png"), box)
        program.key("w")
        # On a loaded machine the frame that shows the key may come after the
        # settling time: look again for a while before calling it missing.
        deadline = time.monotonic() + seconds(10)
        while True:
            before = screenshot(context, "wireframe.png")
            outlined = region_stats(before, box)
            if outlined > filled + 0.15 or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        check(outlined > filled + 0.15,
              f"W did not switch to outlines (background {filled:.0%} -> {outlined:.0%})")
        left, top, width, height = program.geometry()
        program.drag((width // 2, height // 2), (width // 2 + 120, height // 2 + 40))
        after = screenshot(context, "after_drag.png")
        changed = difference(before, after, program.client_box(inset=20))
        check(changed > 0.05, f"a left drag changed only {changed:.1%} of the picture")
        program.key("Escape")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")


def check_close_button_ends_with_zero(context):
    """A click on the frame's close button (the right-most button of the title
    bar in both window managers' default themes) ends the program with 0."""
    with Program(context) as program:
        program.wait_window()
        frame_left, frame_top, frame_width, _ = window_box(context,
                                                           frame_of(context, program.window))
        frame_right = frame_left + frame_width
        title_height = program.geometry()[1] - frame_top
        check(10 <= title_height <= 60, f"no title bar above the window ({title_height} px)")
        x_client(context, "xdotool", "mousemove", str(frame_right - title_height // 2 - 1),
                 str(frame_top + title_height // 2))
        screenshot(context, "close_button.png")
        x_client(context, "xdotool", "click", "1")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")


def check_keys_follow_layout(context):
    """Under the layout, the keys labelled W and L switch wireframe and
    lighting and the key where US has W does nothing; W shows the picture W
    shows under a US layout. On a layout without Latin letters, the keys
    where US has W and L are W and L."""
    layout = context.options.layout
    desktop.set_layout(context, "us")
    with start_still_program(context) as program:
        program.key("w")
        us_wireframe = screenshot(context, "us_wireframe.png")
        us_area = program.geometry()
    desktop.set_layout(context, layout)
    with start_still_program(context) as program:
        check(program.geometry() == us_area, f"client areas differ: US {us_area}, "
                                             f"{layout} {program.geometry()}")
        box = program.client_box(inset=60)
        filled = region_stats(screenshot(context, "filled.png"), box)
        _, us_w, w_key, l_key = desktop.LAYOUTS[layout]
        if us_w != w_key:
            program.key(us_w)
            still = region_stats(screenshot(context), box)
            check(abs(still - filled) < 0.05,
                  f"the key labelled {us_w!r}, where US has W, changed the picture "
                  f"(background {filled:.0%} -> {still:.0%})")
        program.key(w_key)
        wireframe = screenshot(context, f"{layout}_wireframe.png")
        outlined = region_stats(wireframe, box)
        check(outlined > filled + 0.15,
              f"the key {w_key!r} (W) did not switch to outlines "
              f"(background {filled:.0%} -> {outlined:.0%})")
        left, top, width, height = us_area
        changed = difference(us_wireframe, wireframe, (left, top, left + width, top + height),
                             threshold=40)
        print(f"  the wireframe differs from the US run's in {changed:.2%} of the client area",
              flush=True)
        check(changed < 0.01, f"the wireframe differs from the US run's in {changed:.2%} "
                              f"(see {context.work}/us_wireframe.png and {layout}_wireframe.png)")
        program.key(w_key)
        whole = program.client_box(inset=20)
        lit = screenshot(context)
        program.key(l_key)
        unlit = screenshot(context, f"{layout}_lighting_off.png")
        lit_bright = count_pixels(lit, whole, is_bright)
        unlit_bright = count_pixels(unlit, whole, is_bright)
        check(unlit_bright > lit_bright + 2000,
              f"the key {l_key!r} (L) did not turn lighting off ({lit_bright} -> {unlit_bright} "
              "bright samples)")
        program.key("Escape")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")


def check_wayland_client(context):
    """A native Wayland client (no X display at all): the window is drawn in
    the compositor's output, W outlines the watch, Escape ends with 0."""
    weston = context.desktop.wayland
    with Program(context, weston.env) as program:
        output_left, output_top, output_width, output_height = window_box(context, weston.window)
        output = (output_left, output_top, output_left + output_width, output_top + output_height)
        client = None
        deadline = time.time() + seconds(60)
        while client is None or client[2] - client[0] < 600:
            if program.process.poll() is not None:
                raise Failure(f"program ended early with {program.process.returncode}: "
                              f"{program.output().strip()}")
            check(time.time() < deadline, "no window drawn in the compositor's output")
            time.sleep(seconds(0.5))
            client = clear_colour_box(screenshot(context), output)
        time.sleep(seconds(1.0))
        shot = screenshot(context, "wayland_start.png")
        client = clear_colour_box(shot, output)
        left, top, right, bottom = client
        check(700 <= right - left <= 800 and 500 <= bottom - top <= 600,
              f"client area is {right - left}x{bottom - top}, expected inside 800x600")
        centre = region_stats(shot, ((left + right) // 2 - 60, (top + bottom) // 2 - 60,
                                     (left + right) // 2 + 60, (top + bottom) // 2 + 60))
        check(centre < 0.2, f"no watch in the middle of the window ({centre:.0%} background)")
        # A click ends the sway and gives the window the compositor's focus.
        x_client(context, "xdotool", "mousemove", str(right - 10), str(bottom - 10))
        x_client(context, "xdotool", "click", "1")
        time.sleep(seconds(SETTLE))
        box = (left + 60, top + 60, right - 60, bottom - 60)
        filled = region_stats(screenshot(context, "wayland_filled.png"), box)
        x_client(context, "xdotool", "key", "--delay", "60", "w")
        time.sleep(seconds(SETTLE))
        outlined = region_stats(screenshot(context, "wayland_wireframe.png"), box)
        check(outlined > filled + 0.15,
              f"W did not switch to outlines (background {filled:.0%} -> {outlined:.0%})")
        x_client(context, "xdotool", "key", "--delay", "60", "Escape")
        code = program.wait_exit(timeout=20)
        check(code == 0, f"exit code {code}")


def add_options(group):
    group.add_argument("--window-manager", choices=desktop.WINDOW_MANAGERS, default="",
                       help="run under this window manager")
    group.add_argument("--layout", choices=[name for name in desktop.LAYOUTS if name != "us"],
                       default="", help="check the keys under this keyboard layout")
    group.add_argument("--wayland", action="store_true",
                       help="run as a native Wayland client of a nested weston")


def plan(options):
    if not (options.window_manager or options.layout or options.wayland):
        raise Refused("suite desktops needs --window-manager, --layout or --wayland")
    if options.wayland and options.wine:
        raise Refused("--wayland runs the Linux build only")
    checks = []
    if options.window_manager:
        checks += [check_under_window_manager, check_close_button_ends_with_zero]
    if options.layout:
        checks += [check_keys_follow_layout]
    if options.wayland:
        checks += [check_wayland_client]
    return checks


def server_options(options):
    # Without a client left the server resets between programs, and with it
    # the keyboard layout.
    return ["-noreset"] if options.layout else []


def set_up(context):
    options = context.options
    for tool, wanted in (("setxkbmap", options.layout), ("weston", options.wayland),
                         (options.window_manager, options.window_manager)):
        if wanted and shutil.which(tool) is None:
            raise SystemExit(f"error: {tool} is missing")
    if options.window_manager:
        desktop.start_window_manager(context, options.window_manager)
    if options.wayland:
        desktop.start_weston(context)


SUITE = Suite(
    name="desktops",
    summary="under a window manager, a keyboard layout, or as a Wayland client",
    checks=[check_under_window_manager, check_close_button_ends_with_zero,
            check_keys_follow_layout, check_wayland_client],
    linux_only=frozenset({check_wayland_client}),
    add_options=add_options,
    plan=plan,
    server_options=server_options,
    set_up=set_up,
    alone=True,
)
