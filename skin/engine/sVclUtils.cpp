// Window routines of the skin library.
#include "skin/engine/sVclUtils.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/forms/buttons.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/toolbar.h"
#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace detail {
void StopVclUtilsEntryPoints();  // the entry points' part of StopVclUtils
}  // namespace detail

namespace {

using GetDpiForMonitorProc = long (*)(win::HMONITOR, int, unsigned*, unsigned*);
GetDpiForMonitorProc getDpiForMonitor = nullptr;
win::HMODULE shcoreModule = nullptr;  // loaded at start for getDpiForMonitor, freed at shutdown
bool vclUtilsStarted = false;
bool paintingGraphicChildren = false;

// The bitmap the graphic children are painted in. A container with graphic children asks for one on every paint,
// so it is kept while the size asked for stays the same, and filled with a new bitmap's pixels before each use so
// that the children are painted over the same pixels as in a new one. It lives as long as the program.
TBitmap* ChildrenBitmap(int Width, int Height) {
  static TBitmap* kept = nullptr;
  static std::uint32_t blank = 0;
  if (kept && kept->Width() == Width && kept->Height() == Height) {
    PixelRows rows;
    if (rows.Open(kept)) {
      for (int y = 0; y < rows.height; ++y) std::fill_n(rows.Row(y), rows.width, blank);
      return kept;
    }
  }
  delete kept;
  kept = NewBitmap32(Width, Height);
  PixelRows rows;
  if (rows.Open(kept)) blank = rows.At(0, 0);
  return kept;
}

bool HasState(const rtl::TComponent* C, rtl::TComponentState Bits) { return C && (C->ComponentState() & Bits) != 0; }
bool Designing(const rtl::TComponent* C) { return HasState(C, rtl::csDesigning); }

// The system's version does not change while the program runs; the density questions ask for it on every message.
int PlatformMajorVersion() {
  static const int major = [] {
    win::OSVERSIONINFOW info;
    return win::GetVersionExW(&info) ? static_cast<int>(info.dwMajorVersion) : 0;
  }();
  return major;
}

TColor Rgb(TColor C) { return static_cast<TColor>(forms::ColorToRGB(C)); }

// The skin's palette colours, mixed as they stand. acGridWnd's Mix resolves a control's system colours first
// (ColorToRGB), which would read any colour with its top bit set as a system colour: not one routine.
TColor Mix(TColor A, TColor B, int W) {
  return static_cast<TColor>(
      MixColorsWeighted(static_cast<std::uint32_t>(A), static_cast<std::uint32_t>(B), static_cast<std::uint8_t>(W)));
}

}  // namespace

// ---- Mouse, windows and colours -------------------------------------------------------------------------------
void GetMouseCursorPos(TPoint& P) {
  if (!win::GetCursorPos(&P)) P = TPoint{0, 0};
}

TColor ResolveSkinColor(TColor Color, TsSkinManager* Manager) {
  if (Color >= 0) return Rgb(Color);
  TsSkinManager* m = Manager ? Manager : DefaultManager();
  if (!m || !(m->IsActive() || m->IsSkinChanging())) {
    const auto low = static_cast<std::uint32_t>(Color) & 0xFFFFFF;
    return low > 100 ? static_cast<TColor>(low) : Rgb(Color);
  }
  using P = TacPaletteColors;
  auto pc = [m](P c) { return m->PaletteColor(c); };
  TacSkinData* sd = m->CommonSkinData(96);
  // State k of a standard section: its colour or font colour; Fallback when the skin has no such section.
  auto section = [&](TacSection s, int k, bool font, TColor fallback) {
    const int i = m->SkinCommonInfo.Sections[static_cast<size_t>(s)];
    if (!sd || i < 0 || i >= static_cast<int>(sd->gd.size())) return fallback;
    const TsGenState& st = sd->gd[static_cast<size_t>(i)].Props[static_cast<size_t>(k)];
    return font ? st.FontColor.Color : st.Color;
  };
  const auto v = static_cast<std::uint32_t>(Color);
  switch (v) {
    case 0xF1000001u: return pc(P::pcMainColor);
    // Deliberate: the menu bar colour stands in the colour table twice, with the main colour and with the focused
    // selection colour; the first row is taken, as a lookup in table order answers: the bar is part of the form's frame
    // and is drawn in the form's colour, not in that of a selected item.
    case 0xFF00001Eu: return pc(P::pcMainColor);
    case 0xFF00006Cu: return pc(P::pcEditText_Alert);
    case 0xFF0000A2u: return pc(P::pcBtnRedTextActive);
    case 0xFF0000B4u: return pc(P::pcBtnRedText);
    case 0xFF003E0Au: return pc(P::pcEditText_Ok);
    case 0xFF004C4Cu: return pc(P::pcEditText_Warning);
    case 0xFF008E00u: return pc(P::pcBtnGreenTextActive);
    case 0xFF28851Au: return pc(P::pcBtnGreenText);
    case 0xFF0098C6u: return pc(P::pcBtnYellowTextActive);
    case 0xFF00A5D7u: return pc(P::pcBtnYellowText);
    case 0xFF916000u: return pc(P::pcBtnBlueTextActive);
    case 0xFFAE7400u: return pc(P::pcBtnBlueText);
    case 0xFFBAEFFFu: return pc(P::pcBtnToneYellowActive);
    case 0xFFCAF3FFu: return pc(P::pcBtnToneYellow);
    case 0xFFBAFFFFu: return pc(P::pcEditBG_Warning);
    case 0xFFC9FFD2u: return pc(P::pcEditBG_Ok);
    case 0xFFDBDBFFu: return pc(P::pcEditBG_Alert);
    case 0xFFBDBDFFu: return pc(P::pcBtnToneRedActive);
    case 0xFFD5D5FFu: return pc(P::pcBtnToneRed);
    case 0xFFCDFFB4u: return pc(P::pcBtnToneGreenActive);
    case 0xFFE1FFD2u: return pc(P::pcBtnToneGreen);
    case 0xFFFFE9BEu: return pc(P::pcBtnToneBlueActive);
    case 0xFFFFEDC9u: return pc(P::pcBtnToneBlue);
    default: break;
  }
  if (Color == forms::clScrollBar || Color == forms::clBackground || Color == forms::clMenu ||
      Color == forms::clAppWorkSpace || Color == forms::clBtnFace)
    return pc(P::pcMainColor);
  if (Color == forms::clActiveCaption || Color == forms::clGradientInactiveCaption)
    return section(TacSection::ssFormTitle, 1, false, pc(P::pcMainColor));
  if (Color == forms::clInactiveCaption || Color == forms::clMenuHighlight)
    return section(TacSection::ssFormTitle, 0, false, pc(P::pcMainColor));
  if (Color == forms::clCaptionText) return section(TacSection::ssFormTitle, 1, true, pc(P::pcLabelText));
  if (Color == forms::clInactiveCaptionText) return section(TacSection::ssFormTitle, 0, true, pc(P::pcLabelText));
  if (Color == forms::clWindowFrame || Color == forms::clActiveBorder || Color == forms::clInactiveBorder)
    return pc(P::pcBorder);
  if (Color == forms::clMenuText || Color == forms::clBtnText) return pc(P::pcLabelText);
  if (Color == forms::clHighlight) return pc(P::pcSelectionBG_Focused);
  if (Color == forms::clHighlightText) return pc(P::pcSelectionText_Focused);
  if (Color == forms::clBtnShadow || Color == forms::cl3DDkShadow) return Mix(pc(P::pcMainColor), 0, 180);
  if (Color == forms::clGrayText) return Mix(pc(P::pcMainColor), pc(P::pcLabelText), 127);
  if (Color == forms::clBtnHighlight) return Mix(pc(P::pcMainColor), pc(P::pcSelectionBG_Focused), 127);
  if (Color == forms::cl3DLight) return Mix(pc(P::pcMainColor), 0xFFFFFF, 180);
  if (Color == forms::clInfoText) return section(TacSection::ssHint, 0, true, pc(P::pcEditText));
  if (Color == forms::clInfoBk) return section(TacSection::ssHint, 0, false, pc(P::pcEditBG));
  if (Color == forms::clWindowText) return pc(P::pcEditText);
  if (Color == forms::clWindow) return pc(P::pcEditBG);
  if (Color == forms::clGradientActiveCaption) return pc(P::pcWebTextHot);
  return Rgb(Color);
}

win::HWND TopLevelParentWindow(win::HWND Wnd) {
  while (win::HWND p = win::GetParent(Wnd)) Wnd = p;
  return Wnd;
}

bool IsSameOrChildWindow(win::HWND Wnd, win::HWND Ancestor) {
  if (!Wnd || !Ancestor) return false;
  return Wnd == Ancestor || win::IsChild(Ancestor, Wnd);
}

bool IsMouseOverControl(forms::TControl* Control) {
  if (!Control || !Control->Visible()) return false;
  TPoint cursor{};
  GetMouseCursorPos(cursor);
  if (auto* w = dynamic_cast<forms::TWinControl*>(Control)) {
    if (!w->HandleAllocated()) return false;
    TRect r{};
    win::GetWindowRect(w->Handle(), &r);
    if (!win::PtInRect(&r, cursor)) return false;
    return IsSameOrChildWindow(win::WindowFromPoint(cursor), w->Handle());
  }
  forms::TWinControl* parent = Control->Parent();
  if (!parent || !parent->HandleAllocated()) return false;
  forms::TCustomForm* form = forms::GetParentForm(Control);
  if (forms::Application && forms::Application->ModalLevel() > 0 && form) {
    const auto style = static_cast<std::uint32_t>(win::GetWindowLongW(form->Handle(), win::GWL_STYLE));
    if (form != forms::Screen->ActiveForm() && !(style & win::WS_POPUP)) return false;
  }
  if (!form && !win::IsWindowEnabled(TopLevelParentWindow(parent->Handle()))) return false;
  const TPoint p = Control->ScreenToClient(cursor);
  if (p.x < 0 || p.y < 0 || p.x >= Control->Width() || p.y >= Control->Height()) return false;
  win::HDC dc = win::GetDC(parent->Handle());
  TRect clip{};
  win::GetClipBox(dc, &clip);
  win::ReleaseDC(parent->Handle(), dc);
  const TPoint inParent{p.x + Control->Left(), p.y + Control->Top()};
  return win::PtInRect(&clip, inParent) != 0;
}

bool IsMouseOverWindow(win::HWND Wnd) {
  if (!Wnd || !win::IsWindowVisible(Wnd)) return false;
  TPoint cursor{};
  GetMouseCursorPos(cursor);
  TRect wr{};
  win::GetWindowRect(Wnd, &wr);
  // What the window shows lies within its rectangle: a cursor outside needs no look at its visible part.
  if (!win::PtInRect(&wr, cursor)) return false;
  win::HDC dc = win::GetWindowDC(Wnd);
  TRect clip{};
  const int kind = win::GetClipBox(dc, &clip);
  win::ReleaseDC(Wnd, dc);
  if (kind != win::SIMPLEREGION) return false;
  win::OffsetRect(&clip, wr.left, wr.top);
  return win::PtInRect(&clip, cursor) != 0;
}

forms::TControl* ControlUnderMouse() {
  if (TsSkinManager* m = DefaultManager(); m && m->ActiveGraphControl()) return m->ActiveGraphControl();
  TPoint cursor{};
  GetMouseCursorPos(cursor);
  forms::TWinControl* w = forms::FindControl(win::WindowFromPoint(cursor));
  if (!w) return nullptr;
  const TPoint p = w->ScreenToClient(cursor);
  for (int i = w->ControlCount() - 1; i >= 0; --i) {
    forms::TControl* c = w->Controls(i);
    if (c->Visible() && win::PtInRect(&static_cast<const TRect&>(c->BoundsRect()), p)) return c;
  }
  return w;
}

void ForAllChildControls(forms::TControl* Control, std::intptr_t Value,
                         void (*Proc)(forms::TControl* Child, std::intptr_t Value)) {
  auto* w = dynamic_cast<forms::TWinControl*>(Control);
  if (!w || !Proc) return;
  for (int i = 0; i < w->ControlCount(); ++i) {
    forms::TControl* c = w->Controls(i);
    Proc(c, Value);
    if (dynamic_cast<forms::TWinControl*>(c)) ForAllChildControls(c, Value, Proc);
  }
}

void ClearRectsAlpha(const TRects& Rects, TBitmap* Bitmap) {
  if (!Bitmap) return;
  for (const TRect& r : Rects) FillColorRect(Bitmap, r, 0, 0);
}

bool SetWindowLayered(win::HWND Wnd, bool Layered, std::uint8_t Alpha) {
  const auto ex = static_cast<std::uint32_t>(win::GetWindowLongW(Wnd, win::GWL_EXSTYLE));
  if (!Layered || !LayeredWindowsSupported()) {
    const auto style = static_cast<std::uint32_t>(win::GetWindowLongW(Wnd, win::GWL_STYLE));
    win::SetWindowLongW(Wnd, win::GWL_STYLE, static_cast<win::LONG>(style & ~win::WS_VISIBLE));
    win::SetWindowLongW(Wnd, win::GWL_EXSTYLE, static_cast<win::LONG>(ex & ~win::WS_EX_LAYERED));
    return false;
  }
  const bool wasLayered = (ex & win::WS_EX_LAYERED) != 0;
  win::SetWindowLongW(Wnd, win::GWL_EXSTYLE, static_cast<win::LONG>(ex | win::WS_EX_LAYERED));
  win::SetLayeredWindowAttributes(Wnd, 0, Alpha, win::LWA_ALPHA);
  return !wasLayered;
}

std::function<forms::THintWindow*(const String& Text, const TPoint& P)> AlphaHintsShowText;

forms::THintWindow* ShowHintText(const String& Text, const TPoint& P) {
  if (AlphaHintsShowText) return AlphaHintsShowText(Text, P);
  if (Text.empty() || !forms::Application) return nullptr;
  forms::THintWindow* hint = forms::Application->HintWindowClass
                                 ? forms::Application->HintWindowClass(forms::Application)
                                 : new forms::THintWindow(forms::Application);
  hint->SetVisible(false);
  hint->SetColor(forms::clInfoBk);
  TRect r = hint->CalcHintRect(800, Text, nullptr);
  win::OffsetRect(&r, P.x + 8, P.y + 16);
  const TRect area = GetWorkAreaAtPoint(P);
  if (!win::IsRectEmpty(&area)) {
    if (r.right > area.right) win::OffsetRect(&r, area.right - r.right, 0);
    if (r.bottom > area.bottom) win::OffsetRect(&r, 0, area.bottom - r.bottom);
  }
  hint->HandleNeeded();
  if (SendSkinCommand(hint->Handle(), skcIsSkinned, 0) == 1) {
    hint->ActivateHint(r, Text);
    return hint;
  }
  hint->SetCaption(Text);
  r.bottom += 4;
  win::SetWindowLongPtrW(hint->Handle(), win::GWLP_HWNDPARENT,
                         reinterpret_cast<win::LONG_PTR>(forms::Application->Handle()));
  win::SetWindowPos(hint->Handle(), win::HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    win::SWP_NOACTIVATE);
  // Fading in needs AnimateWindow, which the platform does not offer: the hint shows at once.
  win::ShowWindow(hint->Handle(), win::SW_SHOWNOACTIVATE);
  hint->Invalidate();
  return hint;
}

void ForceWindowResize(forms::TCustomForm* Form, win::HWND Wnd) {
  if (!Form || !Wnd) return;
  if (Form->Constraints()->MinHeight() != 0 && Form->Height() == Form->Constraints()->MinHeight()) return;
  if (Form->Constraints()->MinWidth() != 0 && Form->Width() == Form->Constraints()->MinWidth()) return;
  TRect r{};
  win::GetWindowRect(Wnd, &r);
  const win::UINT flags = win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOREDRAW | win::SWP_NOACTIVATE |
                          win::SWP_NOOWNERZORDER | win::SWP_NOSENDCHANGING;
  Form->DisableAlign();
  win::SetWindowPos(Wnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - 1, flags);
  win::SetWindowPos(Wnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, flags);
  Form->EnableAlign();
}

// ---- Painting controls into bitmaps ---------------------------------------------------------------------------
namespace {

// The children of an MDI frame lie in its client window, which paints only its own background: each shown child is
// painted at its place (the lowest first), and the places are then kept from the frame's own painting. DC is the
// bitmap's, with the frame's origin at (X, Y).
void PaintMDIChildrenFirst(TBitmap* Bitmap, forms::TCustomForm* Frame, int X, int Y, win::HDC DC) {
  const win::HWND client = Frame->ClientHandle();
  if (!client) return;
  TRect frame{}, area{};
  win::GetWindowRect(Frame->Handle(), &frame);
  win::GetClientRect(client, &area);
  win::MapWindowPoints(client, nullptr, reinterpret_cast<win::POINT*>(&area), 2);
  win::OffsetRect(&area, -frame.left, -frame.top);
  std::vector<std::pair<forms::TWinControl*, TRect>> shown;  // top first
  for (win::HWND w = win::GetWindow(client, win::GW_CHILD); w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
    auto* child = dynamic_cast<forms::TCustomForm*>(forms::FindControl(w));
    if (!child || !win::IsWindowVisible(w)) continue;
    TRect r{};
    win::GetWindowRect(w, &r);
    win::OffsetRect(&r, -frame.left, -frame.top);
    shown.emplace_back(child, r);
  }
  const int saved = win::SaveDC(DC);
  win::IntersectClipRect(DC, area.left, area.top, area.right, area.bottom);
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    PaintControlToBitmap(Bitmap, it->first, X + it->second.left, Y + it->second.top);
  win::RestoreDC(DC, saved);
  for (const auto& [child, r] : shown) {
    TRect seen{};
    if (win::IntersectRect(&seen, &r, &area)) win::ExcludeClipRect(DC, seen.left, seen.top, seen.right, seen.bottom);
  }
}

}  // namespace

void PaintControlToBitmap(TBitmap* Bitmap, forms::TControl* Control, int X, int Y, TacSkinnedFormProvider* Provider,
                          bool Flag) {
  if (!Bitmap || !Control) return;
  // Deliberate: a form with extended borders is painted with them by its provider (ExBorderImage), not here: a provider
  // given here lets its form be painted even while it is hidden.
  if (!(Control->Visible() || Designing(Control) || !Control->Parent() || Provider)) {
    // A hidden control: what its parent shows there, the part of the answered image at the control's place.
    if (forms::TWinControl* parent = Control->Parent()) {
      TacBackgroundQuery q;
      QueryControlBackground(q, parent, false);
      win::HDC dc = Bitmap->Canvas()->Handle();
      if (q.AnswerType == 2 && q.Bmp)
        win::BitBlt(dc, X, Y, Control->Width(), Control->Height(), q.Bmp->Canvas()->Handle(), q.X + Control->Left(),
                    q.Y + Control->Top(), win::SRCCOPY);
      else
        FillRectWithColor(dc, TRect{X, Y, X + Control->Width(), Y + Control->Height()}, q.Color);
    }
    return;
  }
  TCanvas* canvas = Bitmap->Canvas();
  canvas->Lock();
  win::HDC dc = canvas->Handle();
  const int saved = win::SaveDC(dc);
  win::IntersectClipRect(dc, 0, 0, Bitmap->Width(), Bitmap->Height());
  win::SetWindowOrgEx(dc, -X, -Y, nullptr);
  win::IntersectClipRect(dc, 0, 0, Control->Width(), Control->Height());
  const auto dcParam = reinterpret_cast<win::LPARAM>(dc);
  if (auto* form = dynamic_cast<forms::TCustomForm*>(Control);
      form && form->FormStyle() == forms::TFormStyle::fsMDIForm && form->HandleAllocated())
    PaintMDIChildrenFirst(Bitmap, form, X, Y, dc);
  if (auto* w = dynamic_cast<forms::TWinControl*>(Control); w && w->HandleAllocated()) {
    win::LRESULT printed = 0;
    if (SendSkinCommandToControl(w, skcSetPrintDC, dcParam) == 1 || WndIsSkinned(w->Handle())) {
      printed = SendMessageDirect(w->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc),
                                  win::PRF_CLIENT | win::PRF_ERASEBKGND | win::PRF_NONCLIENT);
      SendSkinCommandToControl(w, skcSetPrintDC, 0);
    } else {
      // The control's own painting: background, face and graphic children.
      w->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc));
      w->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc));
    }
    // A tab sheet keeps its border width as a frame outside its client area, where its children are placed.
    if (dynamic_cast<forms::TTabSheet*>(w)) {
      const TRect client = GetClientRectInWindow(w->Handle());
      win::OffsetWindowOrgEx(dc, -client.left, -client.top, nullptr);
    }
    if (printed != -2) PaintChildWindowsToBitmap(w, Bitmap);
  } else {
    Control->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSetPrintDC), dcParam);
    Control->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc));
    Control->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSetPrintDC), 0);
    // The class library's graphic controls do not answer WM_PRINT: they paint on WM_PAINT with a DC.
    Control->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc));
  }
  win::RestoreDC(dc, saved);
  canvas->Unlock();
  if (Flag) PaintOverlappingSiblings(Control, Bitmap);
}

void PaintChildWindowsToBitmap(forms::TWinControl* Control, TBitmap* Bitmap) {
  if (!Control || !Bitmap) return;
  win::HDC dc = Bitmap->Canvas()->Handle();
  for (int i = 0; i < Control->ControlCount(); ++i) {
    auto* c = dynamic_cast<forms::TWinControl*>(Control->Controls(i));
    if (!c || !(c->Visible() || Designing(c)) || !c->HandleAllocated()) continue;
    // A child wholly outside what the bitmap may show (scrolled out of its parent's view) would leave no mark,
    // and printing it would make it build its picture for nothing.
    const TRect bounds = c->BoundsRect();
    if (!win::RectVisible(dc, &bounds)) continue;
    const int saved = win::SaveDC(dc);
    TPoint org{};
    win::GetWindowOrgEx(dc, &org);
    const TPoint pos{c->Left(), c->Top()};
    PaintControlToBitmap(Bitmap, c, pos.x - org.x, pos.y - org.y);
    win::RestoreDC(dc, saved);
  }
}

void PaintOverlappingSiblings(forms::TControl* Control, TBitmap* Bitmap) {
  forms::TWinControl* parent = Control ? Control->Parent() : nullptr;
  if (!parent || !Bitmap) return;
  bool after = false;
  const TRect own = Control->BoundsRect();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    forms::TControl* c = parent->Controls(i);
    if (c == Control) {
      after = true;
      continue;
    }
    if (!after || !c->Visible() || dynamic_cast<TOutputWindow*>(c)) continue;
    TRect b = c->BoundsRect(), meet{};
    if (!win::IntersectRect(&meet, &b, &own)) continue;
    PaintControlToBitmap(Bitmap, c, b.left - own.left, b.top - own.top);
  }
}

void PlaceAfterControl(forms::TControl* Control, forms::TControl* Ref) {
  forms::TWinControl* parent = Control ? Control->Parent() : nullptr;
  if (!parent || !Ref || Ref->Parent() != parent) return;
  // Just above Ref in the Z order: the control is painted over it. Deliberate: only the window order changes, not the
  // place in the parent's child list: the class library here has no call that moves a control within that list, and the
  // windows placed here (the animation's output window) are neither aligned nor painted through the list.
  if (auto* w = dynamic_cast<forms::TWinControl*>(Control); w && w->HandleAllocated()) {
    if (auto* r = dynamic_cast<forms::TWinControl*>(Ref); r && r->HandleAllocated()) {
      win::HWND above = win::GetWindow(r->Handle(), win::GW_HWNDPREV);
      win::SetWindowPos(w->Handle(), above ? above : win::HWND_TOP, 0, 0, 0, 0, win::swpZOrderOnly);
    }
  }
}

bool IsPaintableGraphicChild(forms::TControl* Child, win::HDC DC) {
  if (!Child || dynamic_cast<forms::TWinControl*>(Child)) return false;
  if (!(Child->Visible() || Designing(Child)) || Child->Width() <= 0 || Child->Height() <= 0) return false;
  if (HasState(Child, rtl::csDestroying)) return false;
  if (auto* tb = dynamic_cast<forms::TToolButton*>(Child); tb && tb->Style() < forms::TToolButtonStyle::tbsSeparator)
    return false;
  TRect b = Child->BoundsRect();
  return win::RectVisible(DC, &b) != 0;
}

void PaintGraphicChildren(win::HDC DC, forms::TWinControl* Control, bool Flag, const TPoint& Offset) {
  if (paintingGraphicChildren || !Control) return;
  if (Flag && !(Control->Visible() || Designing(Control))) return;
  if (Control->ControlCount() == 0) return;
  TRect clip{};
  if (win::GetClipBox(DC, &clip) == win::NULLREGION || win::IsRectEmpty(&clip)) {
    Control->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSetHalfVisible), 0);
    return;
  }
  paintingGraphicChildren = true;
  rtl::ScopeExit done([] { paintingGraphicChildren = false; });
  TacBackgroundQuery bg;
  QueryControlBackground(bg, Control, false);
  const bool mdiFrame = [&] {
    auto* f = dynamic_cast<forms::TCustomForm*>(Control);
    return f && f->FormStyle() == forms::TFormStyle::fsMDIForm;
  }();
  // The children are painted in a bitmap over the part of the control they cover, at their places less `at`.
  std::vector<forms::TControl*> painted;
  for (int i = 0; i < Control->ControlCount(); ++i)
    if (forms::TControl* c = Control->Controls(i); IsPaintableGraphicChild(c, DC)) painted.push_back(c);
  if (painted.empty()) return;
  TRect area{};
  for (forms::TControl* o : painted) {
    const TRect b = o->BoundsRect();
    win::UnionRect(&area, &area, &b);
  }
  const TRect whole{0, 0, Control->Width(), Control->Height()};
  win::IntersectRect(&area, &area, &whole);
  const TPoint at{area.left, area.top};
  TBitmap* mem = ChildrenBitmap(area.right - area.left, area.bottom - area.top);
  const win::HDC md = mem->Canvas()->Handle();
  // The background under every paintable child.
  for (forms::TControl* o : painted) {
    const TRect b = o->BoundsRect();
    const TRect m{b.left - at.x, b.top - at.y, b.right - at.x, b.bottom - at.y};
    if (o->ControlStyle().Contains(forms::TControlStyleFlag::csOpaque)) {
      FillRectWithColor(md, m, GetControlBgColor(o));
    } else if (bg.AnswerType == 2 && bg.Bmp) {
      win::BitBlt(md, m.left, m.top, b.right - b.left, b.bottom - b.top, bg.Bmp->Canvas()->Handle(), b.left + bg.X,
                  b.top + bg.Y, win::SRCCOPY);
    } else {
      FillRectWithColor(md, m, bg.Color);
      if (bg.Bmp && !win::IsRectEmpty(&bg.FillRect))
        CopyBorderStrips(md, m.left, m.top, b.right - b.left, b.bottom - b.top, bg.Bmp->Canvas()->Handle(),
                         b.left + bg.X, b.top + bg.Y, bg.FillRect.left, bg.FillRect.top, bg.FillRect.right,
                         bg.FillRect.bottom);
    }
  }
  for (forms::TControl* c : painted) {
    if (mdiFrame && c->Align() != forms::TAlign::alNone) c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcInvalidate), 0);
    TRect b = c->BoundsRect();
    TRect vis{};
    win::IntersectRect(&vis, &b, &clip);
    if (!win::EqualRect(&vis, &b)) c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSetHalfVisible), 0);
    const int saved = win::SaveDC(md);
    win::SetViewportOrgEx(md, b.left - at.x, b.top - at.y, nullptr);
    win::IntersectClipRect(md, 0, 0, c->Width(), c->Height());
    const bool copyState = Control->ControlState().Contains(forms::TControlStateFlag::csPaintCopy);
    forms::TControlState cs = c->ControlState();
    if (copyState) c->SetControlState(forms::TControlState(cs).Include(forms::TControlStateFlag::csPaintCopy));
    c->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(md));
    if (copyState) c->SetControlState(cs);
    win::RestoreDC(md, saved);
  }
  for (forms::TControl* c : painted) {
    const TRect b = c->BoundsRect();
    const int x = std::max(0, int(b.left)) - at.x, y = std::max(0, int(b.top)) - at.y;
    if (x < 0 || y < 0 || x >= mem->Width() || y >= mem->Height()) continue;  // wholly outside the control
    const auto topLeft = static_cast<const std::uint32_t*>(mem->ScanLine(y))[x];
    if ((topLeft & 0xFFFFFF) == 0xFF00FF) continue;
    win::BitBlt(DC, b.left + Offset.x, b.top + Offset.y, b.right - b.left, b.bottom - b.top, md, b.left - at.x,
                b.top - at.y, win::SRCCOPY);
  }
}

// ---- Densities, areas and small questions ---------------------------------------------------------------------
TRect GetFormWorkArea(forms::TCustomForm* Form) {
  win::MONITORINFO info;
  win::HMONITOR mon = Form && Form->HandleAllocated() ? win::MonitorFromWindow(Form->Handle(), 2)
                                                      : win::MonitorFromPoint(TPoint{0, 0}, 1);
  if (!mon || !win::GetMonitorInfoW(mon, &info)) return forms::Screen->WorkAreaRect();
  return info.rcWork;
}

TRect GetWorkAreaAtPoint(const TPoint& P) {
  win::MONITORINFO info;
  win::HMONITOR mon = win::MonitorFromPoint(P, 0);
  if (mon && win::GetMonitorInfoW(mon, &info) && win::PtInRect(&info.rcWork, P)) return info.rcWork;
  return TRect{};
}

int GetWindowPPI(win::HWND Wnd) {
  if (PlatformMajorVersion() < 10) return forms::ScreenPixelsPerInch();
  if (!Wnd) return 96;
  win::HMONITOR mon = win::MonitorFromWindow(Wnd, 2);
  if (!mon) return 96;
  unsigned x = 0, y = 0;
  if (getDpiForMonitor && getDpiForMonitor(mon, 0, &x, &y) == 0) return static_cast<int>(x);
  return 96;
}

int GetControlPPI(forms::TControl* Control) {
  if (PlatformMajorVersion() < 10 || !Control) return forms::ScreenPixelsPerInch();
  forms::TWinControl* w = WinControlOf(Control);
  if (!w) w = Control->Parent();
  if (!w) return 96;
  if (!w->HandleAllocated()) return 96;
  // Without the per-monitor question every monitor has the standard density, and the nearest monitor of a window
  // always exists: the monitor need not be looked up (the skin data of every control asks this on every message).
  if (!getDpiForMonitor) return 96;
  win::HMONITOR mon = win::MonitorFromWindow(w->Handle(), 2);
  if (!mon) return forms::ScreenPixelsPerInch();
  unsigned x = 0, y = 0;
  if (getDpiForMonitor && getDpiForMonitor(mon, 0, &x, &y) == 0) return static_cast<int>(x);
  return 96;
}

void EnableNonClientScaling(win::HWND Wnd) {
  if (PlatformMajorVersion() < 10) return;
  win::HMODULE user32 = win::LoadLibraryW(u"user32.dll");
  if (!user32) return;
  using Proc = win::BOOL (*)(win::HWND);
  if (auto f = reinterpret_cast<Proc>(win::GetProcAddress(user32, "EnableNonClientDpiScaling"))) f(Wnd);
  win::FreeLibrary(user32);
}

int GetMainFormPPI() {
  if (!forms::Application) return GetControlPPI(nullptr);
  if (forms::TCustomForm* f = forms::Application->MainForm()) return GetControlPPI(f);
  for (int i = 0; i < forms::Application->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<forms::TCustomForm*>(forms::Application->Components(i))) return GetControlPPI(f);
  return GetControlPPI(nullptr);
}

bool FontDiffersFromParent(forms::TControl* Control, forms::TFont* Font, bool CheckColor) {
  if (!Font) return false;
  forms::TFont fresh;
  forms::TFont* parent = Control && Control->Parent() ? Control->Parent()->Font() : &fresh;
  if (Font->Style() != parent->Style() || Font->Size() != parent->Size() || Font->Name() != parent->Name()) return true;
  return CheckColor || !Control ? Font->Color() != parent->Color() : parent->Color() != Control->Font()->Color();
}

bool ControlIsReady(forms::TControl* Control) {
  if (!Control || !Control->Parent()) return false;
  if (auto* w = WinControlOf(Control); w && !w->HandleAllocated()) return false;
  if (HasState(Control, rtl::csLoading | rtl::csDestroying)) return false;
  return !Control->ControlState().Contains(forms::TControlStateFlag::csReadingState) &&
         !Control->ControlState().Contains(forms::TControlStateFlag::csCreating);
}

// Every object of a class gives the same answer, so the answer is kept per class: the skinned controls ask this on
// every message, and dynamic_cast walks their deep class trees comparing type names. Each thread keeps its own.
forms::TWinControl* WinControlOf(forms::TControl* Control) {
  if (!Control) return nullptr;
  thread_local std::unordered_map<const std::type_info*, bool> windowed;
  const std::type_info* type = &typeid(*Control);
  if (auto it = windowed.find(type); it != windowed.end())
    return it->second ? static_cast<forms::TWinControl*>(Control) : nullptr;
  forms::TWinControl* w = dynamic_cast<forms::TWinControl*>(Control);
  windowed.emplace(type, w != nullptr);
  return w;
}

forms::TCustomForm* GetOwnerForm(rtl::TComponent* Component) {
  for (rtl::TComponent* c = Component; c; c = c->Owner())
    if (auto* f = dynamic_cast<forms::TCustomForm*>(c)) return f;
  return nullptr;
}

std::uint32_t GetDrawTextFlags(forms::TControl* Control, forms::TAlignment Alignment) {
  std::uint32_t f = win::DT_LEFT;
  if (Alignment == forms::TAlignment::taRightJustify) f = win::DT_RIGHT;
  if (Alignment == forms::TAlignment::taCenter) f = win::DT_CENTER;
  f |= win::DT_VCENTER | win::DT_EXPANDTABS;
  return Control ? Control->DrawTextBiDiModeFlags(f) : f;
}

TRect GetClientRectInWindow(win::HWND Wnd) {
  TRect c{}, w{};
  win::GetClientRect(Wnd, &c);
  win::GetWindowRect(Wnd, &w);
  TPoint origin{0, 0};
  win::ClientToScreen(Wnd, &origin);
  win::OffsetRect(&c, origin.x - w.left, origin.y - w.top);
  return c;
}

TPoint ScreenToWindowPoint(win::HWND Wnd, int X, int Y) {
  TRect w{};
  win::GetWindowRect(Wnd, &w);
  return TPoint{X - w.left, Y - w.top};
}

String GetWindowClassName(win::HWND Wnd) {
  char16_t buffer[128] = {};
  const int n = win::GetClassNameW(Wnd, buffer, 128);
  return String(buffer, static_cast<size_t>(std::clamp(n, 0, 127)));
}

int SumAlignedChildSizes(forms::TWinControl* Control, bool IncludeGraphic) {
  if (!Control) return 0;
  int sum = 0;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    forms::TControl* c = Control->Controls(i);
    if (!c->Visible() || c->Align() != Control->Align()) continue;
    if (!IncludeGraphic && !dynamic_cast<forms::TWinControl*>(c)) continue;
    switch (c->Align()) {
      case forms::TAlign::alTop:
      case forms::TAlign::alBottom: sum += c->Height(); break;
      case forms::TAlign::alLeft:
      case forms::TAlign::alRight: sum += c->Width(); break;
      default: break;
    }
  }
  return sum;
}

forms::TShiftState GetAsyncShiftState() {
  forms::TShiftState s;
  if (win::GetAsyncKeyState(win::VK_SHIFT) & 0x8000) s.Include(forms::TShiftStateFlag::ssShift);
  if (win::GetAsyncKeyState(win::VK_MENU) & 0x8000) s.Include(forms::TShiftStateFlag::ssAlt);
  if (win::GetAsyncKeyState(win::VK_CONTROL) & 0x8000) s.Include(forms::TShiftStateFlag::ssCtrl);
  return s;
}

String GetWindowTextString(win::HWND Wnd) {
  const int n = win::GetWindowTextLengthW(Wnd);
  if (n <= 0) return String();
  String s(static_cast<size_t>(n) + 1, u'\0');
  const int got = win::GetWindowTextW(Wnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::clamp(got, 0, n)));
  return s;
}

// ---- Start ------------------------------------------------------------------------------------------------------------
// SetWindowTheme is bound with the window handlers' entry points (acSBUtils), which are its only callers.
void StartVclUtils() {
  if (vclUtilsStarted) return;
  vclUtilsStarted = true;
  if (PlatformMajorVersion() >= 10) shcoreModule = win::LoadLibraryW(u"ShCore");
  if (shcoreModule)
    getDpiForMonitor = reinterpret_cast<GetDpiForMonitorProc>(win::GetProcAddress(shcoreModule, "GetDpiForMonitor"));
  StartAnimTimers();
  StartCommonDataCache();
  // Image lists resolve their colours under the skin and take the main form's density.
  ImageListServices().ResolveColor = [](TColor c) { return ResolveSkinColor(c, nullptr); };
  ImageListServices().MainFormPPI = GetMainFormPPI;
  TacCommonDataServices& s = CommonDataServices();
  s.ControlIsReady = ControlIsReady;
  s.PaintGraphicChildren = [](win::HDC DC, forms::TWinControl* Control, const TPoint& Offset) {
    PaintGraphicChildren(DC, Control, false, Offset);
  };
}

void detail::StopVclUtilsEntryPoints() {
  getDpiForMonitor = nullptr;
  if (shcoreModule) win::FreeLibrary(shcoreModule);
  shcoreModule = nullptr;
  vclUtilsStarted = false;
}

}  // namespace skin
