// The reference for the start-up figure: a minimal Xlib program that maps a window, draws one rectangle once the
// window is exposed, and exits when the server has done it.
#include <X11/Xlib.h>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  int s = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, s), 50, 50, 800, 600, 0, BlackPixel(d, s), WhitePixel(d, s));
  XSelectInput(d, w, ExposureMask);
  XMapWindow(d, w);
  GC gc = XCreateGC(d, w, 0, nullptr);
  XEvent e;
  do XNextEvent(d, &e);
  while (e.type != Expose);
  XFillRectangle(d, w, gc, 10, 10, 100, 50);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
