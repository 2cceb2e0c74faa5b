/* A window for another program to draw on, as XScreenSaver makes one for a
 * hack: host_window WIDTH HEIGHT maps a plain window of the default visual
 * with a black background, selects the input a screen saver daemon selects
 * on its own window, prints its id in hex and then takes commands, one a
 * line, on standard input:
 *
 *   resize W H   resizes the window and answers "resized" once the server has
 *   resize-after MS W H   the same after MS milliseconds (a settings dialog
 *                that grows its preview pane just after starting the hack)
 *   destroy      destroys the window and answers "destroyed"
 *
 * It ends at the end of its input. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: host_window WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "host_window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                        (unsigned)atoi(argv[1]), (unsigned)atoi(argv[2]), 0,
                                        BlackPixel(display, screen), BlackPixel(display, screen));
    /* The daemon's own window takes the user's keys and buttons. */
    XSelectInput(display, window, KeyPressMask | ButtonPressMask | PointerMotionMask);
    XStoreName(display, window, "host window");
    XMapRaised(display, window);
    XSync(display, False);
    printf("0x%lx\n", (unsigned long)window);
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof(line), stdin) != NULL) {
        unsigned width = 0;
        unsigned height = 0;
        unsigned delay = 0;
        if (sscanf(line, "resize-after %u %u %u", &delay, &width, &height) == 3) {
            struct timespec pause = {(time_t)(delay / 1000), (long)(delay % 1000) * 1000000L};
            nanosleep(&pause, NULL);
            XResizeWindow(display, window, width, height);
            XSync(display, False);
            printf("resized\n");
        } else if (sscanf(line, "resize %u %u", &width, &height) == 2) {
            XResizeWindow(display, window, width, height);
            XSync(display, False);
            printf("resized\n");
        } else if (strncmp(line, "destroy", 7) == 0) {
            XDestroyWindow(display, window);
            XSync(display, False);
            printf("destroyed\n");
        }
        fflush(stdout);
        while (XPending(display) > 0) {  /* nothing to answer: keep the queue short */
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    XCloseDisplay(display);
    return 0;
}
