"""The desktop build's pictures that the page's are compared with: the
watch on a virtual display with its local clock started at a given time,
the sway ended by a click in the client area's corner, then after a left
drag. Saves the client area as PPM files in the work folder and prints
their names.

usage: native_pictures.py PROGRAM WORK TIME DRAG_X
  TIME    the local time the clock starts at, "YYYY-MM-DD HH:MM:SS"
  DRAG_X  how far the drag goes right, in pixels, from the client's centre
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

from harness.program import Context, Program  # noqa: E402
from harness.xserver import start_xvfb, stop_server  # noqa: E402


def client_picture(context, program, path):
    left, top, width, height = program.geometry()
    subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
                    "-depth", "8", path], env=context.env, check=True, timeout=60)


def main():
    program_path, work, local_time, drag_x = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(work, exist_ok=True)
    server = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=server.display)
        context = Context(program=program_path, wine=False, work=work, env=env)
        program = Program(context, preload_time=local_time, name="native")
        try:
            program.wait_window()
            _, _, width, height = program.geometry()
            program.click(width - 10, height - 10)  # a press and release ends the sway
            time.sleep(1.0)
            still = os.path.join(work, "native_still.ppm")
            client_picture(context, program, still)
            centre = (width // 2, height // 2)
            program.drag(centre, (centre[0] + drag_x, centre[1]))
            time.sleep(1.0)
            dragged = os.path.join(work, "native_dragged.ppm")
            client_picture(context, program, dragged)
            print(still)
            print(dragged)
        finally:
            program.stop()
    finally:
        stop_server(server)


if __name__ == "__main__":
    main()
