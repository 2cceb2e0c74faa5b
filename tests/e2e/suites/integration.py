"""The window as the desktop around it sees it (the Linux build): the icon it
carries, its size and picture on a 192-dpi screen, the activation requests
it sends, the X screen it opens on, and a native Wayland start that prints nothing and
names the desktop entry."""
import ctypes
import dataclasses
import os
import re
import signal
import threading
import time

from harness import desktop
from harness.pictures import difference, screenshot
from harness.program import SETTLE, TITLE, Program, start_still_program
from harness.runner import check
from harness.slowness import seconds
from harness.suite import Suite
from harness.xserver import bounded_run, start_xvfb, stop_server, windows_named, x_client

SCALE = 2  # the high-dpi server's scale: 192 dpi
# The desktop entry is installed as velquist.desktop: a compositor finds it,
# and with it the icon, by the window's app id.
DESKTOP_ENTRY_ID = "velquist"
ICON_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "assets",
                         "icons", "velquist.ico")


def rgba_images_of_icon(path):
    """The images of an icon file as [(width, height, bytes of RGBA)]."""
    listed = bounded_run(["identify", "-format", "%w %h\n", "ico:" + path],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    images = []
    for index, line in enumerate(filter(None, listed)):
        width, height = map(int, line.split())
        data = bounded_run(["convert", f"ico:{path}[{index}]", "-depth", "8", "rgba:-"],
                           capture_output=True, check=True).stdout
        images.append((width, height, data))
    return images


def check_icon_is_the_embedded_one(context):
    """The window's _NET_WM_ICON: every image of the icon the executable
    embeds, in order, each pixel as 0xAARRGGBB (a fully transparent pixel's
    colour does not count)."""
    with Program(context) as program:
        program.wait_window()
        text = x_client(context, "xprop", "-len", "100000000", "-id", program.window, "-notype",
                        "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        check("=" in text, f"the window has no icon: {text.strip()}")
        values = [int(value) for value in text.split("=", 1)[1].split(",")]
        at = 0
        sizes = []
        for width, height, data in rgba_images_of_icon(ICON_FILE):
            check(values[at:at + 2] == [width, height],
                  f"image {len(sizes) + 1} is {values[at:at + 2]}, expected {width}x{height}")
            wrong = 0
            for i, argb in enumerate(values[at + 2:at + 2 + width * height]):
                r, g, b, a = data[4 * i:4 * i + 4]
                want = (a << 24) | (r << 16) | (g << 8) | b
                if argb != want and not (a == 0 and argb >> 24 == 0):
                    wrong += 1
            check(wrong == 0, f"{wrong} pixels of the {width}x{height} image differ")
            sizes.append(width)
            at += 2 + width * height
        check(at == len(values), f"{len(values) - at} values after the last image")
        print(f"  the icon holds {', '.join(map(str, sizes))} pixels", flush=True)


def client_shot(context, program, name):
    """The client area as an image file of its own; returns its path."""
    left, top, width, height = program.geometry()
    screenshot(context, name + ".whole.png")
    path = os.path.join(context.work, name)
    bounded_run(["convert", os.path.join(context.work, name + ".whole.png"), "-crop",
                 f"{width}x{height}+{left}+{top}", "+repage", path], check=True)
    return path


def image_difference(path_a, path_b, shrink_b=1):
    """Fraction of pixels that differ by more than 40 in a channel between two
    images of one size (the second shrunk by shrink_b first)."""
    def rgb(path, shrink):
        size = bounded_run(["identify", "-format", "%w %h", path], capture_output=True,
                           text=True, check=True).stdout.split()
        width, height = int(size[0]) // shrink, int(size[1]) // shrink
        data = bounded_run(["convert", path, "-resize", f"{width}x{height}!", "-depth", "8",
                            "rgb:-"], capture_output=True, check=True).stdout
        return width, height, data
    a = rgb(path_a, 1)
    b = rgb(path_b, shrink_b)
    check(a[:2] == b[:2], f"sizes differ: {a[:2]} and {b[:2]}")
    return difference(a, b, (0, 0, a[0], a[1]), threshold=40)


def still_and_dragged(context, name, drag, settle_size=False):
    """The client area's picture once the sway has ended, and after a left
    drag by `drag` (in the server's pixels); with the client area's size."""
    with start_still_program(context) as program:
        left, top, width, height = program.geometry()
        if settle_size:
            # The program sets its view for the size it asked for once the
            # window shows; a resize gives it the client's own (which a
            # scaled desktop sends by itself).
            x_client(context, "xdotool", "windowsize", program.window, str(width),
                     str(height + 1))
            time.sleep(seconds(0.5))
            x_client(context, "xdotool", "windowsize", program.window, str(width), str(height))
        time.sleep(seconds(SETTLE))
        still = client_shot(context, program, name + ".png")
        program.drag((width // 2, height // 2), (width // 2 + drag[0], height // 2 + drag[1]))
        return (width, height), still, client_shot(context, program, name + "_dragged.png")


def check_high_dpi_screen(context):
    """At 192 dpi with Xft.dpi: 192 the client area is twice as large each
    way, shows the picture of 96 dpi at twice the size, and a drag twice as
    long in pixels (the same distance on the screen) turns the watch as far."""
    # Twice the run's 1024 x 768; it keeps the root's properties while no
    # client is connected (-noreset).
    server = start_xvfb("-noreset", "-dpi", "192", screen="2048x1536x24")
    scaled = dataclasses.replace(context, env=dict(context.env, DISPLAY=server.display))
    for variable in ("GDK_SCALE", "QT_SCALE_FACTOR"):
        scaled.env.pop(variable, None)
    try:
        x_client(scaled, "xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                 "RESOURCE_MANAGER", "Xft.dpi:\t192\n")
        normal_size, normal_still, normal_dragged = still_and_dragged(
            context, "dpi96", (120, 40), settle_size=True)
        scaled_size, scaled_still, scaled_dragged = still_and_dragged(
            scaled, "dpi192", (120 * SCALE, 40 * SCALE))
        check(scaled_size == (normal_size[0] * SCALE, normal_size[1] * SCALE),
              f"client area at 192 dpi is {scaled_size}, at 96 dpi {normal_size}")
        still = image_difference(normal_still, scaled_still, SCALE)
        dragged = image_difference(normal_dragged, scaled_dragged, SCALE)
        moved = image_difference(normal_still, normal_dragged)
        print(f"  at 192 dpi, shrunk to half: the picture differs in {still:.2%}, after the "
              f"drag in {dragged:.2%} (the drag itself changed {moved:.2%})", flush=True)
        check(moved > 0.05, f"the drag changed only {moved:.2%} of the picture")
        check(still < 0.03, f"the picture at 192 dpi differs in {still:.2%} "
                            f"(see {normal_still} and {scaled_still})")
        check(dragged < 0.03, f"after the drag the pictures differ in {dragged:.2%} "
                              f"(see {normal_dragged} and {scaled_dragged})")
    finally:
        stop_server(server)


# Xlib through ctypes, to watch the client messages sent to the root window.
class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


def xlib():
    library = ctypes.CDLL("libX11.so.6")
    library.XOpenDisplay.restype = ctypes.c_void_p
    library.XOpenDisplay.argtypes = [ctypes.c_char_p]
    library.XDefaultRootWindow.restype = ctypes.c_ulong
    library.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    library.XInternAtom.restype = ctypes.c_ulong
    library.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    library.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    library.XPending.argtypes = [ctypes.c_void_p]
    library.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    library.XFlush.argtypes = [ctypes.c_void_p]
    library.XCloseDisplay.argtypes = [ctypes.c_void_p]
    library.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                           ctypes.c_ulong]
    library.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return library


def check_activation_requests_carry_a_time(context):
    """Every _NET_ACTIVE_WINDOW request the program sends carries a time, as
    window managers ask (mutter logs one without)."""
    library = xlib()
    display = library.XOpenDisplay(context.env["DISPLAY"].encode())
    check(display, "cannot open the display")
    active = library.XInternAtom(display, b"_NET_ACTIVE_WINDOW", 0)
    substructure_notify = 1 << 19
    library.XSelectInput(display, library.XDefaultRootWindow(display), substructure_notify)
    library.XFlush(display)
    seen = []
    stop = threading.Event()

    def watch():
        event = XEvent()
        client_message = 33
        while not stop.is_set():
            while library.XPending(display):
                library.XNextEvent(display, ctypes.byref(event))
                if event.type == client_message and event.xclient.message_type == active:
                    seen.append(event.xclient.l[1])
            time.sleep(0.05)

    watcher = threading.Thread(target=watch)
    watcher.start()
    program = Program(context)
    try:
        program.wait_window()
        program.key("Escape")
        check(program.wait_exit() == 0, "exit code not 0")
    finally:
        program.stop()
        stop.set()
        watcher.join()
        library.XCloseDisplay(display)
    print(f"  activation requests' times: {seen}", flush=True)
    check(seen, "the program sent no activation request")
    check(all(seen), f"an activation request carries no time: {seen}")


def check_screen_the_display_names(context):
    """With DISPLAY naming screen 1 of a server with two, the window and the
    message boxes open on screen 1."""
    server = start_xvfb("-screen", "1", "1024x768x24")
    second = dataclasses.replace(context, env=dict(context.env, DISPLAY=server.display + ".1"))
    first = dataclasses.replace(context, env=dict(context.env, DISPLAY=server.display + ".0"))
    try:
        with Program(second) as program:
            program.wait_window()
            check(not [line for line in x_client(first, "xwininfo", "-root", "-tree").splitlines()
                       if f'"{TITLE}"' in line], "the window opened on screen 0")
        with Program(second, {"WIN32_LAYER_FAIL": "SetPixelFormat"}) as program:
            deadline = time.time() + seconds(30)
            while not windows_named(second, "Error") and time.time() < deadline:
                check(program.process.poll() is None, "the program ended before its box")
                time.sleep(0.2)
            check(windows_named(second, "Error"), "no box on screen 1")
    finally:
        stop_server(server)


def check_wayland_start_is_quiet(context):
    """A native Wayland start and end print nothing on standard error; the
    app id the compositor gets is the desktop entry's name."""
    desktop.start_weston(context)
    try:
        weston = context.desktop.wayland.env
        with Program(context, weston) as program:
            time.sleep(seconds(3))
            check(program.process.poll() is None, "the program ended early")
            os.kill(program.process.pid, signal.SIGTERM)  # a close request
            check(program.wait_exit(timeout=30) == 0, "exit code not 0")
        check(program.output().strip() == "", f"standard error says: {program.output().strip()}")
        with Program(context, dict(weston, WAYLAND_DEBUG="client")) as program:
            time.sleep(seconds(3))
        ids = re.findall(r'set_app_id\("([^"]*)"\)', program.output())
        check(ids and set(ids) == {DESKTOP_ENTRY_ID},
              f"app ids {ids}, expected {DESKTOP_ENTRY_ID!r}")
    finally:
        desktop.stop_desktop(context.desktop)


SUITE = Suite(
    name="integration",
    summary="the icon, a 192-dpi screen, activation times, the X screen named, "
            "a quiet Wayland start",
    checks=[check_icon_is_the_embedded_one, check_high_dpi_screen,
            check_activation_requests_carry_a_time,
            check_screen_the_display_names, check_wayland_start_is_quiet],
    linux_only=frozenset({check_icon_is_the_embedded_one, check_high_dpi_screen,
                          check_activation_requests_carry_a_time,
                          check_screen_the_display_names, check_wayland_start_is_quiet}),
)
