// Hit codes of the skinned caption, the hover and pressed states of its buttons, repainting single buttons over
// the saved caption strip, and the system menu drop.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/controls/acAlphaHints.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/acGlow.h"

namespace skin {

namespace {

win::DWORD StyleOf(win::HWND h) { return h ? static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) : 0; }

const TsMaskData* ImageOf(TacSkinData* sd, int Index) {
  if (!sd || Index < 0 || Index >= static_cast<int>(sd->ma.size())) return nullptr;
  return &sd->ma[static_cast<size_t>(Index)];
}

bool Contains(const TRect& r, int X, int Y) { return X >= r.left && X < r.right && Y >= r.top && Y < r.bottom; }

// What an MDI button of the menu line shows for the maximised child: its maximise button is the restore glyph while
// that child is maximised, and its minimise and restore are enabled as the child's system menu enables them.
TacTitleGlyph MDIButtonGlyph(TsSkinProvider* p, const TsCaptionButton& b, bool& Enabled) {
  TsSystemMenu* childMenu = MaxChildProvider ? MaxChildProvider->SystemMenu : nullptr;
  Enabled = true;
  if (&b == &p->MDIMax) {
    Enabled = !childMenu || childMenu->EnabledRestore();
    forms::TCustomForm* child = p->Form()->ActiveMDIChild();
    return child && child->WindowState() == forms::TWindowState::wsMaximized ? TacTitleGlyph::tgSmallNormal
                                                                             : TacTitleGlyph::tgSmallMax;
  }
  if (&b == &p->MDIMin) Enabled = !childMenu || childMenu->EnabledMin();
  return b.cpGlyphType;
}

// The caption element under a point, in the order the caption counts them.
enum class Element { None, Close, Max, Min, Help, TitleButton, TitleItem };
struct Found {
  Element kind = Element::None;
  int index = 0;     // title button index
  int position = 0;  // 1 close, then the others in their order
};

}  // namespace

namespace {
Found ElementAt(TsSkinProvider* p, int X, int Y) {
  Found none;
  if (p->BorderForm) return none;
  if (!p->SystemMenu) p->PrepareForm();
  if (!p->SystemMenu) return none;
  forms::TCustomForm* f = p->Form();
  const bool iconic = f->HandleAllocated() && win::IsIconic(f->Handle());
  std::vector<Found> order;
  if (f->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu)) {
    order.push_back({Element::Close, 0, 0});
    if (p->SystemMenu->VisibleMax()) order.push_back({Element::Max, 0, 0});
    if (p->SystemMenu->VisibleMin() || iconic) order.push_back({Element::Min, 0, 0});
    if (f->BorderIcons().Contains(forms::TBorderIcon::biHelp)) order.push_back({Element::Help, 0, 0});
  }
  for (int i = 0; i < p->TitleButtons()->Count(); ++i) order.push_back({Element::TitleButton, i, 0});
  if (TsTitleBar* bar = p->TitleBar())
    for (int i = 0; i < bar->Items()->Count(); ++i) order.push_back({Element::TitleItem, i, 0});
  for (size_t i = 0; i < order.size(); ++i) order[i].position = static_cast<int>(i) + 1;
  auto rectOf = [p](const Found& e) -> const TRect* {
    switch (e.kind) {
      case Element::Close: return &p->ButtonClose.cpRect;
      case Element::Max: return &p->ButtonMax.cpRect;
      case Element::Min: return &p->ButtonMin.cpRect;
      case Element::Help: return &p->ButtonHelp.cpRect;
      case Element::TitleButton: {
        TsTitleButton* b = p->TitleButtons()->Items(e.index);
        return b->Visible() ? &b->Data.cpRect : nullptr;
      }
      case Element::TitleItem: {
        TacTitleBarItem* item = p->TitleBar()->Items()->Items(e.index);
        return item->Visible() ? &item->Rect : nullptr;
      }
      default: return nullptr;
    }
  };
  // Close comes first in the count but yields only when no later element also holds the point.
  for (size_t i = 1; i < order.size(); ++i)
    if (const TRect* r = rectOf(order[i]); r && Contains(*r, X, Y)) {
      // Spacers and information fields are part of the caption.
      if (order[i].kind == Element::TitleItem) {
        const TacBtnStyle s = p->TitleBar()->Items()->Items(order[i].index)->Style();
        if (s == TacBtnStyle::bsSpacing || s == TacBtnStyle::bsInfo) return none;
      }
      return order[i];
    }
  if (!order.empty() && order[0].kind == Element::Close && Contains(p->ButtonClose.cpRect, X, Y)) return order[0];
  return none;
}
}  // namespace

int TsSkinProvider::FindCaptionElement(int X, int Y) { return ElementAt(this, X, Y).position; }

bool TsSkinProvider::SysMenuEnablesClose() { return SystemMenu && SystemMenu->EnabledClose(); }

TsCaptionButton* TsSkinProvider::ButtonOfHitCode(int Code) {
  switch (Code) {
    case win::HTMINBUTTON: return &ButtonMin;
    case win::HTMAXBUTTON: return &ButtonMax;
    case win::HTCLOSE: return &ButtonClose;
    case win::HTHELP: return &ButtonHelp;
    case HTMDICLOSE: return &MDIClose;
    case HTMDIMAX: return &MDIMax;
    case HTMDIMIN: return &MDIMin;
    default: break;
  }
  if (Code >= HTUDBTN && Code < HTUDBTN + FTitleButtons->Count()) return &FTitleButtons->Items(Code - HTUDBTN)->Data;
  return nullptr;
}

// ---- Hit test --------------------------------------------------------------------------------------------------------
int TsSkinProvider::HitTest(int X, int Y) {
  if (!FForm || !FForm->HandleAllocated()) return win::HTCLIENT;
  const win::HWND h = FForm->Handle();
  const TPoint p = ScreenToImage(X, Y);
  const bool iconic = Iconic();
  const Found e = ElementAt(this, p.x, p.y);
  int code = win::HTCLIENT;
  switch (e.kind) {
    case Element::Close: code = SysMenuEnablesClose() ? win::HTCLOSE : win::HTCAPTION; break;
    case Element::Max:
      code = SystemMenu->EnabledMax() || (SystemMenu->EnabledRestore() && !iconic) ? win::HTMAXBUTTON : win::HTCAPTION;
      break;
    case Element::Min: code = iconic || SystemMenu->EnabledMin() ? win::HTMINBUTTON : win::HTCAPTION; break;
    case Element::Help: code = win::HTHELP; break;
    case Element::TitleButton: code = FTitleButtons->Items(e.index)->Enabled ? HTUDBTN + e.index : win::HTCLIENT; break;
    case Element::TitleItem: {
      // A tab that is down cannot be pressed again: there the caption answers.
      const TacTitleBarItem* item = FTitleBar->Items()->Items(e.index);
      const bool takes = item->Enabled() && !(item->Style() == TacBtnStyle::bsTab && item->Down());
      code = takes ? HTITEM + e.index : win::HTCLIENT;
      break;
    }
    default: break;
  }
  if (code != win::HTCLIENT) return code;

  const int width = FForm->Width(), height = FForm->Height();
  if (!Zoomed() && (StyleOf(h) & win::WS_THICKFRAME) && !BorderForm) {
    const int F = SysBorderWidth(h, BorderForm, true);
    const int topEdge = FUWPMode ? OffsetY() : F;
    if (p.y < topEdge)
      code = win::HTTOP;
    else if (p.y >= height - F)
      code = win::HTBOTTOM;
    if (p.x < F)
      code = code == win::HTTOP ? win::HTTOPLEFT : code == win::HTBOTTOM ? win::HTBOTTOMLEFT : win::HTLEFT;
    else if (p.x >= width - F)
      code = code == win::HTTOP ? win::HTTOPRIGHT : code == win::HTBOTTOM ? win::HTBOTTOMRIGHT : win::HTRIGHT;
    if (code != win::HTCLIENT) return code;
  }

  // The caption ends where the menu line (or the client area) begins: its first row belongs to them.
  const int C = SysCaptionHeight(this), D = SysFrameOrNone(h, BorderForm, true);
  if (p.y >= 0 && p.y < C + D) return Contains(FIconRect, p.x, p.y) ? win::HTSYSMENU : win::HTCAPTION;
  const int lines = GetLinesCount(), mlh = MenuLineHeight();
  const int menuBottom = C + D + (lines > 0 && mlh > 0 ? lines * mlh + 1 : 0);
  if (p.y >= menuBottom) {
    TacSkinData* sd = FCommonData->CommonSkinData();
    const bool grip = GripVisible() || InScrollCorner(X, Y);
    // Before the first image there is no grip to hit (its place is measured from the image).
    const bool imageBuilt = FCommonData->FCacheBmp && FCommonData->FCacheBmp->Width() > 0;
    if (grip && imageBuilt && sd && ImageOf(sd, sd->GripRightBottom)) {
      TPoint g = GripPos(sd->GripRightBottom);
      if (BorderForm) {
        const TRect sh = ShadowSize();
        g.x -= GetExtraBorderWidth(BorderForm, h) + sh.left;
        g.y -= GetExtraTitleHeight(BorderForm) + sh.top;
      }
      if (p.x > g.x && p.y > g.y) return win::HTBOTTOMRIGHT;
    }
    return win::HTCLIENT;
  }
  if (p.y < 0) return win::HTCLIENT;
  if (MDIButtonsShown()) {
    const TRect sh = ShadowSize();
    const int dx = GetExtraBorderWidth(BorderForm, h) + sh.left, dy = GetExtraTitleHeight(BorderForm) + sh.top;
    const int x = p.x + dx, y = p.y + dy;
    if (Contains(MDIClose.cpRect, x, y)) return HTMDICLOSE;
    if (Contains(MDIMax.cpRect, x, y)) return HTMDIMAX;
    if (Contains(MDIMin.cpRect, x, y)) return HTMDIMIN;
  }
  return win::HTMENU;
}

// ---- Hover and press -------------------------------------------------------------------------------------------------
void TsSkinProvider::SetHotHitCode(int Code, bool Repaint) {
  TsSkinManager* m = SkinManager();
  if (Code == CurrentHT || !NonClientSkinned() || !m || m->ManagerState.Contains(TacManagerStateValue::msAnimScaling) ||
      FUWPMode)
    return;
  // No hot menu-line item is kept to be repainted normal here, nor its hint timer: nothing ever makes a menu-line
  // item hot (the menu bar tracks its own items), so there would never be one.
  if (CurrentHT > 0) {
    if (acCurrentHints) {
      if (Code < 1)
        acCurrentHints->HideHint();
      else
        acCurrentHints->StartHideTimer(0);
    }
    if (TsCaptionButton* b = ButtonOfHitCode(CurrentHT)) {
      b->cpState = 0;
      if (CurrentHT >= HTUDBTN && CurrentHT < HTUDBTN + FTitleButtons->Count()) {
        TsTitleButton* t = FTitleButtons->Items(CurrentHT - HTUDBTN);
        if (t->HintWnd) {
          t->HintWnd->Free();
          t->HintWnd = nullptr;
        }
      }
    }
    if (TacTitleBarItem* item = TitleItemOfHitCode(this, CurrentHT)) {
      if (item->OnMouseLeave) item->OnMouseLeave(item);
      if (forms::Screen) win::SetCursor(forms::Screen->Cursors(forms::crDefault));
      item->SetState(0);
      item->HideItemHint();
    }
    if (Repaint) RepaintCaptionButton(CurrentHT);
  }
  CurrentHT = Code;
  if (biClicked || Code < 1) return;
  if (TsCaptionButton* b = ButtonOfHitCode(Code)) {
    b->cpState = 1;
    if (Code >= HTUDBTN && Code < HTUDBTN + FTitleButtons->Count()) {
      TsTitleButton* t = FTitleButtons->Items(Code - HTUDBTN);
      if (!t->Hint.empty() && !t->HintWnd) {
        TPoint c{};
        GetMouseCursorPos(c);
        forms::THintWindow* w = ShowHintText(t->Hint, TPoint{c.x + 8, c.y + 16});
        // Kept so that leaving the button closes it; the alpha hints keep and hide their own window. The
        // application owns the window and may free it first (as it closes): the provider hears of it.
        if (!AlphaHintsShowText) {
          t->HintWnd = w;
          if (w) w->FreeNotification(this);
        }
      }
    }
  }
  TacTitleBarItem* item = TitleItemOfHitCode(this, Code);
  if (item) {
    if (item->OnMouseEnter) item->OnMouseEnter(item);
    if (forms::Screen) win::SetCursor(forms::Screen->Cursors(item->Cursor));
    item->SetState(1);
    StartItemHint(this, item);
  }
  if (!Repaint) return;
  RepaintCaptionButton(Code);
  if (item && item->State() != 1) {
    item->SetState(0);
    RepaintFormFrame();
    item->SetState(1);
  }
}

void TsSkinProvider::SetPressedHitCode(int Code) {
  if (Code != CurrentHT && CurrentHT != 0) {
    if (TsCaptionButton* b = ButtonOfHitCode(CurrentHT)) b->cpState = 0;
    if (TacTitleBarItem* item = TitleItemOfHitCode(this, CurrentHT)) {
      item->SetState(0);
      item->HideItemHint();
    }
    RepaintCaptionButton(CurrentHT);
  }
  CurrentHT = Code;
  TsCaptionButton* b = ButtonOfHitCode(Code);
  if (b == &ButtonMax && !(SystemMenu && (SystemMenu->EnabledMax() || (Zoomed() && SystemMenu->EnabledRestore())))) {
    CurrentHT = 0;
    return;
  }
  if (b == &ButtonClose && !SysMenuEnablesClose()) {
    CurrentHT = 0;
    return;
  }
  if (b == &MDIMax && !(SystemMenu && SystemMenu->EnabledMax())) {
    CurrentHT = 0;
    return;
  }
  if (TacTitleBarItem* item = TitleItemOfHitCode(this, Code)) {
    item->SetState(2);
    item->HideItemHint();
    // A tab goes down on the press itself: nothing waits for its release.
    if (item->Style() == TacBtnStyle::bsTab) {
      item->FreeTimer();
      CurrentHT = -1;
      return;
    }
  }
  if (b) b->cpState = 2;
  biClicked = true;
  RepaintCaptionButton(Code);
}

// ---- Painting buttons -------------------------------------------------------------------------------------------------
void TsSkinProvider::DrawButtonGlyph(forms::TBitmap* Image, const TsCaptionButton& Button, TacTitleGlyph Glyph,
                                     bool Enabled, int State, bool Faded) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (!sd || Glyph == TacTitleGlyph::tgNone) return;
  const TsMaskData* img = ImageOf(sd, sd->TitleGlyphs[static_cast<size_t>(Glyph)]);
  if (!img) return;
  PaintSkinGlyph(Image, TPoint{Button.cpRect.left, Button.cpRect.top}, State, BitmapToCacheInfo(Image, 0, 0), *img,
                 Faded || !Enabled ? 2 : 1);
}

void TsSkinProvider::PaintCaptionButtons(int ImageWidth) {
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (!image || !FormHasBorder(this)) return;
  RestoreButtonStrip(ImageWidth);
  const bool inactive = !FormActive || !FForm->Enabled();
  auto paint = [&](TsCaptionButton& b, bool enabled) {
    const bool animating = b.cpTimer != nullptr;
    const int state = animating ? 0 : std::max(b.cpState, 0);
    const bool faded = (state == 0 || animating) && (inactive || !enabled);
    DrawButtonGlyph(image, b, b.cpGlyphType, true, state, faded);
  };
  if (SystemMenu && FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu)) {
    paint(ButtonClose, SystemMenu->VisibleClose() && SysMenuEnablesClose());
    if (SystemMenu->VisibleMax())
      paint(ButtonMax, SystemMenu->EnabledMax() || (Zoomed() && SystemMenu->EnabledRestore()));
    if (SystemMenu->VisibleMin()) paint(ButtonMin, SystemMenu->EnabledMin());
    if (FForm->BorderIcons().Contains(forms::TBorderIcon::biHelp)) paint(ButtonHelp, true);
  }
  for (int i = 0; i < FTitleButtons->Count(); ++i) {
    TsTitleButton* t = FTitleButtons->Items(i);
    if (!t->Visible()) continue;
    t->Data.cpHitCode = static_cast<win::UINT>(HTUDBTN + i);
    if (t->UseSkinData) paint(t->Data, t->Enabled);
    forms::TBitmap* g = t->Glyph();
    if (g->Width() > 0 && g->Height() > 0) {
      const int x = t->Data.cpRect.left + (TitleButtonWidth(t) - g->Width()) / 2;
      const int y = t->Data.cpRect.top + (SystemButtonHeight() - g->Height()) / 2;
      image->Canvas()->Draw(x, y, g);
    }
  }
  PaintTitleItems(this, image);
  if (MDIButtonsShown()) {
    const TRect sh = ShadowSize();
    const win::HWND h = FForm->Handle();
    const int lines = std::max(GetLinesCount(), 1);
    const int top = SysFrameOrNone(h, BorderForm, true) + CaptionHeight(true) + sh.top +
                    (MenuLineHeight() - MDIButtonHeight()) / 2 + (lines - 1) * MenuLineHeight();
    const int E = SysBorderWidth(h, BorderForm, true), w = MDIButtonWidth(), bh = MDIButtonHeight();
    MDIMin.cpRect = TRect{ImageWidth - E - 3 * w - sh.right - 3, top, ImageWidth - E - 2 * w - sh.right - 3, top + bh};
    MDIMax.cpRect = TRect{ImageWidth - E - 2 * w - sh.right - 2, top, ImageWidth - E - w - sh.right - 2, top + bh};
    MDIClose.cpRect = TRect{ImageWidth - E - w - sh.right - 1, top, ImageWidth - E - sh.right - 1, top + bh};
    for (TsCaptionButton* b : {&MDIMin, &MDIMax, &MDIClose}) {
      if (b->cpState < 0) b->cpState = 0;
      bool enabled = true;
      const TacTitleGlyph glyph = MDIButtonGlyph(this, *b, enabled);
      DrawButtonGlyph(image, *b, glyph, true, b->cpState, !FormActive || !enabled);
    }
  }
}

void TsSkinProvider::RepaintCaptionButton(int Code) {
  TsSkinManager* m = SkinManager();
  if (!m || m->ManagerState.Contains(TacManagerStateValue::msAnimScaling)) return;
  if ((Code == HTMDICLOSE || Code == HTMDIMAX || Code == HTMDIMIN) && !MDIButtonsShown()) return;
  if (TacTitleBarItem* item = TitleItemOfHitCode(this, Code)) {
    // Items always change their look through a fade, of one step without animation.
    if (item->Visible())
      StartItemAnimation(item, m->Effects()->AllowAnimation() ? 10 : 1, item->State() > 0, BorderWindowOf(BorderForm));
    return;
  }
  TsCaptionButton* b = ButtonOfHitCode(Code);
  if (!b) return;
  const bool mdi = Code == HTMDICLOSE || Code == HTMDIMAX || Code == HTMDIMIN;
  const bool animated =
      !mdi && (m->Effects()->AllowGlowing() || BorderForm) && FFormState == 0 && !FForm->Parent() && !IsMDIChild();
  if (animated && b->cpState != -1)
    if (auto& fade = ProviderServices().StartButtonFade) {
      const int steps = m->Effects()->AllowAnimation() ? 10 : 1;
      if (b->cpState == 1)
        fade(this, *b, steps, true);
      else if (b->cpState == 2)
        fade(this, *b, 1, true);
      else
        fade(this, *b, steps, false);
      return;
    }
  if (b->cpState == -1) {
    HideGlow(b->cpGlowID, false);
    return;
  }
  forms::TBitmap* image = FCommonData->FCacheBmp;
  if (!image || !FForm->HandleAllocated() || b->cpRect.left <= FIconRect.right) return;
  // The clean caption background under the button comes back from the strip saved when the image was built. The
  // strip was taken from x = image width - strip width - 1 (SaveButtonStrip), so the button's left lies one further
  // into it than strip width + left - image width.
  const int stripX = b->cpRect.left - (image->Width() - TempBmp->Width() - 1);
  const int bw = std::min(SystemButtonWidth(*b), b->cpRect.right - b->cpRect.left), bh = SystemButtonHeight();
  win::BitBlt(image->Canvas()->Handle(), b->cpRect.left, b->cpRect.top, bw, bh, TempBmp->Canvas()->Handle(), stripX,
              b->cpRect.top, win::SRCCOPY);
  bool enabled = true;
  // A minimise the maximised child does not allow is drawn faded here too, as the whole caption draws it, rather
  // than left out: left out, it would vanish under the mouse until the next full paint.
  TacTitleGlyph glyph = mdi ? MDIButtonGlyph(this, *b, enabled) : b->cpGlyphType;
  if (b == &ButtonMax && Zoomed()) glyph = TacTitleGlyph::tgNormal;
  if (Iconic()) {
    if (b == &ButtonMin) glyph = TacTitleGlyph::tgNormal;
    if (b == &ButtonMax) {
      glyph = TacTitleGlyph::tgMax;
      enabled = SystemMenu && SystemMenu->EnabledMax();
    }
  }
  if (b == &ButtonClose)
    enabled = SysMenuEnablesClose();
  else if (b == &ButtonMax && !Iconic())
    enabled = SystemMenu && (SystemMenu->EnabledMax() || (Zoomed() && SystemMenu->EnabledRestore()));
  else if (b == &ButtonMin)
    enabled = SystemMenu && SystemMenu->EnabledMin();
  const bool user = Code >= HTUDBTN;
  const bool faded =
      (!user && (!enabled || (b->cpState == 0 && !FormActive))) || (user && b->cpState == 0 && !FormActive);
  if (!user || FTitleButtons->Items(Code - HTUDBTN)->UseSkinData)
    DrawButtonGlyph(image, *b, glyph, true, b->cpState, faded);
  if (user) {
    TsTitleButton* t = FTitleButtons->Items(Code - HTUDBTN);
    forms::TBitmap* g = t->Glyph();
    if (g->Width() > 0 && g->Height() > 0) {
      const int shift = b->cpState == 2 ? 1 : 0;
      image->Canvas()->Draw(b->cpRect.left + (b->cpRect.right - b->cpRect.left - g->Width()) / 2 + shift,
                            b->cpRect.top + (b->cpRect.bottom - b->cpRect.top - g->Height()) / 2 + shift, g);
    }
  }
  const win::HDC dc = win::GetWindowDC(FForm->Handle());
  if (dc) {
    win::BitBlt(dc, b->cpRect.left, b->cpRect.top, b->cpRect.right - b->cpRect.left, b->cpRect.bottom - b->cpRect.top,
                image->Canvas()->Handle(), b->cpRect.left, b->cpRect.top, win::SRCCOPY);
    win::ReleaseDC(FForm->Handle(), dc);
  }
  const bool glowing = b->cpState == 1 && (b == &ButtonMin || b == &ButtonMax || b == &ButtonClose);
  auto& glow = ProviderServices().ShowButtonGlow;
  if (glowing && glow && m->Effects()->AllowGlowing() && !FForm->Parent() && !IsMDIChild() &&
      static_cast<int>(b->cpGlyphType) < 5) {
    const TPoint o = ImageOrigin();
    const TRect screen{b->cpRect.left + o.x, b->cpRect.top + o.y, b->cpRect.right + o.x, b->cpRect.bottom + o.y};
    b->cpGlowID = glow(this, *b, screen);
  } else {
    HideGlow(b->cpGlowID, false);
  }
}

// ---- System menu drop ---------------------------------------------------------------------------------------------------
void TsSkinProvider::DropSysMenu(int X, int Y) {
  if (!SystemMenu) PrepareForm();
  if (!SystemMenu || !FForm || !FForm->HandleAllocated()) return;
  // Only the active form drops its menu; with no active form at all no form does.
  if (forms::Screen && forms::Screen->ActiveForm() != FForm) return;
  TsSkinManager* m = SkinManager();
  if (m && m->SkinnedPopups())
    if (auto& popup = ProviderServices().PopupSkinnedSysMenu; popup && popup(this, X, Y)) return;
  const win::HWND h = FForm->Handle();
  const win::HMENU menu = win::GetSystemMenu(h, win::FALSE);
  if (!menu) return;
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE));
  win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style & ~win::WS_VISIBLE));
  auto enable = [menu](win::WPARAM cmd, bool on) {
    win::EnableMenuItem(menu, static_cast<win::UINT>(cmd),
                        win::MF_BYCOMMAND | (on ? win::MF_ENABLED : win::MF_GRAYED | win::MF_DISABLED));
  };
  TsSystemMenu* s = SystemMenu;
  enable(win::SC_RESTORE, s->VisibleRestore() && s->EnabledRestore());
  enable(win::SC_MOVE, s->EnabledMove() && !Iconic());
  enable(win::SC_SIZE, s->VisibleSize() && s->EnabledSize() && FForm->WindowState() == forms::TWindowState::wsNormal);
  enable(win::SC_MINIMIZE, s->VisibleMin() && s->EnabledMin());
  enable(win::SC_MAXIMIZE, s->VisibleMax() && s->EnabledMax());
  enable(win::SC_CLOSE, s->VisibleClose() && s->EnabledClose());
  win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style | win::WS_VISIBLE));
  const win::BOOL cmd = win::TrackPopupMenu(menu, win::TPM_RETURNCMD | win::TPM_RIGHTBUTTON, X, Y, 0, h, nullptr);
  if (cmd) win::PostMessageW(h, win::WM_SYSCOMMAND, static_cast<win::WPARAM>(cmd), 0);
}

}  // namespace skin
