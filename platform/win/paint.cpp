// Painting: update regions, WM_PAINT generation, BeginPaint/EndPaint, window DCs over the top-level's backing image
// with the visible region, scrolling, window regions, layered windows and the display surfaces of top-levels.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/gdi/icon.h"

#include "platform/win/flagsets.h"
#include "platform/win/host.h"
#include "platform/win/internal.h"
#include "platform/win/look_internal.h"

namespace win::detail {
namespace {

using gdi::Region;

struct DcRecord {
  HWND hwnd;
  bool window;  // a window DC (origin at the window's corner), not a client DC
};
std::mutex gDcMu;
std::unordered_map<HDC, DcRecord> gDcs;
std::atomic<HWND> gLocked{nullptr};  // LockWindowUpdate

RECT ClientBox(const Window& w) { return {0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

Region RegionOf(HRGN h) {
  auto* r = gdi::Find<gdi::RegionObject>(h);
  return r ? r->region : Region();
}

// Offset of a window's client (or window) corner inside its top-level's backing image.
POINT OffsetInTop(const Window& w, bool windowArea) {
  Window* top = TopLevelOf(const_cast<Window*>(&w));
  POINT topOrigin = WindowOrigin(*top);
  POINT o = windowArea ? WindowOrigin(w) : ClientOrigin(w);
  return {o.x - topOrigin.x, o.y - topOrigin.y};
}

// The pixels a DC of the window may touch, relative to the DC's origin: its own rectangle within every ancestor's
// client area and window shape, less the children and the siblings above that clip it. Being set operations, the
// clipping rectangles are gathered first, cut to the bounds (those outside drop out) and taken away in one pass.
Region VisibleRegion(const Window& w, bool windowArea, DWORD flags) {
  if (!Visible(w)) return Region();
  POINT base = windowArea ? WindowOrigin(w) : ClientOrigin(w);
  RECT bounds = windowArea ? ScreenRect(w) : ScreenClient(w);
  std::vector<const Window*> shaped;
  std::vector<RECT> cut;
  if (w.windowRgn) shaped.push_back(&w);
  // A child shows only inside this window's client area: the part of it that reaches under the frame (a tile
  // scrolled half out of a box) leaves the frame's scroll bars and border to be painted.
  if ((flags & DCX_CLIPCHILDREN) || (w.style & WS_CLIPCHILDREN && !(flags & DCX_PARENTCLIP)))
    for (Window* c : w.children)
      if (c->style & WS_VISIBLE) cut.push_back(Intersect(ScreenRect(*c), ScreenClient(w)));
  const Window* cur = &w;
  while (cur->parent && !IsRoot(cur->parent)) {
    const Window* p = cur->parent;
    if ((cur->style & WS_CLIPSIBLINGS) || (flags & DCX_CLIPSIBLINGS && cur == &w)) {
      for (Window* s : p->children) {
        if (s == cur) break;
        if (s->style & WS_VISIBLE) cut.push_back(ScreenRect(*s));
      }
    }
    bounds = Intersect(bounds, ScreenClient(*p));
    if (p->windowRgn) shaped.push_back(p);
    cur = p;
  }
  if (Empty(bounds)) return Region();
  Region vis(bounds);
  for (const Window* x : shaped) {
    Region r = RegionOf(x->windowRgn);
    POINT o = WindowOrigin(*x);
    r.Offset(o.x, o.y);
    vis = Region::Combine(vis, r, Region::Op::And);
  }
  for (RECT& r : cut) r = Intersect(r, bounds);  // empty when apart: dropped by FromRects
  vis = Region::Combine(vis, Region::FromRects(cut), Region::Op::Diff);
  vis.Offset(-base.x, -base.y);
  return vis;
}

void PresentTop(Window& top, const RECT& windowArea) {
  if (!top.surface || !top.backing || top.awaitingPicture) return;
  const auto& s = top.backing->surface();
  RECT r = Intersect(windowArea, RECT{0, 0, s.width, s.height});
  if (Empty(r)) return;
  ThreadState& ts = Current();
  if (!ts.holdPresents) return PresentArea(top, {r});
  auto held =
      std::find_if(ts.heldPresents.begin(), ts.heldPresents.end(), [&](auto& h) { return h.first == top.hwnd; });
  if (held == ts.heldPresents.end()) return ts.heldPresents.push_back({top.hwnd, {r}});
  for (RECT& a : held->second)  // an area overlapping one held already widens it: each pixel is sent once
    if (!Empty(Intersect(a, r))) {
      UnionRect(&a, &a, &r);
      return;
    }
  held->second.push_back(r);
}

void PresentDc(HDC dc) {
  DcRecord rec;
  {
    std::lock_guard lk(gDcMu);
    auto it = gDcs.find(dc);
    if (it == gDcs.end()) return;
    rec = it->second;
  }
  auto w = Find(rec.hwnd);
  gdi::DC* d = gdi::FindDC(dc);
  if (!w || !d || !d->painted) return;
  Window* top = TopLevelOf(w.get());
  RECT box = d->visible.Box();
  PresentTop(*top, Offset(box, d->origin.x, d->origin.y));
}

bool NeedsPaint(const Window& w) { return !w.update.Empty() || w.framePending || w.internalPaint; }

namespace {
// How many windows have painting to do, of every thread, shown or not. The queue looks for a paint due whenever it
// finds nothing else to hand out, which walks every shown window of the program: with none to paint (a thread that
// only serves its sockets, a backlog of files read with the windows held) there is nothing to walk for.
std::atomic<int> gPaintsDue{0};

// Brings the window's place in the count in line with its painting state: after each change of that state.
void CountPaint(Window& w) {
  const bool due = NeedsPaint(w);
  if (due == w.paintCounted) return;
  w.paintCounted = due;
  gPaintsDue.fetch_add(due ? 1 : -1, std::memory_order_relaxed);
}
}  // namespace

void Invalidate(Window& w, const Region& area, bool frame, UINT flags) {
  if (!Visible(w) && !(flags & RDW_VALIDATE)) return;
  if (w.pushedImage && (flags & RDW_INVALIDATE)) return;
  Region r = Region::Combine(area, Region(ClientBox(w)), Region::Op::And);
  // The desktop is painted by no thread of the program: it keeps no update of its own and only passes the area on
  // to the windows on it where asked.
  if (!w.thread) {
  } else if (flags & RDW_INVALIDATE) {
    w.update = Region::Combine(w.update, r, Region::Op::Or);
    if (flags & RDW_ERASE) w.erasePending = true;
    if (frame && (flags & RDW_FRAME)) w.framePending = true;
  } else if (flags & RDW_VALIDATE) {
    w.update = Region::Combine(w.update, r, Region::Op::Diff);
    if (flags & RDW_NOFRAME) w.framePending = false;
    if (flags & RDW_NOINTERNALPAINT) w.internalPaint = false;
    if ((flags & RDW_NOERASE) || w.update.Empty()) w.erasePending = false;
  }
  if ((flags & RDW_INTERNALPAINT) && w.thread) w.internalPaint = true;
  CountPaint(w);
  if (NeedsPaint(w)) w.thread->Wake();
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w.style & WS_CLIPCHILDREN));
  if (!children) return;
  // Children are seen only through this window's client area: what lies outside it (a child scrolled out of view)
  // is not invalidated in them. Validation takes the whole area.
  const Region& reach = (flags & RDW_INVALIDATE) ? r : area;
  for (Window* c : w.children) {
    Region cr = reach;
    cr.Offset(-(c->client.left), -(c->client.top));
    // A child's frame lies in the area when the area reaches past its client rectangle.
    RECT wr = Offset(c->rect, -c->client.left, -c->client.top);
    bool cframe = reach.Intersects(c->rect) && !Region::Combine(Region(wr), cr, Region::Op::And).Empty();
    Invalidate(*c, cr, cframe, flags);
  }
}

void SendNcPaint(Window& w) {
  if (!w.framePending) return;
  w.framePending = false;
  CountPaint(w);
  Send(w.hwnd, WM_NCPAINT, 1, 0);
}

void EraseNow(Window& w) {
  SendNcPaint(w);
  if (!w.erasePending || w.update.Empty()) return;
  w.erasePending = false;
  HDC dc = GetDCEx(w.hwnd, nullptr, DCX_CACHE | DCX_INTERSECTUPDATE);
  Send(w.hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(w.hwnd, dc);
}

void UpdateNow(HWND hwnd, UINT flags, bool top) {
  auto w = Find(hwnd);
  if (!w || !Visible(*w)) return;
  if (flags & RDW_UPDATENOW) {
    if (NeedsPaint(*w)) {
      w->internalPaint = false;
      CountPaint(*w);
      Send(hwnd, WM_PAINT, 0, 0);
    }
  } else if (flags & RDW_ERASENOW) {
    EraseNow(*w);
  }
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !top) ||
                  (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN)) || top;
  if (!children) return;
  for (HWND k : ChildHandles(*w)) UpdateNow(k, flags, false);
}

// Copies pixels of a surface DC by (dx, dy) inside `area` (device coordinates), within the DC's visible region
// and `clip`; returns the part of `area` left without new content.
Region MovePixels(HDC hdc, const RECT& area, const RECT& clip, int dx, int dy) {
  gdi::DC* d = gdi::FindDC(hdc);
  Region exposed(Intersect(area, clip));
  if (!d || !d->surface || d->surface->Empty()) return exposed;
  d->painted = true;
  const auto& s = *d->surface;
  Region vis = Region::Combine(d->visible, Region(area), Region::Op::And);
  Region dest = vis;
  dest.Offset(dx, dy);
  dest = Region::Combine(dest, vis, Region::Op::And);
  dest = Region::Combine(dest, Region(clip), Region::Op::And);
  RECT box = area;
  int w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return exposed;
  std::vector<std::uint32_t> copy(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  auto inSurface = [&](int x, int y) { return x >= 0 && y >= 0 && x < s.width && y < s.height; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = d->origin.x + box.left + x, sy = d->origin.y + box.top + y;
      if (inSurface(sx, sy)) copy[static_cast<std::size_t>(y * w + x)] = s.Row(sy)[sx];
    }
  dest.ForEachRect(dest.Box(), [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        int sx = x - dx - box.left, sy = y - dy - box.top;
        int tx = d->origin.x + x, ty = d->origin.y + y;
        if (sx >= 0 && sy >= 0 && sx < w && sy < h && inSurface(tx, ty))
          s.Row(ty)[tx] = copy[static_cast<std::size_t>(sy * w + sx)];
      }
  });
  return Region::Combine(exposed, dest, Region::Op::Diff);
}

void WriteRegion(const Region& r, HRGN out, RECT* outRect) {
  if (out) {
    HRGN tmp = gdi::NewRegion(r);
    CombineRgn(out, tmp, nullptr, RGN_COPY);
    DeleteObject(tmp);
  }
  if (outRect) *outRect = r.Empty() ? RECT{} : r.Box();
}

display::WindowType TypeOf(const Window& w, bool owned) {
  if (w.cls->atom == 32768) return display::WindowType::Menu;
  if (w.exStyle & WS_EX_TOOLWINDOW)
    return (w.style & WS_CAPTION) == WS_CAPTION ? display::WindowType::Utility : display::WindowType::Tooltip;
  if (w.cls->atom == 32770 || (owned && (w.style & WS_CAPTION) == WS_CAPTION)) return display::WindowType::Dialog;
  if (w.style & WS_POPUP) return display::WindowType::Popup;
  return display::WindowType::Normal;
}

// The desktop panel's rules are the platform's: a window has a button of its own when it is unowned and no tool
// window, or marked WS_EX_APPWINDOW; the windows it owns show there through it and stay above it.
bool OnTaskbar(const Window& w) {
  return !(w.exStyle & WS_EX_TOOLWINDOW) && ((w.exStyle & WS_EX_APPWINDOW) || !w.owner);
}

// The top-level the display keeps w above (transient for): the window it was shown modally over while its owner is
// off screen, else its owner. An owner that is not shown (the application's hidden window, which stands for the
// program on the platform's panel but never shows here) is stood for by the window it owns that carries the
// program's button (the main form, marked WS_EX_APPWINDOW); that window itself is kept above nothing.
Window* KeptAbove(const Window& w) {
  if (auto m = Find(w.modalOver); m && m->mapped) return m.get();
  auto o = Find(w.owner);
  if (!o) return nullptr;
  Window* top = TopLevelOf(o.get());
  if (top->style & WS_VISIBLE) return top;
  if (w.exStyle & WS_EX_APPWINDOW) return nullptr;
  std::lock_guard lk(Lock());
  for (Window* n : Desktop()->children)
    if (n != &w && n->owner == top->hwnd && (n->exStyle & WS_EX_APPWINDOW) && !n->destroyed) return n;
  return top;
}

// The icon a panel shows for the window: the big icon it was given, its class's, the small ones, the default.
HICON DesktopIconOf(const Window& w) {
  for (HICON i : {w.look ? w.look->bigIcon : nullptr, w.cls->info.hIcon, w.look ? w.look->smallIcon : nullptr,
                  w.cls->info.hIconSm})
    if (i) return i;
  return LoadIconW(nullptr, IDI_APPLICATION);
}

// The icon in the panels' layout, made again only when the window shows another icon.
std::shared_ptr<const std::vector<std::uint32_t>> DesktopIcon(Window& w) {
  const HICON icon = DesktopIconOf(w);
  if (icon == w.desktopIcon && w.desktopIconImage) return w.desktopIconImage;
  auto image = std::make_shared<std::vector<std::uint32_t>>();
  for (int side : {16, 32, 48}) {
    const std::vector<std::uint32_t> pixels = gdi::IconPixels(icon, side);
    if (pixels.empty()) continue;
    image->push_back(static_cast<std::uint32_t>(side));
    image->push_back(static_cast<std::uint32_t>(side));
    image->insert(image->end(), pixels.begin(), pixels.end());
  }
  w.desktopIcon = icon;
  w.desktopIconImage = image->empty() ? nullptr : std::move(image);
  return w.desktopIconImage;
}

// The surface of the nearest top-level above this one that has a surface (0 = none: top of the list).
display::SurfaceId SurfaceAbove(const Window& w) {
  auto& list = Desktop()->children;
  auto it = std::find(list.begin(), list.end(), &w);
  while (it != list.begin() && it != list.end())
    if ((*--it)->surface && !(*it)->destroyed) return (*it)->surface;
  return 0;
}

// The screen part of a top-level the display shows: all of it, but for a maximised window the part within the
// work area (its frame goes beyond, as the maximised place has it, and the desktop cuts it off there).
RECT ShownPart(const Window& w) {
  const RECT r = ScreenRect(w);
  // Minimised, the window keeps the place it showed in: the manager shows it as an icon and maps it there again.
  if ((w.style & WS_MINIMIZE) && w.surface) return w.surfaceRect;
  if (!(w.style & WS_MAXIMIZE)) return r;
  const RECT cut = Intersect(r, WorkArea());
  return Empty(cut) ? r : cut;
}

// The window region in surface coordinates (the surface may start inside the window's image).
void ApplyShape(const Window& w) {
  std::vector<RECT> rects;
  if (w.windowRgn)
    for (const RECT& r : RegionOf(w.windowRgn).Rects())
      rects.push_back(Offset(r, -w.surfaceOffset.x, -w.surfaceOffset.y));
  display::Current().SetShape(w.surface, w.windowRgn ? &rects : nullptr, w.windowRgn ? &rects : nullptr);
}

// A top-level's image lives where the display reads it: painting is then all it takes to show it, and the process
// holds the one picture of the window.
std::unique_ptr<gdi::PixelMemory> SharedBacking(int width, int height) {
  struct Shared : gdi::PixelMemory {
    std::unique_ptr<display::SharedImage> image;
    std::uint32_t* Pixels() override { return reinterpret_cast<std::uint32_t*>(image->Pixels()); }
    bool Holds(std::uint32_t fill) const override { return image->Holds(fill); }
  };
  auto memory = std::make_unique<Shared>();
  memory->image = display::Current().NewSharedImage(width, height);
  if (!memory->image) return nullptr;
  return memory;
}

void Push(Window& w, bool owning = false) {
  display::SurfaceConfig c;
  const RECT whole = ScreenRect(w), r = ShownPart(w);
  c.x = r.left;
  c.y = r.top;
  c.width = std::max<int>(r.right - r.left, 1);
  c.height = std::max<int>(r.bottom - r.top, 1);
  c.visible = w.mapped;
  c.minimized = w.style & WS_MINIMIZE;
  c.topmost = w.exStyle & WS_EX_TOPMOST;
  c.acceptsFocus = !(w.exStyle & WS_EX_NOACTIVATE);
  c.enabled = !(w.style & WS_DISABLED);
  c.maximized = w.style & WS_MAXIMIZE;
  c.clickThrough = (w.exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
  // A top-level gets its display surface when it first shows, is given a picture or owns a window that has one:
  // windows that never show (the lists of combo boxes, forms made at start and shown later or never, message
  // windows) cost the display nothing.
  if (!w.surface && !c.visible && !w.pushedImage && !owning) return;
  Window* above = KeptAbove(w);
  if (above && !above->surface && above->parent == Desktop() && !above->destroyed)
    Push(*above, true);  // the display knows an owner by its surface
  c.owner = above ? above->surface : 0;
  c.modal = above && (above->style & WS_DISABLED) && !(w.style & WS_DISABLED);
  c.type = TypeOf(w, above);
  c.taskbar = OnTaskbar(w);
  if (c.taskbar) c.icon = DesktopIcon(w);
  c.title = w.text;
  ConfigureLayered(w, c);
  {
    std::lock_guard lk(Lock());
    c.below = SurfaceAbove(w);
  }
  const bool restacked = w.stackedBelow != c.below;
  w.stackedBelow = c.below;
  auto& d = display::Current();
  const bool made = !w.surface;
  if (made)
    w.surface = d.Create(c);
  else
    d.Configure(w.surface, c);
  w.surfaceRect = RECT{c.x, c.y, c.x + c.width, c.y + c.height};
  const POINT offset = c.minimized ? w.surfaceOffset : POINT{r.left - whole.left, r.top - whole.top};
  const bool offsetMoved = offset.x != w.surfaceOffset.x || offset.y != w.surfaceOffset.y;
  w.surfaceOffset = offset;
  if ((offsetMoved || made) && w.windowRgn) ApplyShape(w);  // a region given before the surface was made
  const RECT was = w.shownRect;
  w.shownRect = c.visible && !c.minimized ? RECT{c.x, c.y, c.x + c.width, c.y + c.height} : RECT{};
  const bool shownMoved = !EqualRect(&was, &w.shownRect);
  if (shownMoved) {  // what lies beneath the layered windows above its old and new place changed
    PresentLayeredAbove(&w, was);
    PresentLayeredAbove(&w, w.shownRect);
  } else if (restacked) {  // layered windows it passed, either way, have another picture beneath them
    PresentLayeredAbove(nullptr, w.shownRect);
  }
  if (w.style & WS_MINIMIZE) return;  // the minimised window keeps its image for the restore
  // A window that was never shown holds no image, unless one was given to it (a layered window's picture).
  if (!w.backing && !c.visible && !w.pushedImage) return;
  const int width = std::max<int>(whole.right - whole.left, 1), height = std::max<int>(whole.bottom - whole.top, 1);
  const bool fresh = !w.backing;
  try {
    if (fresh)
      w.backing = std::make_unique<gdi::OwnedSurface>(width, height, gdi::kNewBitmapPixel, SharedBacking);
    else if (w.backing->surface().width != width || w.backing->surface().height != height)
      w.backing->Resize(width, height);
  } catch (const std::bad_alloc&) {
    // No memory for the window's picture: it shows none (its paint finds no image) until it is given a size again,
    // rather than ending the program.
    w.backing.reset();
    return;
  }
  // The display applies the layered look as it presents: a new look shows only with the image presented again (a
  // form made layered at alpha 1 around a maximise would stay dark once the layered style goes). A window blended
  // here is blended again over what lies beneath its new place. A new image holds no picture yet, only the fill:
  // the painting a shown window is due, or the image pushed to a layered one, presents it once it has one.
  const std::uint64_t look = LayeredLook(c);
  if (look != w.surfaceLook || (w.composedHere && shownMoved) || offsetMoved) {
    w.surfaceLook = look;
    if (!fresh) PresentTop(w, RECT{0, 0, width, height});
  }
}

}  // namespace

namespace {

bool DueToPaint(const ThreadState& ts, const Window& w) { return w.thread.get() == &ts && Visible(w) && NeedsPaint(w); }

// The first window below `parent` (the topmost first, depth first) that the thread has to paint, within `filter`'s
// tree when one is given; `parent` is shown. A hidden window is passed over with all it holds: nothing in it shows,
// so nothing in it is due (most windows of the program are made hidden and stay so). The window list's lock is held.
Window* DueBelow(const ThreadState& ts, const Window& parent, HWND filter) {
  for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
    Window* c = *it;
    if (!(c->style & WS_VISIBLE)) continue;
    if (c->thread.get() == &ts && NeedsPaint(*c) && MatchesWindow(c->hwnd, filter)) return c;
    if (Window* inner = DueBelow(ts, *c, filter)) return inner;
  }
  return nullptr;
}

// Whether a window of the thread in the top-level's tree still has painting to do.
bool PaintDue(const ThreadState& ts, const Window& top) {
  if (gPaintsDue.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard lk(Lock());
  return DueToPaint(ts, top) || (Visible(top) && DueBelow(ts, top, nullptr));
}

// A top-level that appeared is erased and framed as it shows, then laid out and painted, child by child, over the
// messages that follow: the display is handed its picture once a run of paints after its showing has left nothing
// to paint in it (or the thread has nothing more to do), not its erased background first and the painting again.
void PresentPainted(ThreadState& ts, bool idle) {
  auto waiting = std::move(ts.awaitingPicture);
  ts.awaitingPicture.clear();
  for (auto [h, runs] : waiting) {
    auto top = Find(h);
    if (!top || !top->awaitingPicture) continue;
    if (!idle && (ts.paintRuns == runs || PaintDue(ts, *top))) {
      ts.awaitingPicture.emplace_back(h, runs);
      continue;
    }
    top->awaitingPicture = false;
    if (top->surface && top->backing)
      PresentArea(*top, {RECT{0, 0, top->backing->surface().width, top->backing->surface().height}});
  }
}

}  // namespace

void AwaitPicture(Window& top) {
  // A layered window's picture may be pushed rather than painted; another thread's window is its thread's to show.
  if (top.awaitingPicture || (top.exStyle & WS_EX_LAYERED) || top.thread.get() != &Current()) return;
  top.awaitingPicture = true;
  top.thread->awaitingPicture.emplace_back(top.hwnd, top.thread->paintRuns);
}

void FlushPresents(ThreadState& ts, bool idle) {
  ts.holdPresents = false;
  if (!ts.heldPresents.empty()) {
    auto held = std::move(ts.heldPresents);
    ts.heldPresents.clear();
    for (auto& [hwnd, areas] : held) {
      auto top = Find(hwnd);
      if (!top || !top->surface || !top->backing) continue;
      const auto& s = top->backing->surface();
      for (RECT& a : areas) a = Intersect(a, RECT{0, 0, s.width, s.height});  // it may have shrunk since
      PresentArea(*top, areas);
    }
  }
  if (!ts.awaitingPicture.empty()) PresentPainted(ts, idle);
}

// Moving one top-level changes what lies above its old and new neighbours too: those are told afresh, top first,
// so the display stacks every top-level as the desktop's list does.
void SyncSurface(Window& w) {
  if (w.parent != Desktop() || w.destroyed) return;
  Push(w);
  for (;;) {  // each round settles one window, top first
    HWND stale = nullptr;
    {
      std::lock_guard lk(Lock());
      display::SurfaceId above = 0;
      for (Window* n : Desktop()->children) {
        if (!n->surface || n->destroyed) continue;
        if (n->stackedBelow != above) {
          stale = n->hwnd;
          break;
        }
        above = n->surface;
      }
    }
    auto n = Find(stale);
    if (!n) return;
    Push(*n);
  }
}

void DestroySurface(Window& w) {
  if (w.surface) display::Current().Destroy(w.surface);
  const RECT was = w.shownRect;
  w.shownRect = {};
  PresentLayeredAbove(&w, was);
  w.surface = 0;
  w.backing.reset();
  ReleaseComposed(w);
}

void OnDestroyPaint(Window& w) {
  w.update = Region();
  w.framePending = w.erasePending = w.internalPaint = false;
  CountPaint(w);
  if (w.windowRgn) DeleteObject(w.windowRgn);
  w.windowRgn = nullptr;
}

bool NextPaint(ThreadState& ts, MSG* out, HWND filter, bool remove) {
  if (gPaintsDue.load(std::memory_order_relaxed) == 0) return false;
  Window* w;
  {
    std::lock_guard lk(Lock());
    w = DueBelow(ts, *Desktop(), filter);
  }
  if (!w) return false;
  if (remove) {
    w->internalPaint = false;
    CountPaint(*w);
  }
  *out = MSG{w->hwnd, WM_PAINT, 0, 0, Tick(), {}};
  out->pt = display::Current().ReportedPointerPosition();
  return true;
}

}  // namespace win::detail

namespace win {
using namespace detail;

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags) {
  if (!hwnd) {
    for (HWND t = GetTopWindow(nullptr); t; t = GetWindow(t, GW_HWNDNEXT)) RedrawWindow(t, rc, rgn, flags);
    return TRUE;
  }
  WindowPtr keep;
  Window* w = FindForQuery(hwnd, keep, true);
  if (!w) return FALSE;
  // A window not shown (or with its redraw off) takes no invalidation: its area is not worked out either (a control
  // changed many times while its redraw is held asks for this at every change).
  const auto takes = [&] {
    std::lock_guard lk(Lock());
    return Visible(*w) || (flags & RDW_VALIDATE);
  };
  if ((flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT)) && takes()) {
    Region area;
    bool whole = !rc && !rgn;
    if (rgn)
      area = RegionOf(rgn);
    else if (rc)
      area = Region(*rc);
    else
      area = Region(Offset(w->rect, -w->client.left, -w->client.top));  // everything, frame included
    std::lock_guard lk(Lock());
    bool frame = whole || !Region::Combine(area, Region(ClientBox(*w)), Region::Op::Diff).Empty();
    Invalidate(*w, area, frame, flags);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    // The window and its children paint one after another: held, their presents reach the display as one.
    ThreadState& ts = Current();
    const bool outer = !ts.holdPresents;
    ts.holdPresents = true;
    if (outer) ++ts.paintRuns;
    UpdateNow(hwnd, flags, true);
    if (outer) FlushPresents(ts);
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, rdwInvalidateAll);
  RECT client;
  if (!rc) {
    if (!GetClientRect(hwnd, &client)) return FALSE;
    rc = &client;
  }
  return RedrawWindow(hwnd, rc, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  RECT client;
  if (!rc) {
    if (!GetClientRect(hwnd, &client)) return FALSE;
    rc = &client;
  }
  return RedrawWindow(hwnd, rc, nullptr, RDW_VALIDATE);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
  if (!rgn) return ValidateRect(hwnd, nullptr);
  return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  if (erase) EraseNow(*w);
  bool any = !w->update.Empty();
  if (rc) *rc = any ? w->update.Box() : RECT{};
  return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  auto w = Get(hwnd);
  if (!w || !rgn) return ERROR;
  if (erase) EraseNow(*w);
  WriteRegion(w->update, rgn, nullptr);
  return w->update.Kind();
}

BOOL UpdateWindow(HWND hwnd) { return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = Get(hwnd);
  if (!w || !ps) return nullptr;
  SendNcPaint(*w);
  if (!Find(hwnd)) return nullptr;
  Region area = w->update;
  bool erase = w->erasePending;
  w->update = Region();
  w->erasePending = false;
  w->internalPaint = false;
  CountPaint(*w);
  HideCaretFor(hwnd);
  HRGN clip = gdi::NewRegion(area);
  HDC dc = GetDCEx(hwnd, clip, DCX_CACHE | DCX_INTERSECTRGN);
  DeleteObject(clip);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = area.Empty() ? RECT{} : area.Box();
  ps->fErase = FALSE;
  if (erase) ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  ShowCaretFor(hwnd);
  return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  WindowPtr w;
  if (hwnd) {
    w = Get(hwnd);
    if (!w) return nullptr;
  }
  if (!w || IsRoot(w.get())) {  // the screen: a DC that paints nothing, of the screen's size
    SIZE s = display::Current().ScreenSize();
    return gdi::CreateSurfaceDC(nullptr, {0, 0}, Region(RECT{0, 0, s.cx, s.cy}), s);
  }
  bool windowArea = flags & DCX_WINDOW;
  std::lock_guard lk(Lock());
  Window* top = TopLevelOf(w.get());
  Region vis = VisibleRegion(*w, windowArea, flags);
  if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    Region c = RegionOf(clip);
    vis = Region::Combine(vis, c, (flags & DCX_EXCLUDERGN) ? Region::Op::Diff : Region::Op::And);
  }
  if (HWND locked = gLocked; locked && !(flags & DCX_LOCKWINDOWUPDATE) && (locked == hwnd || IsChild(locked, hwnd)))
    vis = Region();
  if (flags & DCX_INTERSECTUPDATE) {
    Region u = w->update;
    if (windowArea) u.Offset(w->client.left - w->rect.left, w->client.top - w->rect.top);
    vis = Region::Combine(vis, u, Region::Op::And);
  }
  RECT area = windowArea ? w->rect : w->client;
  SIZE size{area.right - area.left, area.bottom - area.top};
  gdi::Surface* surface = top->backing ? &top->backing->surface() : nullptr;
  HDC dc = gdi::CreateSurfaceDC(surface, OffsetInTop(*w, windowArea), vis, size);
  if (auto* d = gdi::FindDC(dc)) d->window = hwnd;
  std::lock_guard dl(gDcMu);
  gDcs[dc] = {hwnd, windowArea};
  return dc;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE); }
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_WINDOW); }

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  PresentDc(dc);
  {
    std::lock_guard lk(gDcMu);
    gDcs.erase(dc);
  }
  return DeleteDC(dc) ? 1 : 0;
}

BOOL LockWindowUpdate(HWND hwnd) {
  if (!hwnd) {
    HWND was = gLocked.exchange(nullptr);
    if (was && IsWindow(was)) RedrawWindow(was, nullptr, nullptr, rdwInvalidateAll);
    return was ? TRUE : FALSE;
  }
  if (!Get(hwnd)) return FALSE;
  HWND expected = nullptr;
  return gLocked.compare_exchange_strong(expected, hwnd) ? TRUE : FALSE;
}

HWND WindowFromDC(HDC dc) {
  auto* d = gdi::FindDC(dc);
  return d ? d->window : nullptr;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRgn, RECT* updateRect,
                   UINT flags) {
  auto w = Get(hwnd);
  if (!w) return ERROR;
  RECT client = ClientBox(*w);
  RECT area = scroll ? Intersect(*scroll, client) : client;
  RECT clipRc = clip ? Intersect(*clip, client) : client;
  HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);
  Region exposed = MovePixels(dc, area, clipRc, dx, dy);
  ReleaseDC(hwnd, dc);
  {
    std::lock_guard lk(Lock());
    // Pending invalid parts inside the scrolled area move with the content.
    Region inside = Region::Combine(w->update, Region(area), Region::Op::And);
    Region rest = Region::Combine(w->update, Region(area), Region::Op::Diff);
    inside.Offset(dx, dy);
    inside = Region::Combine(inside, Region(clipRc), Region::Op::And);
    w->update = Region::Combine(rest, inside, Region::Op::Or);
    CountPaint(*w);
  }
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> kids;
    for (Window* c : w->children)
      if (!scroll || !Empty(Intersect(c->rect, area))) kids.push_back(c->hwnd);
    for (HWND k : kids) {
      auto c = Find(k);
      if (c)
        SetWindowPos(k, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  if (flags & SW_INVALIDATE) {
    HRGN r = gdi::NewRegion(exposed);
    RedrawWindow(hwnd, nullptr, r, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
    DeleteObject(r);
  }
  WriteRegion(exposed, updateRgn, updateRect);
  return exposed.Kind();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRgn, RECT* updateRect) {
  gdi::DC* d = gdi::FindDC(dc);
  if (!d) return FALSE;
  RECT all{0, 0, d->size.cx, d->size.cy};
  RECT area = scroll ? d->ToDevice(*scroll) : all;
  RECT clipRc = clip ? d->ToDevice(*clip) : all;
  Region exposed = MovePixels(dc, area, clipRc, dx, dy);
  POINT o = d->ToLogical({0, 0});
  exposed.Offset(o.x, o.y);
  WriteRegion(exposed, updateRgn, updateRect);
  PresentDc(dc);
  return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  auto w = Get(hwnd);
  if (!w) return 0;
  {
    std::lock_guard lk(Lock());
    if (w->windowRgn && w->windowRgn != rgn) DeleteObject(w->windowRgn);
    w->windowRgn = rgn;  // the window owns the region from now on
  }
  if (w->parent == Desktop() && w->surface) ApplyShape(*w);
  if (redraw && (w->style & WS_VISIBLE)) {
    if (w->IsChild() && w->parent && !IsRoot(w->parent)) {
      RECT pr = w->rect;
      RedrawWindow(w->parent->hwnd, &pr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    RedrawWindow(hwnd, nullptr, nullptr, rdwInvalidateAll);
  }
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  auto w = Get(hwnd);
  if (!w || !rgn || !w->windowRgn) return ERROR;
  return CombineRgn(rgn, w->windowRgn, nullptr, RGN_COPY);
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  auto w = Get(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  w->layerKey = key;
  w->layerAlpha = (flags & LWA_ALPHA) ? alpha : 255;
  w->layerFlags = flags;
  w->layerKeyed = flags & LWA_COLORKEY;
  w->layerPerPixel = false;
  w->pushedImage = false;
  SyncSurface(*w);
  if (w->backing) PresentTop(*w, RECT{0, 0, w->backing->surface().width, w->backing->surface().height});
  return TRUE;
}

std::uint64_t DisplaySurfaceOf(HWND hwnd) {
  auto w = Find(hwnd);
  return w ? w->surface : 0;
}

SIZE ImageSizeOf(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || !w->backing) return SIZE{0, 0};
  return SIZE{w->backing->surface().width, w->backing->surface().height};
}

std::size_t PresentingBytesOf(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return 0;
  return w->composed.capacity() * sizeof(std::uint32_t) + (w->surface ? display::Current().HeldBytes(w->surface) : 0);
}

BOOL GetTaskbarButtonGeometry(HWND hwnd, RECT* rect) {
  auto w = Find(hwnd);
  if (!w || !w->surface || !rect) return FALSE;
  const std::optional<RECT> r = display::Current().IconGeometry(w->surface);
  if (!r) return FALSE;
  *rect = *r;
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  auto w = Get(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->layerFlags) return FALSE;
  if (key) *key = w->layerKey;
  if (alpha) *alpha = w->layerAlpha;
  if (flags) *flags = w->layerFlags;
  return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* ptDst, SIZE* size, HDC src, POINT* ptSrc, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags) {
  auto w = Get(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED) || w->parent != Desktop()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UINT swp = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  if (!ptDst) swp |= SWP_NOMOVE;
  if (!size) swp |= SWP_NOSIZE;
  if (!(swp & SWP_NOMOVE) || !(swp & SWP_NOSIZE))
    SetWindowPos(hwnd, nullptr, ptDst ? ptDst->x : 0, ptDst ? ptDst->y : 0, size ? size->cx : 0, size ? size->cy : 0,
                 swp);
  w->layerKey = key;
  w->layerAlpha = (blend && (flags & ULW_ALPHA)) ? blend->SourceConstantAlpha : 255;
  w->layerFlags = 0;  // a window fed by UpdateLayeredWindow has no layered attributes
  w->layerKeyed = flags & ULW_COLORKEY;
  w->layerPerPixel = blend && (flags & ULW_ALPHA) && blend->AlphaFormat == AC_SRC_ALPHA && !(flags & ULW_OPAQUE);
  // Its image is the pushed one from now on: pending painting is dropped and none is asked for again.
  w->pushedImage = true;
  w->update = Region();
  w->erasePending = w->framePending = w->internalPaint = false;
  CountPaint(*w);
  SyncSurface(*w);
  if (src && w->backing) {
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_WINDOW | DCX_PARENTCLIP);
    if (auto* d = gdi::FindDC(dc))  // the whole image, shown or not
      gdi::SetSurfaceDC(dc, d->surface, d->origin, Region(RECT{0, 0, d->size.cx, d->size.cy}), d->size);
    POINT s = ptSrc ? *ptSrc : POINT{0, 0};
    BitBlt(dc, 0, 0, w->backing->surface().width, w->backing->surface().height, src, s.x, s.y, SRCCOPY);
    ReleaseDC(hwnd, dc);
    if (blend && blend->AlphaFormat == AC_SRC_ALPHA) {
      // The image is premultiplied: a colour above its alpha is no valid pixel and would show as garbage.
      auto& img = w->backing->surface();
      for (int y = 0; y < img.height; ++y)
        for (std::uint32_t *p = img.Row(y), *end = p + img.width; p != end; ++p) {
          std::uint32_t a = *p >> 24;
          std::uint32_t r = std::min((*p >> 16) & 0xFF, a), g = std::min((*p >> 8) & 0xFF, a),
                        b = std::min(*p & 0xFF, a);
          *p = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
  }
  PresentTop(*w,
             RECT{0, 0, w->backing ? w->backing->surface().width : 0, w->backing ? w->backing->surface().height : 0});
  return TRUE;
}

}  // namespace win
