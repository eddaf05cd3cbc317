// Skinned painting against the same work without the skin, each pair measured in the same run and reported as a
// ratio counter beside its aim (bench/aims.sh collects them):
//   - the console's main window with 40 tiles and filled logs repainted in "Opus" against the standard look, and
//     against one copy of the frame's bytes;
//   - every skinned control class of the main window painted in each state against the same control unskinned;
//   - the main form's non-client area (caption, borders, buttons) against a blit of the same area;
//   - a nine-slice image with stretched masked pieces against the same image tiled, and a section's alpha gradient
//     against a plain fill;
//   - one hundred hover changes of the mouse across the main window: time and messages handled, against the
//     standard look;
//   - a log's scroll bars (its non-client area) painted, against the same log in the standard look;
//   - one hundred lines appended to a log: time and repaints of its vertical bar, against the standard look.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/support/console_fixture.h"
#include "console/Hooks.h"
#include "console/Kontroller.h"
#include "console/Peremennie.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/controls/sMemo.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sConst.h"

namespace {

using bench::Seconds;

// ---- The console's main window, skinned or not ------------------------------------------------------------------

// The main window with 40 tiles and 200 lines in each log.
struct Console : bench::ConsoleWindow {
  static Console& Get() {
    static Console c = [] {
      Console made{bench::ConsoleWindow::Open()};
      console::SozdatLTR(u"89161234567");
      const int kinds[] = {0, 1, 3, 5, 6};
      for (int i = 1; i < 40; ++i) console::dobavit_ustroistvo(kinds[i % 5], rtl::Format(u"%.3d", {i}));
      made.form->perestroit_plitki();
      for (skin::TsMemo* log : {made.form->sMemo1, made.form->sMemo2, made.form->sMemo3})
        for (int i = 0; i < 200; ++i)
          log->Lines()->Add(rtl::Format(u"12:00:%.2d Ответ устройства %.3d принят", {i % 60, i % 40}));
      forms::Application->ProcessMessages();
      return made;
    }();
    return c;
  }
};

void Repaint(win::HWND h) {
  win::RedrawWindow(h, nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
}

void MainWindowRepaint(benchmark::State& state) {
  Console& c = Console::Get();
  const win::HWND h = c.form->Handle();
  win::RECT r;
  win::GetWindowRect(h, &r);
  const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * (r.bottom - r.top) * 4;
  std::vector<char> from(bytes, 1), to(bytes);
  double skinned = 0, standard = 0, copy = 0;
  for (auto _ : state) {
    c.Skinned(true);
    skinned += Seconds([&] { Repaint(h); }, 5);
    c.Skinned(false);
    standard += Seconds([&] { Repaint(h); }, 5);
    copy += Seconds(
        [&] {
          std::memcpy(to.data(), from.data(), bytes);
          benchmark::ClobberMemory();
        },
        5);
  }
  c.Skinned(true);
  state.counters["skinned_ms"] = skinned * 1e3 / (5.0 * state.iterations());
  state.counters["standard_ms"] = standard * 1e3 / (5.0 * state.iterations());
  state.counters["memcpy_ms"] = copy * 1e3 / (5.0 * state.iterations());
  state.counters["ratio"] = skinned / standard;  // aim: 2
  state.counters["ratio_memcpy"] = skinned / copy;
}
BENCHMARK(MainWindowRepaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- Every skinned control class in each state -------------------------------------------------------------------

// The first visible control of each class on the main window (its shown page), in the order met.
std::vector<forms::TControl*> ControlsByClass() {
  std::vector<forms::TControl*> out;
  std::map<std::u16string, bool> seen;
  std::function<void(forms::TWinControl*)> walk = [&](forms::TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      forms::TControl* ctl = parent->Controls(i);
      if (!ctl->Visible()) continue;
      auto* win = dynamic_cast<forms::TWinControl*>(ctl);
      if (win && !win::IsWindowVisible(win->Handle())) continue;
      const std::u16string name = ctl->ClassName();
      if (name.rfind(u"Ts", 0) == 0 && !seen[name]) {
        seen[name] = true;
        out.push_back(ctl);
      }
      if (win) walk(win);
    }
  };
  walk(Console::Get().form);
  return out;
}

void PaintControl(forms::TControl* ctl) {
  if (auto* win = dynamic_cast<forms::TWinControl*>(ctl)) {
    Repaint(win->Handle());
    return;
  }
  const forms::TRect r = ctl->BoundsRect();
  const win::HWND parent = ctl->Parent()->Handle();
  win::InvalidateRect(parent, &r, win::TRUE);
  win::UpdateWindow(parent);
}

struct ControlState {
  const char* name;
  std::function<bool(forms::TControl*)> enter;  // false: the state does not apply to the control
  std::function<void(forms::TControl*)> leave;
};

const std::vector<ControlState>& States() {
  static const std::vector<ControlState> states = {
      {"normal", [](forms::TControl*) { return true; }, [](forms::TControl*) {}},
      {"hot",
       [](forms::TControl* c) {
         c->Perform(forms::CM_MOUSEENTER, 0, reinterpret_cast<win::LPARAM>(c));
         return true;
       },
       [](forms::TControl* c) { c->Perform(forms::CM_MOUSELEAVE, 0, reinterpret_cast<win::LPARAM>(c)); }},
      {"focused",
       [](forms::TControl* c) {
         auto* w = dynamic_cast<forms::TWinControl*>(c);
         if (!w || !w->CanFocus()) return false;
         w->SetFocus();
         return true;
       },
       [](forms::TControl*) { win::SetFocus(Console::Get().form->Handle()); }},
      {"disabled",
       [](forms::TControl* c) {
         c->SetEnabled(false);
         return true;
       },
       [](forms::TControl* c) { c->SetEnabled(true); }},
  };
  return states;
}

void ControlPaint(benchmark::State& state, forms::TControl* ctl, const ControlState* st) {
  Console& c = Console::Get();
  double skinned = 0, standard = 0;
  constexpr int kPaints = 10;
  for (auto _ : state) {
    for (bool on : {true, false}) {
      c.Skinned(on);
      st->enter(ctl);
      forms::Application->ProcessMessages();
      const double t = Seconds([&] { PaintControl(ctl); }, kPaints);
      (on ? skinned : standard) += t;
      st->leave(ctl);
      forms::Application->ProcessMessages();
    }
  }
  c.Skinned(true);
  state.counters["skinned_us"] = skinned * 1e6 / (kPaints * static_cast<double>(state.iterations()));
  state.counters["standard_us"] = standard * 1e6 / (kPaints * static_cast<double>(state.iterations()));
  state.counters["ratio"] = skinned / standard;  // aim: 3
}

void RegisterControlBenchmarks() {
  Console::Get();
  for (forms::TControl* ctl : ControlsByClass())
    for (const ControlState& st : States()) {
      if (!st.enter(ctl)) continue;
      st.leave(ctl);
      const std::string name = "ControlPaint/" + rtl::StringToUtf8(ctl->ClassName()) + "/" + st.name;
      benchmark::RegisterBenchmark(name.c_str(), ControlPaint, ctl, &st)->Unit(benchmark::kMicrosecond)->Iterations(20);
    }
  forms::Application->ProcessMessages();
}

// ---- The non-client area --------------------------------------------------------------------------------------------

void NonClientPaint(benchmark::State& state) {
  Console& c = Console::Get();
  c.Skinned(true);
  const win::HWND h = c.form->Handle();
  win::RECT r;
  win::GetWindowRect(h, &r);
  const int w = r.right - r.left, ht = r.bottom - r.top;
  win::HDC screen = win::GetDC(nullptr);
  win::HDC src = win::CreateCompatibleDC(screen), dst = win::CreateCompatibleDC(screen);
  win::HBITMAP a = win::CreateCompatibleBitmap(screen, w, ht), b = win::CreateCompatibleBitmap(screen, w, ht);
  win::SelectObject(src, a);
  win::SelectObject(dst, b);
  double paint = 0, blit = 0;
  constexpr int kTimes = 20;
  for (auto _ : state) {
    paint += Seconds([&] { win::SendMessageW(h, win::WM_NCPAINT, 1, 0); }, kTimes);
    blit += Seconds([&] { win::BitBlt(dst, 0, 0, w, ht, src, 0, 0, win::SRCCOPY); }, kTimes);
  }
  win::DeleteDC(src);
  win::DeleteDC(dst);
  win::DeleteObject(a);
  win::DeleteObject(b);
  win::ReleaseDC(nullptr, screen);
  state.counters["ncpaint_us"] = paint * 1e6 / (kTimes * static_cast<double>(state.iterations()));
  state.counters["blit_us"] = blit * 1e6 / (kTimes * static_cast<double>(state.iterations()));
  state.counters["ratio"] = paint / blit;  // aim: 3
}
BENCHMARK(NonClientPaint)->Unit(benchmark::kMicrosecond)->Iterations(20);

// ---- Nine-slice and gradients ----------------------------------------------------------------------------------------

// A 30 x 30 skin image with 8-pixel borders and a mask below it, as a button face of a skin.
struct NineSliceImage {
  forms::TBitmap bmp;
  skin::TsMaskData m;
  rtl::TObject owner;
  explicit NineSliceImage(int drawMode) {
    bmp.SetPixelFormat(forms::TPixelFormat::pf32bit);
    bmp.SetSize(30, 60);
    for (int y = 0; y < 60; ++y) {
      auto* row = static_cast<std::uint32_t*>(bmp.ScanLine(y));
      for (int x = 0; x < 30; ++x)
        row[x] = y < 30 ? 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | 0x40 : (x + y) % 3 ? 0xFF000000u : 0xFF808080u;
    }
    m.Bmp = &bmp;
    m.R = forms::TRect{0, 0, 30, 60};
    m.ImageCount = 1;
    m.MaskType = 1;
    m.DrawMode = drawMode;
    m.Manager = &owner;
    m.WL = m.WT = m.WR = m.WB = 8;
    m.Width = 30;
    m.Height = 30;
  }
};

void NineSlice(benchmark::State& state) {
  NineSliceImage stretched(1 | 4), tiled(0);
  forms::TBitmap target;
  target.SetPixelFormat(forms::TPixelFormat::pf32bit);
  target.SetSize(200, 40);
  const forms::TRect r{0, 0, 200, 40};
  skin::PaintSkinImage(&target, r, skin::acEmptyCacheInfo, false, 0, stretched.m);  // the first paint resamples
  double s = 0, t = 0;
  constexpr int kTimes = 50;
  for (auto _ : state) {
    s += Seconds([&] { skin::PaintSkinImage(&target, r, skin::acEmptyCacheInfo, false, 0, stretched.m); }, kTimes);
    t += Seconds([&] { skin::PaintSkinImage(&target, r, skin::acEmptyCacheInfo, false, 0, tiled.m); }, kTimes);
  }
  state.counters["stretched_us"] = s * 1e6 / (kTimes * static_cast<double>(state.iterations()));
  state.counters["tiled_us"] = t * 1e6 / (kTimes * static_cast<double>(state.iterations()));
  state.counters["ratio"] = s / t;  // aim: 2
}
BENCHMARK(NineSlice)->Unit(benchmark::kMicrosecond)->Iterations(50);

// ---- The mouse across the main window --------------------------------------------------------------------------------

// One hundred moves, each onto another control of the main window (a hover change), with the messages that follow
// handled; the messages handled are counted through the window manager's trace.
void HoverChanges(benchmark::State& state) {
  Console& c = Console::Get();
  std::vector<win::POINT> points;
  for (forms::TControl* ctl : ControlsByClass()) {
    forms::TPoint p = ctl->ClientToScreen(forms::TPoint{ctl->Width() / 2, ctl->Height() / 2});
    points.push_back({p.x, p.y});
  }
  auto run = [&](std::size_t& handled) {
    win::trace::Clear();
    win::trace::Enable(true);
    for (int i = 0; i < 100; ++i) {
      const win::POINT p = points[i % points.size()];
      display::Event e;
      e.kind = display::EventKind::MouseMove;
      e.x = p.x;
      e.y = p.y;
      display::Headless().Inject(e);
      forms::Application->ProcessMessages();
    }
    win::trace::Enable(false);
    handled += win::trace::Take().size();
  };
  double skinned = 0, standard = 0;
  std::size_t skinnedMsgs = 0, standardMsgs = 0;
  for (auto _ : state) {
    c.Skinned(true);
    skinned += Seconds([&] { run(skinnedMsgs); }, 1);
    c.Skinned(false);
    standard += Seconds([&] { run(standardMsgs); }, 1);
  }
  c.Skinned(true);
  const double n = static_cast<double>(state.iterations());
  state.counters["skinned_ms"] = skinned * 1e3 / n;
  state.counters["standard_ms"] = standard * 1e3 / n;
  state.counters["skinned_messages"] = static_cast<double>(skinnedMsgs) / n;
  state.counters["standard_messages"] = static_cast<double>(standardMsgs) / n;
  state.counters["ratio"] = skinned / standard;
}
BENCHMARK(HoverChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- A log's scroll bars -------------------------------------------------------------------------------------------

// The main window's event log as it is now (switching the skin on or off gives it a new window): its window and a
// pixel on its vertical bar, which lies right of the client area.
struct EventLog {
  win::HWND h;
  win::POINT mark;  // window coordinates
  EventLog() : h(Console::Get().form->sMemo1->Handle()) {
    win::RECT w, cr;
    win::GetWindowRect(h, &w);
    win::GetClientRect(h, &cr);
    win::POINT p{cr.right, cr.bottom / 2};
    win::ClientToScreen(h, &p);
    mark = {p.x - w.left + 3, p.y - w.top};
  }
};

// The log's frame and both bars painted (WM_NCPAINT), skinned against the standard look.
void ScrollBarsPaint(benchmark::State& state) {
  Console& c = Console::Get();
  double skinned = 0, standard = 0;
  constexpr int kTimes = 50;
  for (auto _ : state) {
    for (bool on : {true, false}) {
      c.Skinned(on);
      const EventLog log;
      (on ? skinned : standard) += Seconds([&] { win::SendMessageW(log.h, win::WM_NCPAINT, 1, 0); }, kTimes);
    }
  }
  c.Skinned(true);
  state.counters["skinned_us"] = skinned * 1e6 / (kTimes * static_cast<double>(state.iterations()));
  state.counters["standard_us"] = standard * 1e6 / (kTimes * static_cast<double>(state.iterations()));
  state.counters["ratio"] = skinned / standard;  // aim: 3
}
BENCHMARK(ScrollBarsPaint)->Unit(benchmark::kMicrosecond)->Iterations(20);

// One hundred lines appended to the log as the console writes them, each followed by the messages it causes; then
// one hundred timer messages of the log's own (they change nothing it shows). A marker pixel set on the vertical
// bar before each line or tick tells whether it repainted the bar.
void LogLines(benchmark::State& state) {
  Console& c = Console::Get();
  constexpr win::COLORREF kMarker = 0x123456;
  constexpr win::UINT_PTR kOwnTimer = 77;
  auto repainted = [](const EventLog& Log, const std::function<void()>& Step) {
    const win::HDC dc = win::GetWindowDC(Log.h);
    win::SetPixel(dc, Log.mark.x, Log.mark.y, kMarker);
    Step();
    const bool gone = win::GetPixel(dc, Log.mark.x, Log.mark.y) != kMarker;
    win::ReleaseDC(Log.h, dc);
    return gone;
  };
  auto run = [&](std::size_t& Repaints) {
    const EventLog log;
    for (int i = 0; i < 100; ++i)
      Repaints += repainted(log, [&] {
        c.form->Zhurnal(console::Log::Sobytiya, rtl::Format(u"Ответ устройства %.3d принят", {i % 40}));
        forms::Application->ProcessMessages();
      });
  };
  auto ticks = [&](std::size_t& Repaints) {
    const EventLog log;
    for (int i = 0; i < 100; ++i)
      Repaints += repainted(log, [&] {
        win::SendMessageW(log.h, win::WM_TIMER, kOwnTimer, 0);
        forms::Application->ProcessMessages();
      });
  };
  double skinned = 0, standard = 0;
  std::size_t skinnedRepaints = 0, standardRepaints = 0, skinnedTicks = 0, standardTicks = 0;
  for (auto _ : state) {
    c.Skinned(true);
    skinned += Seconds([&] { run(skinnedRepaints); }, 1);
    ticks(skinnedTicks);
    c.Skinned(false);
    standard += Seconds([&] { run(standardRepaints); }, 1);
    ticks(standardTicks);
  }
  c.Skinned(true);
  const double n = static_cast<double>(state.iterations());
  state.counters["skinned_ms"] = skinned * 1e3 / n;
  state.counters["standard_ms"] = standard * 1e3 / n;
  state.counters["skinned_bar_repaints"] = static_cast<double>(skinnedRepaints) / n;
  state.counters["standard_bar_repaints"] = static_cast<double>(standardRepaints) / n;
  state.counters["skinned_tick_repaints"] = static_cast<double>(skinnedTicks) / n;
  state.counters["standard_tick_repaints"] = static_cast<double>(standardTicks) / n;
  state.counters["ratio"] = skinned / standard;  // aim: 3
}
BENCHMARK(LogLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterControlBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
