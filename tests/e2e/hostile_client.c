/* An X client that sends a window what a hostile desktop may send it.
 * Usage:
 *   hostile_client xdnd <window id>
 *       a drag of atoms that do not exist: XdndEnter with three type atoms,
 *       XdndEnter naming a type list of such atoms, XdndPosition, XdndDrop
 *   hostile_client flood <window id> <count> expose|configure
 *       <count> synthetic Expose or ConfigureNotify events, as fast as the
 *       server takes them
 *   hostile_client host <milliseconds>
 *       a 640 x 480 window for a screen saver to draw in, its id printed,
 *       destroyed that long after it was mapped
 *   hostile_client ignore-maps
 *       a window manager that grants every window's size and never maps a
 *       window (as one that starts it minimized or on another desktop);
 *       runs until it is ended */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Atom ids no server hands out this early in its life. */
static const Atom missingAtoms[] = {0x1ffffff0, 0x1ffffff1, 0x1ffffff2, 0x1ffffff3};

static void SendDnd(Display* display, Window target, Window source, const char* type,
                    long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
}

static void Drag(Display* display, Window target) {
    Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(display, source, XInternAtom(display, "XdndTypeList", False), XA_ATOM, 32,
                    PropModeReplace, (const unsigned char*)missingAtoms,
                    (int)(sizeof(missingAtoms) / sizeof(missingAtoms[0])));
    const long version = 5L << 24;
    SendDnd(display, target, source, "XdndEnter", version, (long)missingAtoms[0],
            (long)missingAtoms[1], (long)missingAtoms[2]);
    SendDnd(display, target, source, "XdndPosition", 0, (10L << 16) | 10, CurrentTime,
            (long)missingAtoms[3]);
    SendDnd(display, target, source, "XdndDrop", 0, CurrentTime, 0, 0);
    SendDnd(display, target, source, "XdndEnter", version | 1, 0, 0, 0);  /* the list */
    SendDnd(display, target, source, "XdndPosition", 0, (20L << 16) | 20, CurrentTime,
            (long)missingAtoms[0]);
    SendDnd(display, target, source, "XdndDrop", 0, CurrentTime, 0, 0);
    /* A source that is gone by the time the answer is sent. */
    SendDnd(display, target, (Window)0x1fffff0, "XdndEnter", version, (long)missingAtoms[0], 0, 0);
    SendDnd(display, target, (Window)0x1fffff0, "XdndDrop", 0, CurrentTime, 0, 0);
    XSync(display, False);
}

static void Flood(Display* display, Window target, long count, int configure) {
    XEvent event;
    memset(&event, 0, sizeof(event));
    for (long i = 0; i < count; ++i) {
        if (configure) {
            event.xconfigure.type = ConfigureNotify;
            event.xconfigure.event = target;
            event.xconfigure.window = target;
            event.xconfigure.x = (int)(i % 7);
            event.xconfigure.y = (int)(i % 5);
            event.xconfigure.width = 600 + (int)(i % 3);
            event.xconfigure.height = 400 + (int)(i % 3);
            XSendEvent(display, target, False, StructureNotifyMask, &event);
        } else {
            event.xexpose.type = Expose;
            event.xexpose.window = target;
            event.xexpose.width = 10;
            event.xexpose.height = 10;
            XSendEvent(display, target, False, ExposureMask, &event);
        }
        if (i % 1000 == 999) {
            XFlush(display);
        }
    }
    XSync(display, False);
}

static int IgnoreMaps(Display* display) {
    XSelectInput(display, DefaultRootWindow(display),
                 SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    printf("managing\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureRequest) {
            XWindowChanges changes;
            changes.x = event.xconfigurerequest.x;
            changes.y = event.xconfigurerequest.y;
            changes.width = event.xconfigurerequest.width;
            changes.height = event.xconfigurerequest.height;
            changes.border_width = event.xconfigurerequest.border_width;
            changes.sibling = event.xconfigurerequest.above;
            changes.stack_mode = event.xconfigurerequest.detail;
            XConfigureWindow(display, event.xconfigurerequest.window,
                             (unsigned)event.xconfigurerequest.value_mask, &changes);
            XFlush(display);
        }
    }
    return 0;
}

static int HostBriefly(Display* display, long milliseconds) {
    Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    printf("0x%lx\n", (unsigned long)host);
    fflush(stdout);
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, NULL);
    XDestroyWindow(display, host);
    XSync(display, False);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "host") == 0) {
        Display* display = XOpenDisplay(NULL);
        return display != NULL ? HostBriefly(display, strtol(argv[2], NULL, 10)) : 1;
    }
    if (argc == 2 && strcmp(argv[1], "ignore-maps") == 0) {
        Display* display = XOpenDisplay(NULL);
        return display != NULL ? IgnoreMaps(display) : 1;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: %s xdnd <window id> | flood <window id> <count> expose|configure\n",
                argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const Window target = (Window)strtoul(argv[2], NULL, 0);
    if (strcmp(argv[1], "xdnd") == 0) {
        Drag(display, target);
    } else if (strcmp(argv[1], "flood") == 0 && argc == 5) {
        Flood(display, target, strtol(argv[3], NULL, 10), strcmp(argv[4], "configure") == 0);
    } else {
        fprintf(stderr, "%s: unknown request %s\n", argv[0], argv[1]);
        return 2;
    }
    XCloseDisplay(display);
    return 0;
}
