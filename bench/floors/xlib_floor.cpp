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

// ShapeSet replaces the earlier shape whole, so the lower line of the old height does not linger.
// At height 214 the strip covers columns 0 to 40, and the lines cover columns 41 to 511 of rows 0
// and 213.
void SetShape(Display* display, Window window, int height) {
  XRectangle rects[3] = {
      {0, 0, kStrip, static_cast<unsigned short>(height)},
      {kStrip, 0, kWidth - kStrip, 1},
      {kStrip, static_cast<short>(height - 1), kWidth - kStrip, 1},
  };
  XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rects, 3, ShapeSet, Unsorted);
}

// The pixel value depends on the screen's visual, so the default colormap is asked for it; if the
// allocation fails, the window is filled white instead.
unsigned long Yellow(Display* display, int screen) {
  XColor colour{};
  colour.red = 0xffff;
  colour.green = 0xffff;
  colour.blue = 0;
  colour.flags = DoRed | DoGreen | DoBlue;
  if (!XAllocColor(display, DefaultColormap(display, screen), &colour)) return WhitePixel(display, screen);
  return colour.pixel;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xlib_floor: cannot open display\n");
    return 1;
  }
  int event_base = 0, error_base = 0;
  if (!XShapeQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "xlib_floor: the X server has no Shape extension\n");
    return 1;
  }

  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  // Centred on the whole X screen: 1920 x 1080 gives x = 704 and y = 433.
  const int x = (DisplayWidth(display, screen) - kWidth) / 2;
  const int y = (DisplayHeight(display, screen) - kHeight) / 2;
  int height = kHeight;

  // No background: like a Qt window, the client paints everything itself.
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  // StructureNotifyMask brings the DestroyNotify handled below; the ClientMessage for closing
  // needs no mask.
  attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
  const Window window = XCreateWindow(display, root, x, y, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixmap | CWEventMask, &attributes);

  XSizeHints size{};
  // USPosition presents the place as the user's choice, which window managers tend to honour over
  // their own placement.
  size.flags = USPosition | USSize;
  size.x = x;
  size.y = y;
  size.width = kWidth;
  size.height = kHeight;
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XClassHint class_hint{const_cast<char*>("xlib_floor"), const_cast<char*>("xlib_floor")};
  char title[] = "xlib_floor";
  XTextProperty name{};
  char* names[] = {title};
  XStringListToTextProperty(names, 1, &name);
  XSetWMProperties(display, window, &name, &name, nullptr, 0, &size, &wm, &class_hint);
  // Xlib allocated this buffer, and the properties have been set from it, so it can go.
  XFree(name.value);

  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, net_wm_name, utf8, 8, PropModeReplace, reinterpret_cast<unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));

  // Xlib takes format 32 data as an array of long, even where long is 64 bits; an int here would
  // be read past its end.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);

  // flags = decorations, decorations = none.
  const long motif[5] = {2, 0, 0, 0, 0};
  const Atom motif_hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motif_hints, motif_hints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);

  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Without this, a window manager asked to close the window would usually cut the connection, and
  // the clean-up after the loop would not run.
  XSetWMProtocols(display, window, &delete_window, 1);

  SetShape(display, window, height);

  XGCValues gc_values{};
  gc_values.foreground = Yellow(display, screen);
  const GC gc = XCreateGC(display, window, GCForeground, &gc_values);

  // Mapped last, so that the window manager finds the hints and the shape in place when it takes
  // the window over.
  XMapWindow(display, window);

  bool running = true;
  bool destroyed = false;
  while (running) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case Expose:
        // Expose events come in series, and count tells how many still follow; one fill of the
        // whole window at the last covers them all.
        if (event.xexpose.count == 0) XFillRectangle(display, window, gc, 0, 0, kWidth, static_cast<unsigned>(height));
        break;
      case KeyPress:
        ++height;
        // Nothing is drawn here: with the default bit gravity a resize discards the contents, and
        // the Expose that follows repaints them. The first key press moves the lower line from row
        // 213 to row 214.
        XResizeWindow(display, window, kWidth, static_cast<unsigned>(height));
        SetShape(display, window, height);
        break;
      case ClientMessage:
        if (event.xclient.message_type == protocols && event.xclient.format == 32 &&
            static_cast<Atom>(event.xclient.data.l[0]) == delete_window)
          running = false;
        break;
      case DestroyNotify:
        running = false;
        destroyed = true;
        break;
      default: break;
    }
  }

  XFreeGC(display, gc);
  // After a DestroyNotify the window id is dead, and destroying it again would raise a BadWindow
  // error.
  if (!destroyed) XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
