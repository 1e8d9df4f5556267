// The X floor: the same window as the Qt floor in plain Xlib with the Shape
// extension, the least any X client can do to show it. A normal managed
// top-level with the decorations switched off through _MOTIF_WM_HINTS, placed
// at the centre with USPosition, cut by XShapeCombineRectangles and filled on
// Expose. A key press grows it by one row; WM_DELETE_WINDOW ends it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 214;
constexpr int kStrip = 41;

void setShape(Display *dpy, Window win, int height)
{
    XRectangle rects[3] = {
        {0, 0, kStrip, static_cast<unsigned short>(height)},
        {kStrip, 0, kWidth - kStrip, 1},
        {kStrip, static_cast<short>(height - 1), kWidth - kStrip, 1},
    };
    XShapeCombineRectangles(dpy, win, ShapeBounding, 0, 0, rects, 3, ShapeSet, Unsorted);
}

unsigned long yellow(Display *dpy, int screen)
{
    XColor colour{};
    colour.red = 0xffff;
    colour.green = 0xffff;
    colour.blue = 0;
    colour.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(dpy, DefaultColormap(dpy, screen), &colour))
        return WhitePixel(dpy, screen);
    return colour.pixel;
}

} // namespace

int main()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xlib_floor: cannot open display\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(dpy, &eventBase, &errorBase)) {
        std::fprintf(stderr, "xlib_floor: the X server has no Shape extension\n");
        return 1;
    }

    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int x = (DisplayWidth(dpy, screen) - kWidth) / 2;
    const int y = (DisplayHeight(dpy, screen) - kHeight) / 2;
    int height = kHeight;

    // No background: like a Qt window, the client paints everything itself.
    XSetWindowAttributes attrs{};
    attrs.background_pixmap = None;
    attrs.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    const Window win = XCreateWindow(dpy, root, x, y, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixmap | CWEventMask, &attrs);

    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = x;
    size.y = y;
    size.width = kWidth;
    size.height = kHeight;
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XClassHint cls{const_cast<char *>("xlib_floor"), const_cast<char *>("xlib_floor")};
    char title[] = "xlib_floor";
    XTextProperty name{};
    char *names[] = {title};
    XStringListToTextProperty(names, 1, &name);
    XSetWMProperties(dpy, win, &name, &name, nullptr, 0, &size, &wm, &cls);
    XFree(name.value);

    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    XChangeProperty(dpy, win, netName, utf8, 8, PropModeReplace, reinterpret_cast<unsigned char *>(title),
                    static_cast<int>(std::strlen(title)));

    const long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid), 1);

    // flags = decorations, decorations = none.
    const long motif[5] = {2, 0, 0, 0, 0};
    const Atom motifAtom = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    XChangeProperty(dpy, win, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(motif), 5);

    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &deleteWindow, 1);

    setShape(dpy, win, height);

    XGCValues gcv{};
    gcv.foreground = yellow(dpy, screen);
    const GC gc = XCreateGC(dpy, win, GCForeground, &gcv);

    XMapWindow(dpy, win);

    bool running = true;
    bool destroyed = false;
    while (running) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        switch (ev.type) {
        case Expose:
            if (ev.xexpose.count == 0)
                XFillRectangle(dpy, win, gc, 0, 0, kWidth, static_cast<unsigned>(height));
            break;
        case KeyPress:
            ++height;
            XResizeWindow(dpy, win, kWidth, static_cast<unsigned>(height));
            setShape(dpy, win, height);
            break;
        case ClientMessage:
            if (ev.xclient.message_type == protocols && ev.xclient.format == 32 &&
                static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow)
                running = false;
            break;
        case DestroyNotify:
            running = false;
            destroyed = true;
            break;
        default:
            break;
        }
    }

    XFreeGC(dpy, gc);
    if (!destroyed)
        XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
