#include "skin/handlers/acTabWnd.h"

#include <algorithm>
#include <memory>

#include "platform/forms/comctl.h"
#include "platform/forms/comctrls.h"
#include "platform/gdi/imagelist.h"
#include "platform/rtl/strings.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr std::uint32_t kPrinting = 0x200;  // CtrlSkinState: the data paints into a print DC
constexpr int kMaxTabText = 4096;
constexpr UINT kRecheckUpDown = 0xB02C;

TColor SectionFontColor(TacSkinData* sd, int Index, int State) {
  return sd->gd[static_cast<size_t>(Index)].Props[static_cast<size_t>(std::clamp(State, 0, 2))].FontColor.Color;
}

// The skin's side of the tab side: top, bottom, left, right.
TacSide SideOf(int TabSide) {
  switch (TabSide) {
    case 1: return TacSide::asBottom;
    case 2: return TacSide::asLeft;
    case 3: return TacSide::asRight;
    default: return TacSide::asTop;
  }
}

void Inflate(TRect& r, int dx, int dy) {
  r.left -= dx;
  r.right += dx;
  r.top -= dy;
  r.bottom += dy;
}

}  // namespace

void TacTabControlWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"PAGECONTROL");
  TacMainWnd::AfterCreation();
}

void TacTabControlWnd::BeforeDestruction() {
  FreeWndHandler(BtnSW);
  TacMainWnd::BeforeDestruction();
}

int TacTabControlWnd::TabSide() {
  const auto style = static_cast<DWORD>(GetWindowLongW(CtrlHandle, GWL_STYLE));
  if (!(style & forms::TCS_VERTICAL)) return (style & forms::TCS_BOTTOM) ? 1 : 0;
  return (style & forms::TCS_RIGHT) ? 3 : 2;
}

int TacTabControlWnd::TabStyle() {
  const auto style = static_cast<DWORD>(GetWindowLongW(CtrlHandle, GWL_STYLE));
  if (style & forms::TCS_FLATBUTTONS) return 2;
  return (style & forms::TCS_BUTTONS) ? 1 : 0;
}

int TacTabControlWnd::TabCount() { return static_cast<int>(ProcessMessage(forms::TCM_GETITEMCOUNT, 0, 0)); }
int TacTabControlWnd::SelectedTab() { return static_cast<int>(ProcessMessage(forms::TCM_GETCURSEL, 0, 0)); }

TRect TacTabControlWnd::DisplayRect() {
  RECT r{0, 0, WndSize.cx, WndSize.cy};
  ProcessMessage(forms::TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return TRect{r.left, r.top + 2, r.right, r.bottom};
}

TRect TacTabControlWnd::PageRect() {
  TRect r{0, 0, WndSize.cx, WndSize.cy};
  if (TabCount() <= 0) return r;
  const TRect d = DisplayRect();
  switch (TabSide()) {
    case 0: r.top = d.top - 4; break;
    case 1: r.bottom = d.bottom + 2; break;
    case 2: r.left = d.left - 1; break;
    default: r.right = d.right + 1; break;
  }
  return r;
}

TRect TacTabControlWnd::TabRowRect() {
  TRect r{0, 0, WndSize.cx, WndSize.cy};
  if (TabCount() <= 0) return r;
  const TRect d = DisplayRect();
  switch (TabSide()) {
    case 0: r.bottom = d.top - 4; break;
    case 1: r.top = d.bottom + 2; break;
    case 2: r.right = d.left - 1; break;
    default: r.left = d.right + 1; break;
  }
  return r;
}

int TacTabControlWnd::TabRow(int Index) {
  const int rows = static_cast<int>(ProcessMessage(forms::TCM_GETROWCOUNT, 0, 0));
  if (rows < 2) return 1;
  RECT r{};
  ProcessMessage(forms::TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Deliberate: a tab without extent (a rectangle the control did not give) counts as of the first row: its row
  // cannot be measured, and dividing by its size would fault.
  if (w <= 0 || h <= 0) return 1;
  const TRect t = TabRowRect();
  switch (TabSide()) {
    case 0: return (r.bottom + h / 2) / h;
    case 2: return (r.right + w / 2) / w;
    case 3: return rows - (r.right + w / 2 - t.left) / w + 1;
    default: return rows - (r.bottom + h / 2 - t.top) / h + 1;
  }
}

TRect TacTabControlWnd::TabRect(int Index, bool Active) {
  if (Index < 0 || Index >= TabCount()) return TRect{};
  RECT rr{};
  ProcessMessage(forms::TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&rr));
  TRect r{rr.left, rr.top, rr.right, rr.bottom};
  if (TabStyle() != 0 || r.right <= r.left || r.bottom <= r.top) return r;
  const int a = Active ? 1 : 0;
  if (Active) {
    r.bottom -= 1;
  } else {
    r.bottom += 3;
    r.right -= 1;
  }
  switch (TabSide()) {
    case 0:
      Inflate(r, 2 * a, 2 * a);
      r.bottom += 1;
      break;
    case 1:
      Inflate(r, 2 * a, a);
      r.top -= 2;
      r.bottom += Active ? 1 : -3;
      break;
    case 2:
      Inflate(r, 0, 1);
      r.right += 2;
      if (Active) {
        Inflate(r, 1, 1);
      } else {
        r.bottom -= 4;
        r.right += 2;
      }
      break;
    default:
      Inflate(r, 1, 0);
      r.left -= 1;
      r.right -= 1;
      r.top -= 1;
      r.bottom -= 1;
      if (Active) {
        Inflate(r, 1, 1);
        r.bottom += 3;
      } else {
        r.bottom -= 2;
      }
      break;
  }
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const int c = sd ? sd->TabsCovering : 0;
  if (c > 0) {
    if (TabSide() < 2) {
      r.left += c;
      r.right += c;
      Inflate(r, c, 0);
    } else {
      r.top += c;
      r.bottom += c;
      Inflate(r, 0, c);
    }
  }
  return r;
}

void TacTabControlWnd::AttachUpDown() {
  if (!SkinData || !SkinData->Skinned()) return;
  const HWND ud = FindWindowExW(CtrlHandle, nullptr, u"msctls_updown32", nullptr);
  FreeWndHandler(BtnSW);
  if (!ud) return;
  TacSkinParams p;
  p.SkinSection = u"UPDOWNBTN";
  BtnSW = NewWndHandler<TacSpinWnd>(ud, nullptr, SkinManager, p, true);
}

void TacTabControlWnd::RedrawUpDown() {
  if (BtnSW && BtnSW->CtrlHandle && SkinData && !SkinData->BGChanged)
    RedrawWindow(BtnSW->CtrlHandle, nullptr, nullptr, rdwPaintFrameNow);
}

int TacTabControlWnd::TabSection() {
  TacSkinData* sd = SkinData->CommonSkinData();
  if (!sd) return -1;
  const auto& single = sd->Tabs[static_cast<size_t>(TacTabLayout::tlSingle)];
  if (single[static_cast<size_t>(TacSide::asTop)].SkinIndex <= 0) return -1;
  return single[static_cast<size_t>(SideOf(TabSide()))].SkinIndex;
}

void TacTabControlWnd::PaintTabs(const TCacheInfo& ParentBG) {
  TBitmap* cache = SkinData->FCacheBmp;
  const TRect row = TabRowRect();
  if (ParentBG.Ready && ParentBG.Bmp) {
    const int sx = WndPos.x + ParentBG.X + row.left, sy = WndPos.y + ParentBG.Y + row.top;
    const int w = std::min(RectWidth(row), ParentBG.Bmp->Width() - sx),
              h = std::min(RectHeight(row), ParentBG.Bmp->Height() - sy);
    if (w > 0 && h > 0 && sx >= 0 && sy >= 0)
      BitBlt(cache->Canvas()->Handle(), row.left, row.top, w, h, ParentBG.Bmp->Canvas()->Handle(), sx, sy, SRCCOPY);
  } else {
    FillRectWithColor(cache->Canvas()->Handle(), row, ParentBG.FillColor);
  }
  const int rows = std::max(1, static_cast<int>(ProcessMessage(forms::TCM_GETROWCOUNT, 0, 0)));
  const int n = TabCount(), sel = SelectedTab();
  for (int rowNo = 1; rowNo <= rows; ++rowNo)
    for (int i = 0; i < n; ++i)
      if (i != sel && TabRow(i) == rowNo) PaintTab(i, 0, TPoint{0, 0}, cache);
}

void TacTabControlWnd::PaintActiveTab(int Index, int State, HDC DC) {
  if (Index < 0) return;
  const TRect r = TabRect(Index, true);
  if (RectWidth(r) <= 0 || RectHeight(r) <= 0) return;
  std::unique_ptr<TBitmap> bmp(NewBitmap32(RectWidth(r), RectHeight(r)));
  PaintTab(Index, State, TPoint{-r.left, -r.top}, bmp.get());
  BitBlt(DC, r.left, r.top, RectWidth(r), RectHeight(r), bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TacTabControlWnd::PaintTab(int Index, int State, const TPoint& Offset, TBitmap* Bmp) {
  if (Index < 0 || !Bmp) return;
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  TBitmap* cache = SkinData->FCacheBmp;
  if (!m || !sd || !cache) return;
  TCanvas* cv = Bmp->Canvas();
  const HDC dc = cv->Handle();
  HGDIOBJ oldFont = nullptr;
  if (auto f = reinterpret_cast<HFONT>(ProcessMessage(WM_GETFONT, 0, 0))) oldFont = SelectObject(dc, f);
  const int sel = SelectedTab();
  const bool active = State == 2 && Index == sel;
  const TRect rt = TabRect(Index, active);
  const int w = RectWidth(rt), h = RectHeight(rt);

  String text(kMaxTabText + 1, u'\0');
  forms::TCITEMW item;
  item.mask = forms::TCIF_TEXT | forms::TCIF_IMAGE | forms::TCIF_STATE;
  item.dwStateMask = 0x10;
  item.pszText = text.data();
  item.cchTextMax = kMaxTabText;
  if (!ProcessMessage(forms::TCM_GETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item)))
    item.iImage = -1;
  text.resize(std::char_traits<char16_t>::length(text.c_str()));

  const int tabSection = TabSection();
  if (tabSection >= 0 && IsValidSection(sd, tabSection) && w > 0 && h > 0) {
    std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
    if (active) {
      BitBlt(work->Canvas()->Handle(), 0, 0, w, h, cache->Canvas()->Handle(), rt.left, rt.top, SRCCOPY);
      BitBlt(dc, rt.left + Offset.x, rt.top + Offset.y, w, h, work->Canvas()->Handle(), 0, 0, SRCCOPY);
      PaintSection(tabSection, BitmapToCacheInfo(work.get(), -(rt.left + Offset.x), -(rt.top + Offset.y)), -1, -1, sd,
                   Bmp, TPoint{rt.left + Offset.x, rt.top + Offset.y},
                   TRect{rt.left + Offset.x, rt.top + Offset.y, rt.right + Offset.x, rt.bottom + Offset.y}, 2);
    } else {
      PaintSection(tabSection, BitmapToCacheInfo(cache, 0, 0), -1, -1, sd, work.get(), TPoint{rt.left, rt.top},
                   TRect{0, 0, w, h}, State);
      const int saved = SaveDC(dc);
      const int side = TabSide();
      if (side == 0 || side == 2) {
        const TRect page = PageRect();
        ExcludeClipRect(dc, page.left + Offset.x, page.top + Offset.y, page.right + Offset.x, page.bottom + Offset.y);
      }
      BitBlt(dc, rt.left + Offset.x, rt.top + Offset.y, w, h, work->Canvas()->Handle(), 0, 0, SRCCOPY);
      RestoreDC(dc, saved);
    }
  }

  TRect tr{rt.left + Offset.x, rt.top + Offset.y, rt.right + Offset.x, rt.bottom + Offset.y};
  forms::TControl* owner = SkinData->FOwnerControl;
  auto* tabs = dynamic_cast<forms::TCustomTabControl*>(owner);
  bool ownFontChanged = false;
  auto* page = dynamic_cast<forms::TPageControl*>(owner);
  if (page && page->OwnerDraw() && page->OnDrawTab) {
    TCanvas* oc = page->Canvas();
    const HDC saved = oc->Handle();
    oc->SetHandle(dc);
    oc->Font()->Assign(page->Font());
    const TColor fc =
        IsValidSection(sd, tabSection) ? SectionFontColor(sd, tabSection, std::min(State, 2)) : oc->Font()->Color();
    oc->Font()->SetColor(fc);
    cv->Font()->Assign(oc->Font());
    std::unique_ptr<forms::TFont> before(new forms::TFont());
    before->Assign(oc->Font());
    page->OnDrawTab(page, Index, tr, State == 2);
    ownFontChanged = !(before->Color() == oc->Font()->Color() && before->Style() == oc->Font()->Style() &&
                       before->Name() == oc->Font()->Name());
    // A handler that changed the font has the text drawn plainly in its font.
    if (ownFontChanged) cv->Font()->Assign(oc->Font());
    oc->SetHandle(saved);
  } else if (owner) {
    cv->Font()->Assign(owner->Font());
  }

  // Images: the window's list, or the owner's when it has one.
  auto images = reinterpret_cast<HIMAGELIST>(ProcessMessage(forms::TCM_GETIMAGELIST, 0, 0));
  forms::TCustomImageList* ownerImages = tabs ? tabs->Images() : nullptr;
  const bool hasImage = images && item.iImage >= 0;
  int iw = 0, ih = 0;
  if (hasImage) ImageList_GetIconSize(images, &iw, &ih);
  auto drawImage = [&](int x, int y, UINT style) {
    if (!ownerImages) {
      ImageList_Draw(images, item.iImage, dc, x, y, style);
    } else if (dynamic_cast<TsAlphaImageList*>(ownerImages) && m->Effects() && m->Effects()->DiscoloredGlyphs()) {
      TColor tone = forms::clNone;
      if (State == 0)
        tone =
            tabSection < 0 ? static_cast<TColor>(0xFF00000F) : sd->gd[static_cast<size_t>(tabSection)].Props[0].Color;
      forms::TSize sz{};
      PaintImageItem(ownerImages, Bmp, x, y, item.iImage, 0, tone, 0, 1, false, GetSkinDataPPI(SkinData), sz);
    } else {
      ownerImages->Draw(cv, x, y, item.iImage, true);
    }
  };

  const int side = TabSide();
  if (side < 2) {
    if (hasImage) {
      SelectObject(dc, cv->Font()->Handle());
      SIZE ts{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ts);
      drawImage(tr.left + (RectWidth(tr) - (ts.cx + iw + 8)) / 2, tr.top + (RectHeight(tr) - iw) / 2, ILD_NORMAL);
      tr.left += iw;
    }
    if (ownFontChanged || !IsValidSection(sd, tabSection)) {
      cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      RECT r{tr.left, tr.top, tr.right, tr.bottom};
      SelectObject(dc, cv->Font()->Handle());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, static_cast<COLORREF>(forms::ColorToRGB(cv->Font()->Color())));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, 0x25);
    } else {
      DrawSectionText(cv, text, true, m, State != 0 ? 1 : 0, tabSection, 0x25, tr);
    }
  } else {
    // Turned text: normal weight, the tab section's colour for the state.
    forms::TFont turned;
    turned.Assign(cv->Font());
    forms::TFontStyles st = turned.Style();
    st.Exclude(forms::TFontStyle::fsBold);
    turned.SetStyle(st);
    if (IsValidSection(sd, tabSection)) turned.SetColor(SectionFontColor(sd, tabSection, State > 0 ? 1 : 0));
    const HFONT prev = SelectRotatedFont(dc, &turned, side == 2 ? -2700 : -900);
    SIZE ext{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ext);
    const int L = ext.cx, T = ext.cy;
    SetBkMode(dc, TRANSPARENT);
    int tx, ty;
    if (side == 2) {
      if (hasImage) {
        if (Index == sel) {
          tr.left += 2;
          tr.right += 2;
        }
        const int y = tr.bottom - (RectHeight(tr) - ih - L - 4) / 2 - ih;
        drawImage(tr.left + (RectWidth(tr) - iw) / 2, y, ILD_TRANSPARENT);
        tx = tr.left + (RectWidth(tr) - T) / 2;
        ty = y - 4;
      } else {
        tx = tr.left + (RectWidth(tr) - T) / 2;
        ty = tr.bottom - (RectHeight(tr) - L) / 2;
      }
    } else {
      tr.left -= 2;
      tr.right -= 2;
      tr.top -= 1;
      tr.bottom -= 1;
      if (hasImage) {
        const int y = tr.top + (RectHeight(tr) - ih - L - 4) / 2;
        drawImage(tr.left + (RectWidth(tr) - iw) / 2, y, ILD_TRANSPARENT);
        tx = tr.left + (RectWidth(tr) - T) / 2 + T;
        ty = y + ih + 4;
      } else {
        tx = tr.left + (RectWidth(tr) - T) / 2 + T;
        ty = tr.top + (RectHeight(tr) - L) / 2;
      }
    }
    // Clipped to the text rectangle as moved for the side and the selection.
    const RECT clip{tr.left, tr.top, tr.right, tr.bottom};
    ExtTextOutW(dc, tx, ty, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, prev);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

void TacTabControlWnd::PaintHandler(TMessage& Message) {
  GetWindowAndParentRects(this);
  if (CheckUpdating(SkinData)) return;
  const bool given = Message.LParam == 1 || WindowAnimationActive || (SkinData->CtrlSkinState & kPrinting);
  HDC dc = given ? reinterpret_cast<HDC>(Message.WParam) : GetDC(CtrlHandle);
  if (!dc) return;
  int savedOwn = given ? 0 : SaveDC(dc);
  SkinData->SetBGChanged(true);
  TsSkinManager* m = SkinData->SkinManager();
  const int n = TabCount();
  String section;
  if (n <= 0) {
    section = u"TRANSPARENT";
  } else if (rtl::UpperCase(SkinData->SkinSection()) != u"PAGECONTROL") {
    section = SkinData->SkinSection();
  } else {
    static const char16_t* const suffix[] = {u"", u"BOTTOM", u"LEFT", u"RIGHT"};
    section = String(u"PAGECONTROL") + suffix[TabSide()];
  }
  if (m) SkinData->SkinIndex = m->GetSkinIndex(section, SkinData->CommonSkinData());
  TCacheInfo ci = acEmptyCacheInfo;
  QueryWndParentBackground(CtrlHandle, ci);
  PrepareCacheBitmap(SkinData);
  TBitmap* cache = SkinData->FCacheBmp;
  MakeBitmap32(cache);
  cache->SetSize(WndSize.cx, WndSize.cy);
  const int sel = n > 0 ? SelectedTab() : -1;
  if (n > 0) PaintTabs(ci);
  const TRect page = PageRect();
  // Deliberate: the page frame's background is the parent's under the frame itself (the control's place plus the
  // frame's offset past the tab row), not under the control's corner, which would show it shifted by the row.
  if (RectWidth(page) > 0 && RectHeight(page) > 0)
    PaintSection(SkinData->SkinIndex, ci, -1, -1, SkinData->CommonSkinData(), cache,
                 TPoint{WndPos.x + page.left, WndPos.y + page.top}, page, 0);
  SkinData->SetBGChanged(false);
  const int clipSaved = SaveDC(dc);
  if (sel >= 0) {
    const TRect a = TabRect(sel, true);
    ExcludeClipRect(dc, a.left, a.top, a.right, a.bottom);
  }
  BitBlt(dc, 0, 0, WndSize.cx, WndSize.cy, cache->Canvas()->Handle(), 0, 0, SRCCOPY);
  RestoreDC(dc, clipSaved);
  if (sel >= 0) {
    if (!given) {
      RestoreDC(dc, savedOwn);
      savedOwn = SaveDC(dc);
    }
    PaintActiveTab(sel, 2, dc);
  }
  if (auto* wc = dynamic_cast<forms::TWinControl*>(SkinData->FOwnerControl))
    PaintGraphicChildren(dc, wc, false, TPoint{0, 0});
  if (!given) {
    RestoreDC(dc, savedOwn);
    ReleaseDC(CtrlHandle, dc);
  }
}

void TacTabControlWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  const bool skinned = SkinData->Skinned();
  const auto self = reinterpret_cast<LPARAM>(SkinData->SkinManager());
  forms::TControl* owner = SkinData->FOwnerControl;
  if (Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
        if (Message.LParam == self) {
          HandleCommonMessage(Message, SkinData);
          if (auto* wc = dynamic_cast<forms::TWinControl*>(owner))
            for (int i = 0; i < wc->ControlCount(); ++i)
              if (auto* c = dynamic_cast<forms::TWinControl*>(wc->Controls(i))) c->HandleNeeded();
          BroadcastSkinCommand(owner, CtrlHandle, Message);
        }
        return;
      case skcSkinRemoved:
        if (Message.LParam == self) {
          HandleCommonMessage(Message, SkinData);
          AttachUpDown();
          BroadcastSkinCommand(owner, CtrlHandle, Message);
          RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
        } else {
          BroadcastSkinCommand(owner, CtrlHandle, Message);
        }
        return;
      case skcSkinApplied:
        if (Message.LParam == self) {
          HandleCommonMessage(Message, SkinData);
          InvalidateRect(CtrlHandle, nullptr, TRUE);
          AttachUpDown();
        }
        BroadcastSkinCommand(owner, CtrlHandle, Message);
        return;
      case skcParentUpdated:
        if (!skinned) break;
        if (SkinData->FUpdating && !CheckUpdating(SkinData, true)) InvalidateRect(CtrlHandle, nullptr, TRUE);
        if (owner) BroadcastSkinCommand(owner, CtrlHandle, Message);
        return;
      case skcIsSkinned: Message.Result = 1; return;
      case skcIsUpdating:
        if (!skinned) break;
        Message.Result = SkinData->FUpdating ? 1 : 0;
        return;
      case skcGetCaptionHeight: Message.Result = reinterpret_cast<LRESULT>(SkinData->SkinManager()); return;
      case skcGetBackground:
        if (!skinned) break;
        HandleCommonMessage(Message, SkinData);
        return;
      default: break;
    }
  }
  if (skinned) {
    switch (Message.Msg) {
      case WM_PAINT: {
        InvalidateRect(CtrlHandle, nullptr, TRUE);
        PAINTSTRUCT ps{};
        BeginPaint(CtrlHandle, &ps);
        EndPaint(CtrlHandle, &ps);
        RedrawUpDown();
        return;
      }
      case WM_ERASEBKGND:
        if (IsWindowVisible(CtrlHandle)) {
          if (!WindowAnimationActive) {
            TMessage m{WM_PAINT, Message.WParam, 1, 0};
            PaintHandler(m);
          }
          AttachUpDown();
          Message.Result = 1;
          return;
        }
        break;
      case WM_NCPAINT: return;
      case WM_PRINTCLIENT: {
        AttachUpDown();
        TMessage m{WM_PAINT, Message.WParam, 1, 0};
        PaintHandler(m);
        RedrawUpDown();
        return;
      }
      case forms::TCM_SETCURSEL:
        ProcessMessage(WM_SETREDRAW, 0, 0);
        TacMainWnd::acWndProc(Message);
        if (!Destroyed) ProcessMessage(WM_SETREDRAW, 1, 0);
        return;
      default: break;
    }
  }
  const forms::TSize before = WndSize;
  TacMainWnd::acWndProc(Message);
  if (!skinned || Destroyed) return;
  if (Message.Msg == WM_SIZE) {
    AttachUpDown();
    RECT wr{};
    GetWindowRect(CtrlHandle, &wr);
    if (wr.right - wr.left < before.cx || wr.bottom - wr.top < before.cy)
      RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_FRAME);
  } else if (Message.Msg == kRecheckUpDown) {
    AttachUpDown();
  }
}

}  // namespace skin
