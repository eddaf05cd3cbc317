#include "skin/handlers/acHandlerUtils.h"

#include <algorithm>
#include <cstring>

#include "platform/forms/edits.h"
#include "platform/forms/forms.h"
#include "platform/forms/stdctl.h"
#include "platform/forms/typinfo.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using namespace win;

namespace {

constexpr int kFaceNameMax = 31;  // LOGFONTW holds 32 characters with the terminating zero

bool ReadNonClientFont(int Kind, LOGFONTW& Font) {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = 504;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 504, &ncm, 0)) {
    Font = LOGFONTW{};
    Font.lfHeight = 0;
    return false;
  }
  switch (Kind) {
    case 1: Font = ncm.lfCaptionFont; break;
    case 2: Font = ncm.lfSmCaptionFont; break;
    case 3: Font = ncm.lfMenuFont; break;
    case 4: Font = ncm.lfStatusFont; break;
    default: Font = ncm.lfMessageFont; break;
  }
  return true;
}

String FaceName(const LOGFONTW& Font) {
  const auto* f = reinterpret_cast<const char16_t*>(Font.lfFaceName);
  return String(f, std::char_traits<char16_t>::length(f));
}

// The border image of the data's section, nil when it has none.
const TsMaskData* SectionBorder(TsCommonData* Data) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!IsValidSection(sd, Data->SkinIndex)) return nullptr;
  const int b = sd->gd[static_cast<size_t>(Data->SkinIndex)].BorderIndex;
  if (b < 0 || b >= static_cast<int>(sd->ma.size())) return nullptr;
  return &sd->ma[static_cast<size_t>(b)];
}

// Ordinal published property, Default when the class does not publish it.
std::int64_t OrdProp(forms::TControl* Control, const String& Name, std::int64_t Default) {
  return Control && HasPublishedProp(Control, Name) ? GetOrdPropByName(Control, Name) : Default;
}

// The text of a disabled single-line edit drawn into its cache as the window shows it.
void PaintDisabledEditText(TsCommonData* Data, forms::TCustomEdit* Edit, HWND Wnd, int Width, int Height) {
  if (GetWindowLongW(Wnd, GWL_STYLE) & forms::ES_MULTILINE) return;
  int margin = 0;
  const bool single = Edit->BorderStyle() == forms::TBorderStyle::bsSingle;
  if (single) {
    margin = OrdProp(Edit, u"Ctl3D", 1) != 0 ? 2 : 1;
    if (OrdProp(Edit, u"BevelKind", 0) != 0) {
      if (OrdProp(Edit, u"BevelOuter", 0) != 0) ++margin;
      if (OrdProp(Edit, u"BevelInner", 0) != 0) ++margin;
    }
  }
  const int d = single ? 1 : 0;
  const TRect r{margin + d, margin + d, Width - margin - d, Height - margin};
  forms::TCanvas* cv = Data->FCacheBmp->Canvas();
  cv->Font()->Assign(Edit->Font());
  const UINT flags = (GetDrawTextFlags(Edit, Edit->Alignment()) & ~DT_VCENTER) | DT_SINGLELINE | DT_NOPREFIX;
  const String text = Edit->Text();
  if (text.empty()) {
    const String& hint = Edit->TextHint();
    if (hint.empty()) return;
    const TColor c = static_cast<TColor>(
        MixColorsWeighted(forms::ColorToRGB(Edit->Font()->Color()), forms::ColorToRGB(Edit->Color()), 180));
    HDC dc = cv->Handle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, static_cast<COLORREF>(c));
    RECT rr{r.left, r.top, r.right, r.bottom};
    DrawTextW(dc, hint.c_str(), static_cast<int>(hint.size()), &rr, flags);
    return;
  }
  // A password is never drawn: one black circle for each of its characters ("*" included).
  const rtl::Char pc = Edit->PasswordChar();
  const String shown = pc ? String(text.size(), pc == u'*' ? rtl::Char(0x25CF) : pc) : text;
  WriteControlText(cv, shown, true, false, Data->SkinManager(), GetCtrlState(Data), Data, flags, r);
}

}  // namespace

// ---- Fonts ----------------------------------------------------------------------------------------------------------

void GetNonClientFont(int Kind, LOGFONTW& Font) { ReadNonClientFont(Kind, Font); }

void GetSkinMainFontName(String& Name) {
  TsSkinManager* m = DefaultManager();
  if (!m) return;
  switch (m->Fonts()->MainMode()) {
    case TacFontMode::fmFromSkin: Name = m->SkinCommonInfo.MainFont; break;
    case TacFontMode::fmCustom: Name = m->Fonts()->MainFont(); break;
    default: break;
  }
}

void ApplySkinFontName(LOGFONTW& Font) {
  String name;
  GetSkinMainFontName(name);
  if (name.empty()) return;
  std::fill(std::begin(Font.lfFaceName), std::end(Font.lfFaceName), 0);
  const size_t n = std::min<size_t>(name.size(), kFaceNameMax);
  for (size_t i = 0; i < n; ++i) Font.lfFaceName[i] = name[i];
}

void ApplySkinFontNameToFont(forms::TFont* Font) {
  if (!Font) return;
  String name;
  GetSkinMainFontName(name);
  if (!name.empty()) Font->SetName(name);
}

void SelectNonClientFont(forms::TCanvas* Canvas, int Kind) {
  if (!Canvas) return;
  LOGFONTW lf;
  if (!ReadNonClientFont(Kind, lf)) return;
  ApplySkinFontName(lf);
  Canvas->Font()->SetHandle(CreateFontIndirectW(&lf));
  SelectObject(Canvas->Handle(), Canvas->Font()->Handle());
}

void InitCacheFont(TacMainWnd* Handler, bool SendFont) {
  TsCommonData* data = Handler ? Handler->SkinData : nullptr;
  if (!data) return;
  if (!data->FCacheBmp) PrepareCacheBitmap(data);
  forms::TCanvas* cv = data->FCacheBmp->Canvas();
  if (forms::TControl* c = data->FOwnerControl) {
    cv->Font()->Assign(c->Font());
    ApplySkinFontNameToFont(cv->Font());
    SelectObject(cv->Handle(), cv->Font()->Handle());
    return;
  }
  auto font = reinterpret_cast<HFONT>(SendMessageDirect(Handler->CtrlHandle, WM_GETFONT, 0, 0));
  if (!font) {
    SelectNonClientFont(cv, 5);
    return;
  }
  LOGFONTW lf{};
  GetObjectW(font, 92, &lf);
  ApplySkinFontName(lf);
  cv->Font()->SetHandle(CreateFontIndirectW(&lf));
  if (cv->Font()->Charset() == 0 && FaceName(lf).find(u"MS Shell Dlg") == String::npos) cv->Font()->SetCharset(1);
  SelectObject(cv->Handle(), cv->Font()->Handle());
  if (SendFont) SendMessageW(Handler->CtrlHandle, WM_SETFONT, reinterpret_cast<WPARAM>(cv->Font()->Handle()), 0);
}

void SelectSkinMainFont(HDC DC) {
  static HFONT selected = nullptr;  // the last font made here; a deleted font lives while a DC holds it
  String name;
  GetSkinMainFontName(name);
  if (name.empty() || !DC) return;
  LOGFONTW lf{};
  GetObjectW(GetCurrentObject(DC, OBJ_FONT), sizeof lf, &lf);
  std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), 0);
  const size_t n = std::min<size_t>(name.size(), kFaceNameMax);
  for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = name[i];
  HFONT f = CreateFontIndirectW(&lf);
  SelectObject(DC, f);
  if (selected) DeleteObject(selected);
  selected = f;
}

// ---- Published properties -------------------------------------------------------------------------------------------

int GetCtrlOrdProp(forms::TControl* Control, const String& PropName) {
  if (!Control || !HasPublishedProp(Control, PropName)) return 0;
  return static_cast<int>(GetOrdPropByName(Control, PropName));
}

void SetCtrlOrdProp(forms::TControl* Control, const String& PropName, int Value) {
  if (Control && HasPublishedProp(Control, PropName)) SetOrdPropByName(Control, PropName, Value);
}

TColor GetCtrlColorProp(forms::TControl* Control, const String& PropName) {
  if (!Control || !HasPublishedProp(Control, PropName)) return 0;
  return static_cast<TColor>(forms::ColorToRGB(static_cast<TColor>(GetOrdPropByName(Control, PropName))));
}

// ---- Rectangles --------------------------------------------------------------------------------------------------------

void GetWindowAndParentRects(HWND Wnd, HWND& ParentWnd, TRect& WndRect, TPoint& WndPos, forms::TSize& WndSize,
                             TRect& ParentRect) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  WndRect = TRect{r.left, r.top, r.right, r.bottom};
  ParentWnd = GetParent(Wnd);
  RECT pr{};
  if (ParentWnd) GetWindowRect(ParentWnd, &pr);
  ParentRect = TRect{pr.left, pr.top, pr.right, pr.bottom};
  WndSize.cx = std::max(0, static_cast<int>(r.right - r.left));
  WndSize.cy = std::max(0, static_cast<int>(r.bottom - r.top));
  POINT p{r.left, r.top};
  if (ParentWnd) ScreenToClient(ParentWnd, &p);
  WndPos = TPoint{p.x, p.y};
}

void GetWindowAndParentRects(TacMainWnd* Handler) {
  if (!Handler) return;
  GetWindowAndParentRects(Handler->CtrlHandle, Handler->ParentWnd, Handler->WndRect, Handler->WndPos, Handler->WndSize,
                          Handler->ParentRect);
}

// ---- Border states ------------------------------------------------------------------------------------------------

bool BorderHasStates(TsCommonData* Data, bool ForHover) {
  if (!Data || !Data->Skinned()) return false;
  const TsMaskData* border = SectionBorder(Data);
  if (!border) return false;
  if (ForHover) {
    // The same kinds that the mouse alone never makes hot for the skin data.
    if (acKindsNoHover.Contains(Data->COC) || acKindsEditHover.Contains(Data->COC)) return false;
    TsSkinManager* m = Data->SkinManager();
    if (m && m->Options()->NoMouseHover()) return false;
  }
  return border->ImageCount > 1 || Data->CommonSkinData()->gd[static_cast<size_t>(Data->SkinIndex)].States > 1;
}

// ---- The cache ------------------------------------------------------------------------------------------------------

void PrepareCtrlCache(TsCommonData* Data, HWND Wnd, bool DlgMode) {
  if (!Data || !Data->BGChanged || !Wnd) return;
  RECT wr{};
  GetWindowRect(Wnd, &wr);
  const int w = std::max(0, static_cast<int>(wr.right - wr.left)),
            h = std::max(0, static_cast<int>(wr.bottom - wr.top));
  PrepareCacheBitmap(Data);
  const HWND parent = GetParent(Wnd);
  TCacheInfo ci = acEmptyCacheInfo;
  if (parent) {
    TacBackgroundQuery q;
    QueryWindowBackground(q, parent, false);
    if (q.AnswerType == 3) {  // the parent's own image is not ready: this one waits for it
      Data->SetUpdating(true);
      return;
    }
    ci = BackgroundQueryToCacheInfo(q);
  }
  TBitmap* bmp = Data->FCacheBmp;
  bmp->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (bmp->Width() != w || bmp->Height() != h) bmp->SetSize(w, h);
  const TRect all{0, 0, w, h};
  TsSkinManager* m = Data->SkinManager();
  const TColor border = m ? m->PaletteColor(TacPaletteColors::pcBorder) : 0xFF00FF;
  forms::TControl* owner = Data->FOwnerControl;
  if (DlgMode && m && border != 0xFF00FF) {
    FillRectWithColor(bmp->Canvas()->Handle(), all, forms::ColorToRGB(forms::clWindow));
    HBRUSH b = CreateSolidBrush(forms::ColorToRGB(border));
    RECT rr{0, 0, w, h};
    FrameRect(bmp->Canvas()->Handle(), &rr, b);
    DeleteObject(b);
  } else if (parent) {
    POINT p{wr.left, wr.top};
    if (!ScreenToClient(parent, &p)) return;
    const TPoint pos{p.x, p.y};
    // The class library here has no right-to-left application mode, so the parent's image is never mirrored.
    if (IsValidSection(Data->CommonSkinData(), Data->SkinIndex)) {
      int state = 0;
      if (Data->FFocused)
        state = 1;
      else if (Data->FMouseAbove)
        state = BorderHasStates(Data, true) ? 1 : 0;
      auto* edit = dynamic_cast<forms::TCustomEdit*>(owner);
      if (edit && edit->BorderStyle() == forms::TBorderStyle::bsNone)
        PaintControlBackground(Data, ci, state, bmp, pos, all);
      else
        PaintControlSkin(Data, ci, !DlgMode, bmp, pos, all, state);  // a dialog child's corners stay the image's
    }
  }
  if (auto* edit = dynamic_cast<forms::TCustomEdit*>(owner); edit && !IsWindowEnabled(Wnd))
    PaintDisabledEditText(Data, edit, Wnd, w, h);
  if (owner && !IsWindowEnabled(Wnd)) {
    TsDisabledKind kind;
    if (HasPublishedProp(owner, u"DisabledKind")) {
      if (SetPropContains(owner, u"DisabledKind", u"dkBlended")) kind.Include(TsDisabledKindItem::dkBlended);
      if (SetPropContains(owner, u"DisabledKind", u"dkGrayed")) kind.Include(TsDisabledKindItem::dkGrayed);
    } else {
      kind.Include(TsDisabledKindItem::dkBlended);
    }
    TCacheInfo pci;
    QueryParentBackground(Data, pci);
    ApplyDisabledKind(bmp, kind, owner, TPoint{owner->Left(), owner->Top()}, pci);
  }
  CompactCacheRows(bmp);
  Data->SetBGChanged(false);
}

void PaintBorderCorners(TsCommonData* Data, int State, TacMainWnd* Handler) {
  if (!Data || !Data->SkinManager() || (Handler && Handler->DlgMode)) return;
  const TsMaskData* border = SectionBorder(Data);
  TBitmap* cache = Data->FCacheBmp;
  if (!border || !border->Manager || !cache || cache->Width() <= 1 || cache->Height() <= 1) return;
  const HWND wnd = Handler ? Handler->CtrlHandle : Data->FSWHandle;
  const HWND parent = wnd ? GetParent(wnd) : nullptr;
  TacBackgroundQuery q;
  if (parent) {
    RECT wr{};
    GetWindowRect(wnd, &wr);
    POINT p{wr.left, wr.top};
    ScreenToClient(parent, &p);
    QueryWindowBackground(q, parent, false);
    if (q.AnswerType == 2) {  // the parent's image at the window's place
      q.X += p.x;
      q.Y += p.y;
    }
  } else {
    q.AnswerType = 1;
    q.Color = 0xFF00FF;
  }
  // The key colour is no background: painted in, the corners would show magenta.
  if (q.AnswerType != 2 && (q.Color & 0xFFFFFF) == 0xFF00FF) return;
  RepairTransparentCorners(cache, *border, std::max(0, State), 1 | 2 | 4 | 8, q);
}

}  // namespace skin
