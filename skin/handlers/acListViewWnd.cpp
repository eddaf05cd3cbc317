#include "skin/handlers/acListViewWnd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/listview.h"
#include "platform/forms/objinstance.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr int kFiller = -2;
constexpr int kMaxHeaderText = 1024;

COLORREF AsRgb(TColor c) { return static_cast<COLORREF>(forms::ColorToRGB(c)); }

int ManagerSection(TsSkinManager* m, TacSection s) {
  return m ? m->SkinCommonInfo.Sections[static_cast<size_t>(s)] : -1;
}

// The thumb position of a scroll message: the full 32-bit one in LParam when the list scrolls itself.
int ThumbPosition(const TMessage& m) {
  return m.LParam != 0 ? static_cast<int>(m.LParam) : static_cast<int>(HIWORD(m.WParam));
}

}  // namespace

// ---- TacListViewWnd -------------------------------------------------------------------------------------------------

TacListViewStyle TacListViewWnd::ViewStyle() {
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (owner && HasPublishedProp(owner, u"ViewStyle"))
    return static_cast<TacListViewStyle>(std::clamp(GetCtrlOrdProp(owner, u"ViewStyle"), 0, 3));
  switch (static_cast<DWORD>(SendMessageW(CtrlHandle, forms::LVM_GETVIEW, 0, 0))) {
    case forms::LV_VIEW_ICON: return TacListViewStyle::vsIcon;
    case forms::LV_VIEW_DETAILS: return TacListViewStyle::vsReport;
    case forms::LV_VIEW_SMALLICON: return TacListViewStyle::vsSmallIcon;
    default: return TacListViewStyle::vsList;
  }
}

void TacListViewWnd::HookHeader(HWND Header) {
  if (!Header || FhWndHeader || !FhHeaderProc) return;
  FhWndHeader = Header;
  FhDefHeaderProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Header, GWLP_WNDPROC));
  SetWindowLongPtrW(Header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FhHeaderProc));
}

void TacListViewWnd::UnhookHeader() {
  if (FhWndHeader && FhDefHeaderProc && IsWindow(FhWndHeader))
    SetWindowLongPtrW(FhWndHeader, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FhDefHeaderProc));
  FhWndHeader = nullptr;
}

void TacListViewWnd::AfterCreation() {
  if (SkinData) SkinData->COC = COC_ListViewHandler;
  TacEditWnd::AfterCreation();
  HoverColIndex = -1;
  if (!FhHeaderProc) FhHeaderProc = forms::MakeObjectInstance([this](TMessage& m) { HeaderWndProc(m); });
  FPressedColumn = -1;
  HookHeader(FindWindowExW(CtrlHandle, nullptr, u"SysHeader32", nullptr));
}

void TacListViewWnd::BeforeDestruction() {
  TacEditWnd::BeforeDestruction();
  // Detaching gives the header its procedure back; the instance must not outlive the handler in any case.
  UnhookHeader();
  if (FhHeaderProc) {
    forms::FreeObjectInstance(FhHeaderProc);
    FhHeaderProc = nullptr;
  }
}

void TacListViewWnd::SaveStdParams() {
  TacEditWnd::SaveStdParams();
  if (!CtrlHandle) return;
  if (forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr) {
    StdColor = owner->Color();
    StdFontColor = owner->Font()->Color();
  } else {
    StdColor = static_cast<TColor>(SendMessageW(CtrlHandle, forms::LVM_GETBKCOLOR, 0, 0));
    StdFontColor = static_cast<TColor>(SendMessageW(CtrlHandle, forms::LVM_GETTEXTCOLOR, 0, 0));
  }
}

void TacListViewWnd::RestoreStdParams() {
  UnhookHeader();
  if (FhHeaderProc) {
    forms::FreeObjectInstance(FhHeaderProc);
    FhHeaderProc = nullptr;
  }
  TacEditWnd::RestoreStdParams();
  if (!CtrlHandle || !IsWindow(CtrlHandle)) return;
  SendMessageW(CtrlHandle, forms::LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(AsRgb(StdFontColor)));
  SendMessageW(CtrlHandle, forms::LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(AsRgb(StdColor)));
  if (forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr) owner->SetColor(StdColor);
  RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE);
}

void TacListViewWnd::SetSkinParams() {
  TacEditWnd::SetSkinParams();
  if (!CtrlHandle || !SkinData || Destroyed) return;
  if (DlgMode) {
    SendMessageW(CtrlHandle, forms::LVM_SETBKCOLOR, 0, static_cast<LPARAM>(AsRgb(forms::clWindow)));
    SendMessageW(CtrlHandle, forms::LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(AsRgb(forms::clWindow)));
    SendMessageW(CtrlHandle, forms::LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(AsRgb(forms::clWindowText)));
    return;
  }
  TacSkinData* sd = SkinData->CommonSkinData();
  if (!IsValidSection(sd, SkinData->SkinIndex)) return;
  const TsGeneralData& g = sd->gd[static_cast<size_t>(SkinData->SkinIndex)];
  const int state = GetCtrlState(SkinData) != 0 && g.States > 1 ? 1 : 0;
  if (!SkinData->CustomColor()) {
    const LPARAM c = static_cast<LPARAM>(AsRgb(g.Props[static_cast<size_t>(state)].Color));
    SendMessageW(CtrlHandle, forms::LVM_SETBKCOLOR, 0, c);
    SendMessageW(CtrlHandle, forms::LVM_SETTEXTBKCOLOR, 0, c);
  }
  if (!SkinData->CustomFont())
    SendMessageW(CtrlHandle, forms::LVM_SETTEXTCOLOR, 0,
                 static_cast<LPARAM>(AsRgb(g.Props[static_cast<size_t>(state)].FontColor.Color)));
}

TRect TacListViewWnd::HeaderItemRect(int Position) {
  RECT r{};
  if (!FhWndHeader) return TRect{};
  int index = Position;
  if (GetWindowLongW(FhWndHeader, GWL_STYLE) & forms::HDS_DRAGDROP) {
    const int n = static_cast<int>(SendMessageW(FhWndHeader, forms::HDM_GETITEMCOUNT, 0, 0));
    if (n > 0) {
      std::vector<int> order(static_cast<size_t>(n), 0);
      if (SendMessageW(FhWndHeader, forms::HDM_GETORDERARRAY, static_cast<WPARAM>(n),
                       reinterpret_cast<LPARAM>(order.data())) &&
          Position >= 0 && Position < n)
        index = order[static_cast<size_t>(Position)];
    }
  }
  SendMessageW(FhWndHeader, forms::HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return TRect{r.left, r.top, r.right, r.bottom};
}

int TacListViewWnd::HeaderColumnAt(const POINT& ScreenPt) {
  if (!FhWndHeader) return kFiller;
  POINT p = ScreenPt;
  auto* owner = dynamic_cast<forms::TWinControl*>(SkinData ? SkinData->FOwnerControl : nullptr);
  if (owner && owner->HandleAllocated()) {
    ScreenToClient(owner->Handle(), &p);
  } else {
    RECT hr{};
    GetWindowRect(FhWndHeader, &hr);
    p.x -= hr.left;
    p.y -= hr.top;
  }
  const int n = static_cast<int>(SendMessageW(FhWndHeader, forms::HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const TRect r = HeaderItemRect(i);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
  }
  return kFiller;
}

void TacListViewWnd::PaintHeaderSection(const TRect& R, int Column, HDC DC) {
  const int w = R.right - R.left, h = R.bottom - R.top;
  if (w <= 0 || h <= 0 || !SkinData) return;
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  if (!m || !sd) return;
  std::unique_ptr<TBitmap> bmp(NewBitmap32(w, h));
  int state;
  if (FPressedColumn < 0)
    state = Column == HoverColIndex ? 1 : 0;
  else
    state = Column == FPressedColumn ? 2 : 0;
  forms::TControl* owner = SkinData->FOwnerControl;
  const TColor fill = owner ? owner->Color() : forms::clWindow;
  const int used =
      PaintSectionOverDC(bmp.get(), ManagerSection(m, TacSection::ssColHeader), ManagerSection(m, TacSection::ssButton),
                         nullptr, static_cast<TColor>(forms::ColorToRGB(fill)), R, sd, state);
  TCanvas* cv = bmp->Canvas();
  if (auto f = reinterpret_cast<HFONT>(SendMessageW(CtrlHandle, WM_GETFONT, 0, 0))) {
    // The canvas deletes the font it holds, so it gets a copy: the list keeps using its own.
    LOGFONTW lf{};
    if (GetObjectW(f, sizeof lf, &lf) == sizeof lf) cv->Font()->SetHandle(CreateFontIndirectW(&lf));
  }
  ApplySkinFontNameToFont(cv->Font());
  // Taken once the font is settled: the canvas has it selected then.
  const HDC bdc = cv->Handle();
  TRect tr{4, 1, w - 4, h - 1};
  cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  if (Column >= 0) {
    String text(kMaxHeaderText + 1, u'\0');
    forms::HDITEMW item;
    item.mask = forms::HDI_TEXT | forms::HDI_FORMAT | forms::HDI_BITMAP | forms::HDI_IMAGE | forms::HDI_ORDER;
    item.pszText = text.data();
    item.cchTextMax = kMaxHeaderText;
    if (SendMessageW(FhWndHeader, forms::HDM_GETITEMW, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&item))) {
      text.resize(std::char_traits<char16_t>::length(text.c_str()));
      const UINT flags = DT_END_ELLIPSIS | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
      // The class library has no list-view control whose small images the header could show.
      const int imageOffset = 0;
      int glyph = -1, dir = -1;
      if (item.fmt & forms::HDF_SORTDOWN) {
        glyph = sd->ScrollBtns[static_cast<size_t>(TacSide::asBottom)].GlyphIndex;
        dir = adDown;
      } else if (item.fmt & forms::HDF_SORTUP) {
        glyph = sd->ScrollBtns[static_cast<size_t>(TacSide::asTop)].GlyphIndex;
        dir = adUp;
      }
      int markW = 0, markH = 0;
      if (dir >= 0) {
        if (IsValidImage(sd, glyph)) {
          markW = sd->ma[static_cast<size_t>(glyph)].Width + 6;
          markH = sd->ma[static_cast<size_t>(glyph)].Height;
        } else {
          markW = 6;
          markH = 3;
        }
      }
      SIZE ext{};
      GetTextExtentPoint32W(bdc, text.c_str(), static_cast<int>(text.size()), &ext);
      const int textW = ext.cx + 5;
      TRect t = tr;
      switch (item.fmt & 0xFF) {
        case forms::HDF_RIGHT:
          t.right = tr.right - markW;
          t.left = t.right - textW;
          break;
        case forms::HDF_CENTER:
          t.left = tr.left + (tr.right - tr.left - (textW + markW + imageOffset)) / 2 + imageOffset;
          t.right = t.left + textW;
          break;
        default:
          t.left = tr.left + imageOffset;
          t.right = t.left + textW;
          break;
      }
      if (dir >= 0) {
        const int mx = t.right + 6, my = (tr.bottom - tr.top - markH) / 2;
        if (IsValidImage(sd, glyph)) {
          PaintSkinGlyph(bmp.get(), TPoint{mx, my}, state, BitmapToCacheInfo(bmp.get(), 0, 0),
                         sd->ma[static_cast<size_t>(glyph)], 1);
        } else {
          const TColor fc =
              IsValidSection(sd, used)
                  ? sd->gd[static_cast<size_t>(used)].Props[static_cast<size_t>(std::min(state, 2))].FontColor.Color
                  : forms::clWindowText;
          PaintArrowTriangle(bmp.get(), 0xFF000000u | SwapRedBlue(static_cast<std::uint32_t>(forms::ColorToRGB(fc))),
                             TRect{mx, my, mx + 6, my + 3}, GetSkinDataPPI(SkinData), dir);
        }
      }
      if (state == 2 && ContentShiftsOnClick(used, sd)) {
        t.left += 1;
        t.right += 1;
        t.top += 1;
        t.bottom += 1;
      }
      DrawSectionText(cv, text, true, m, state != 0 ? 1 : 0, used, flags, t);
    }
  }
  if (DC) {
    BitBlt(DC, R.left, R.top, w, h, bdc, 0, 0, SRCCOPY);
  } else if (FhWndHeader) {
    HDC hdc = GetDC(FhWndHeader);
    BitBlt(hdc, R.left, R.top, w, h, bdc, 0, 0, SRCCOPY);
    ReleaseDC(FhWndHeader, hdc);
  }
}

void TacListViewWnd::PaintHeader(HDC DC) {
  if (!FhWndHeader || ViewStyle() != TacListViewStyle::vsReport) return;
  PAINTSTRUCT ps{};
  BeginPaint(FhWndHeader, &ps);
  const int n = static_cast<int>(SendMessageW(FhWndHeader, forms::HDM_GETITEMCOUNT, 0, 0));
  int right = 0;
  for (int i = 0; i < n; ++i) {
    const TRect r = HeaderItemRect(i);
    if (r.right > r.left && r.bottom > r.top) {
      PaintHeaderSection(
          r, static_cast<int>(SendMessageW(FhWndHeader, forms::HDM_ORDERTOINDEX, static_cast<WPARAM>(i), 0)), DC);
      right = std::max(right, static_cast<int>(r.right));
    }
  }
  RECT hr{};
  if (GetWindowRect(FhWndHeader, &hr)) {
    const TRect filler{right, 0, hr.right - hr.left, hr.bottom - hr.top};
    if (filler.right > filler.left && filler.bottom > filler.top) PaintHeaderSection(filler, kFiller, DC);
  }
  EndPaint(FhWndHeader, &ps);
}

LRESULT TacListViewWnd::DefHeader(TMessage& Message) {
  if (!FhDefHeaderProc || !FhWndHeader) return 0;
  return CallWindowProcW(FhDefHeaderProc, FhWndHeader, Message.Msg, Message.WParam, Message.LParam);
}

void TacListViewWnd::ClearHeaderStates() {
  if (HoverColIndex >= 0 || FPressedColumn >= 0) {
    HoverColIndex = -1;
    FPressedColumn = -1;
    PaintHeader(nullptr);
  }
}

void TacListViewWnd::HeaderWndProc(TMessage& Message) {
  if (Destroyed || ViewStyle() != TacListViewStyle::vsReport) {
    Message.Result = DefHeader(Message);
    return;
  }
  try {
    switch (Message.Msg) {
      case WM_PAINT: PaintHeader(nullptr); return;
      case WM_ERASEBKGND: Message.Result = 1; return;
      case WM_WINDOWPOSCHANGING:
        if (IsWindowVisible(CtrlHandle)) ProcessMessage(WM_NCPAINT, 0, 0);
        Message.Result = DefHeader(Message);
        return;
      case WM_NCDESTROY:
        Message.Result = DefHeader(Message);
        FhWndHeader = nullptr;
        FhDefHeaderProc = nullptr;
        return;
      case WM_NCHITTEST: {
        if (TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr) m->SetActiveControl(CtrlHandle);
        Message.Result = DefHeader(Message);
        const POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        const int pos = HeaderColumnAt(p);
        if (pos != HoverColIndex) {
          // The hot section is the column under the mouse, whatever its place after reordering.
          HoverColIndex =
              pos >= 0 && FhWndHeader
                  ? static_cast<int>(SendMessageW(FhWndHeader, forms::HDM_ORDERTOINDEX, static_cast<WPARAM>(pos), 0))
                  : pos;
          PaintHeader(nullptr);
        }
        return;
      }
      case WM_LBUTTONUP:
        FPressedColumn = -1;
        Message.Result = DefHeader(Message);
        return;
      case WM_LBUTTONDOWN: {
        Message.Result = DefHeader(Message);
        if (!FhWndHeader) return;
        forms::HDHITTESTINFO hi;
        hi.pt = POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        SendMessageW(FhWndHeader, forms::HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
        FPressedColumn = (hi.flags & (forms::HHT_ONDIVIDER | forms::HHT_ONDIVOPEN)) ? -1 : hi.iItem;
        RedrawWindow(FhWndHeader, nullptr, nullptr, RDW_INVALIDATE);
        return;
      }
      default: Message.Result = DefHeader(Message); return;
    }
  } catch (...) {
    if (forms::Application) forms::Application->HandleException(nullptr);
  }
}

void TacListViewWnd::acWndProc(TMessage& Message) {
  if (!SkinData) {
    TacEditWnd::acWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT:
      InitCacheFont(this, true);
      SetSkinParams();
      break;
    case WM_NCHITTEST: ClearHeaderStates(); break;
    case WM_NCPAINT:
      Message.Result = 0;
      TacEditWnd::acWndProc(Message);
      return;
    case WM_HSCROLL:
      if (LOWORD(Message.WParam) == SB_THUMBTRACK) {
        int delta = ThumbPosition(Message) - ScrollTracking().LastThumbPos;
        if (ViewStyle() == TacListViewStyle::vsList) {
          RECT r{};
          r.left = forms::LVIR_BOUNDS;
          SendMessageW(CtrlHandle, forms::LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
          delta *= r.right - r.left;
        }
        SendMessageW(CtrlHandle, forms::LVM_SCROLL, static_cast<WPARAM>(delta), 0);
        return;
      }
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      return;
    case WM_VSCROLL:
      if (LOWORD(Message.WParam) == SB_THUMBTRACK) {
        const int pos = ThumbPosition(Message);
        if (pos == ScrollTracking().LastThumbPos) return;
        int delta = pos - ScrollTracking().LastThumbPos;
        if (ViewStyle() == TacListViewStyle::vsReport &&
            SendMessageW(CtrlHandle, forms::LVM_ISGROUPVIEWENABLED, 0, 0) == 0) {
          RECT r{};
          r.left = forms::LVIR_BOUNDS;
          SendMessageW(CtrlHandle, forms::LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
          delta *= r.bottom - r.top;
        }
        SendMessageW(CtrlHandle, forms::LVM_SCROLL, 0, static_cast<LPARAM>(delta));
        return;
      }
      Message.LParam = 0;
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      return;
    case WM_PRINT:
      GetWindowAndParentRects(this);
      if (!ParamsChanged) SetSkinParams();
      if (Message.WParam)
        FillRectWithColor(reinterpret_cast<HDC>(Message.WParam), TRect{0, 0, WndSize.cx, WndSize.cy},
                          static_cast<TColor>(forms::ColorToRGB(Color)));
      break;
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcSkinApplied:
          if (Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager())) {
            TacEditWnd::acWndProc(Message);
            if (!Destroyed && FhWndHeader) {
              TMessage paint{WM_PAINT, 0, 0, 0};
              HeaderWndProc(paint);
            }
            return;
          }
          break;
        case skcGetSkinIndex:
          if (Message.LParam) reinterpret_cast<int*>(Message.LParam)[1] = SkinData->SkinIndex;
          return;
        case skcBeginScroll: Message.Result = 1; return;
        case skcMouseLeave:
          HandleSkinCommand(Message, SkinData);
          ClearHeaderStates();
          break;
        default: HandleSkinCommand(Message, SkinData); break;
      }
      break;
    default: break;
  }
  TacEditWnd::acWndProc(Message);
  if (Destroyed) return;
  switch (Message.Msg) {
    case WM_SIZE:
      SkinData->SetBGChanged(true);
      if (SkinData->Skinned() && !CheckUpdating(SkinData) && IsWindowVisible(CtrlHandle)) {
        PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
        InvalidateRect(CtrlHandle, nullptr, TRUE);
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: SetSkinParams(); break;
    case WM_STYLECHANGED:
    case forms::LVM_ARRANGE:
    case forms::LVM_INSERTITEMA:
      if (!SkinData->Updating()) UpdateScrolls(true);
      break;
    case WM_LBUTTONUP: ReleaseCapture(); break;
    case WM_PARENTNOTIFY:
      if (LOWORD(Message.WParam) == WM_CREATE && Message.LParam) {
        char16_t name[97] = {};
        GetClassNameW(reinterpret_cast<HWND>(Message.LParam), name, 96);
        if (String(name) == u"SysHeader32") {
          // A second header while one is hooked: the old one is let go and the new one stays as it is.
          if (FhWndHeader)
            UnhookHeader();
          else
            HookHeader(reinterpret_cast<HWND>(Message.LParam));
        }
      }
      break;
    case WM_PRINT:
      if (ViewStyle() == TacListViewStyle::vsReport && Message.WParam && SkinData->FCacheBmp) {
        auto dc = reinterpret_cast<HDC>(Message.WParam);
        const int saved = SaveDC(dc);
        OffsetWindowOrgEx(dc, -cxLeftEdge, -cyTopEdge, nullptr);
        int cw = SkinData->FCacheBmp->Width() - 2 * cxLeftEdge;
        int ch = SkinData->FCacheBmp->Height() - 2 * cyTopEdge;
        if (sBarVert && sBarVert->fScrollVisible) cw -= GetScrollBarSize(sBarVert, true);
        if (sBarHorz && sBarHorz->fScrollVisible) ch -= GetScrollBarSize(sBarHorz, true);
        IntersectClipRect(dc, 0, 0, cw, ch);
        PaintHeader(dc);
        RestoreDC(dc, saved);
      }
      break;
    default: break;
  }
}

// ---- TacTreeViewWnd -------------------------------------------------------------------------------------------------

TacTreeViewServices& TreeViewServices() {
  static TacTreeViewServices services;
  return services;
}

void TacTreeViewWnd::RestoreStdParams() {
  TacEditWnd::RestoreStdParams();
  if (CtrlHandle && IsWindowVisible(CtrlHandle)) {
    SendMessageW(CtrlHandle, forms::TVM_SETBKCOLOR, 0, static_cast<LPARAM>(AsRgb(StdColor)));
    SendMessageW(CtrlHandle, forms::TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(AsRgb(StdFontColor)));
  }
}

void TacTreeViewWnd::SetSkinParams() {
  TacEditWnd::SetSkinParams();
  if (!CtrlHandle || Destroyed) return;
  if (DlgMode) {
    SendMessageW(CtrlHandle, forms::TVM_SETBKCOLOR, 0, static_cast<LPARAM>(AsRgb(forms::clWindow)));
    SendMessageW(CtrlHandle, forms::TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(AsRgb(forms::clWindowText)));
    return;
  }
  if (!SkinData) return;
  TacSkinData* sd = SkinData->CommonSkinData();
  forms::TControl* owner = SkinData->FOwnerControl;
  const int state = std::clamp(GetCtrlState(SkinData), 0, 2);
  const bool valid = IsValidSection(sd, SkinData->SkinIndex);
  TColor color = 0, fontColor = 0;
  if (SkinData->CustomColor())
    color = owner ? owner->Color() : 0;
  else if (valid)
    color = sd->gd[static_cast<size_t>(SkinData->SkinIndex)].Props[static_cast<size_t>(state)].Color;
  if (SkinData->CustomFont())
    fontColor = owner ? owner->Font()->Color() : 0;
  else if (valid)
    fontColor = sd->gd[static_cast<size_t>(SkinData->SkinIndex)].Props[static_cast<size_t>(state)].FontColor.Color;
  if (owner) {
    if (fontColor != owner->Font()->Color()) {
      forms::TFont* f = owner->Font();
      rtl::TNotifyEvent saved = f->OnChange;
      f->OnChange = nullptr;
      f->SetColor(fontColor);
      f->OnChange = saved;
    }
    if (color == owner->Color()) return;
  }
  SendMessageW(CtrlHandle, forms::TVM_SETBKCOLOR, 0, static_cast<LPARAM>(AsRgb(color)));
}

void TacTreeViewWnd::acWndProc(TMessage& Message) {
  if (!SkinData || Message.Msg != WM_ERASEBKGND) {
    TacEditWnd::acWndProc(Message);
    if (SkinData && !Destroyed && Message.Msg == WM_LBUTTONUP) ReleaseCapture();
    return;
  }
  forms::TControl* owner = SkinData->FOwnerControl;
  const bool ownBackground =
      owner && TreeViewServices().PaintsOwnBackground && TreeViewServices().PaintsOwnBackground(owner);
  if (ownBackground || !SkinData->Skinned()) {
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  if (CheckUpdating(SkinData)) {
    GetWindowAndParentRects(this);
    if (SkinData->BGChanged) PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    const bool own = !dc;
    if (own) dc = GetWindowDC(CtrlHandle);
    if (dc) {
      TColor c;
      TacSkinData* sd = SkinData->CommonSkinData();
      if (DlgMode) {
        c = forms::clWindow;
      } else if (SkinData->CustomColor()) {
        c = owner ? owner->Color() : forms::clWindow;
      } else if (IsValidSection(sd, SkinData->SkinIndex)) {
        const bool hot = SkinData->FFocused || (SkinData->FMouseAbove && BorderHasStates(SkinData, true));
        c = sd->gd[static_cast<size_t>(SkinData->SkinIndex)].Props[hot ? 1 : 0].Color;
      } else {
        c = forms::clWindow;
      }
      FillRectWithColor(dc, TRect{0, 0, WndSize.cx, WndSize.cy}, static_cast<TColor>(forms::ColorToRGB(c)));
      if (own) ReleaseDC(CtrlHandle, dc);
    }
    Message.Result = 1;
    return;
  }
  // The tree paints its own background in the colour SetSkinParams gave it.
}

}  // namespace skin
