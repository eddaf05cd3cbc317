#include "skin/forms/sSkinMenus.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/win/locale.h"
#include "skin/controls/sButton.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acMnuWnd.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGlyphUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TCanvas;
using forms::TMenuItem;
using forms::TOwnerDrawState;
using forms::TOwnerDrawStateFlag;
using namespace win;

std::vector<TacMenuInfo*> MenuInfos;
int GlyphColumnWidth = 0;
bool ReplaceMenuHandlers = false;
String ExtraSection, ExtraCaption;
forms::TBitmap* ExtraGlyph = nullptr;

namespace {

const String kExtraSectionDefault = u"EXTRALINE";
const String kExtraCaptionDefault = u"Use OnGetExtraLineData event";
constexpr int kColumnGap = 12, kBreakGap = 4;

// The handlers are small function objects, so that an item's handler can be recognised as this painter's.
struct PopupMeasure {
  TsSkinableMenus* Painter;
  void operator()(TObject* s, TCanvas* c, int& w, int& h) const { Painter->sMeasureItem(s, c, w, h); }
};
struct PopupDraw {
  TsSkinableMenus* Painter;
  void operator()(TObject* s, TCanvas* c, const TRect& r, TOwnerDrawState st) const {
    Painter->sAdvancedDrawItem(s, c, r, st);
  }
};
struct LineMeasure {
  TsSkinableMenus* Painter;
  void operator()(TObject* s, TCanvas* c, int& w, int& h) const { Painter->sMeasureLineItem(s, c, w, h); }
};
struct LineDraw {
  TsSkinableMenus* Painter;
  void operator()(TObject* s, TCanvas* c, const TRect& r, TOwnerDrawState st) const {
    Painter->sAdvancedDrawLineItem(s, c, r, st);
  }
};

// Drops the cache entry of a menu whose first item is destroyed, so that the cache never holds a freed item.
class MenuInfoWatcher : public rtl::TComponent {
 public:
  MenuInfoWatcher() : rtl::TComponent(nullptr) {}
  void Watch(TMenuItem* Item) { Item->FreeNotification(this); }
  void Forget(TMenuItem* Item) { Item->RemoveFreeNotification(this); }

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove) return;
    for (auto i = MenuInfos.begin(); i != MenuInfos.end();)
      if ((*i)->FirstItem == AComponent) {
        if ((*i)->Bmp) (*i)->Bmp->Free();
        delete *i;
        i = MenuInfos.erase(i);
      } else {
        ++i;
      }
  }
};
MenuInfoWatcher* watcher = nullptr;

template <class F, class Event>
bool Holds(const Event& e, const TsSkinableMenus* p) {
  const F* f = e.template target<F>();
  return f && f->Painter == p;
}

bool Destroying(rtl::TComponent* c) { return c && (c->ComponentState() & rtl::csDestroying); }

const TsMaskData* ImageAt(const TacSkinData* d, int i) {
  if (!d || i < 0 || i >= static_cast<int>(d->ma.size()) || !d->ma[static_cast<size_t>(i)].Manager) return nullptr;
  return &d->ma[static_cast<size_t>(i)];
}

const TsMaskData* BorderOf(const TacSkinData* d, int Section) {
  return IsValidSection(d, Section) ? ImageAt(d, d->gd[static_cast<size_t>(Section)].BorderIndex) : nullptr;
}

// The form a menu belongs to, through the menu's owner chain.
forms::TForm* OwnerForm(TMenuItem* Item) {
  forms::TMenu* menu = Item ? Item->GetParentMenu() : nullptr;
  for (rtl::TComponent* c = menu; c; c = c->Owner())
    if (auto* f = dynamic_cast<forms::TForm*>(c)) return f;
  return nullptr;
}

// The first visible item of the column that holds Item, and whether Item lies in the menu's first column.
bool InFirstColumn(TMenuItem* Item) {
  TMenuItem* parent = Item->Parent();
  if (!parent) return true;
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* c = parent->Items(i);
    if (i > 0 && c->Visible() && c->Break() != forms::TMenuBreak::mbNone) return false;
    if (c == Item) return true;
  }
  return true;
}

TMenuItem* FirstItemOf(TMenuItem* Item) {
  TMenuItem* parent = Item ? Item->Parent() : nullptr;
  return parent && parent->Count() > 0 ? parent->Items(0) : Item;
}

TMenuItem* LastVisibleItem(TMenuItem* Parent) {
  for (int i = Parent->Count() - 1; i >= 0; --i)
    if (Parent->Items(i)->Visible()) return Parent->Items(i);
  return nullptr;
}

TMenuItem* NextVisibleItem(TMenuItem* Item) {
  TMenuItem* parent = Item->Parent();
  for (int i = parent->IndexOf(Item) + 1; i < parent->Count(); ++i)
    if (parent->Items(i)->Visible()) return parent->Items(i);
  return nullptr;
}

String StripAmpersands(String s) {
  s.erase(std::remove(s.begin(), s.end(), u'&'), s.end());
  return s;
}

int StateOf(TOwnerDrawState State) {
  const bool enabled =
      !State.Contains(TOwnerDrawStateFlag::odDisabled) && !State.Contains(TOwnerDrawStateFlag::odGrayed);
  return enabled && (State.Contains(TOwnerDrawStateFlag::odSelected) || State.Contains(TOwnerDrawStateFlag::odHotLight))
             ? 1
             : 0;
}

TColor SectionFontColor(const TacSkinData* d, int Section, int State) {
  if (!IsValidSection(d, Section)) return 0x808080;
  return d->gd[static_cast<size_t>(Section)].Props[static_cast<size_t>(std::clamp(State, 0, 2))].FontColor.Color;
}

// The manager's handler may change the font the canvas holds for the item; true when it changed its colour.
bool AskItemData(TsSkinManager* Manager, TCanvas* Canvas, TMenuItem* Item, TOwnerDrawState State) {
  if (!Manager || !Manager->OnGetPopupItemData) return false;
  const TColor before = Canvas->Font()->Color();
  TacMenuItemData data;
  data.Font = Canvas->Font();
  Manager->OnGetPopupItemData(Manager, Item, State, data);
  return Canvas->Font()->Color() != before;
}

UINT AlignmentFlag(forms::TAlignment Alignment) {
  return Alignment == forms::TAlignment::taRightJustify ? DT_RIGHT
         : Alignment == forms::TAlignment::taCenter     ? DT_CENTER
                                                        : DT_LEFT;
}

// A menu laid out from right to left: the menu asks for it and the system writes that way. Its items, glyphs, check
// marks, text and background are mirrored here; the side a submenu opens on is the platform menu's, which opens
// every submenu to the right of its item (and draws no arrow beside an owner-drawn one).
bool RightToLeft(TMenuItem* Item) {
  forms::TMenu* menu = Item ? Item->GetParentMenu() : nullptr;
  return menu && menu->BiDiMode() == forms::TBiDiMode::bdRightToLeft && GetSystemMetrics(SM_MIDEASTENABLED) != 0;
}

// Turns a 32-bit bitmap round its vertical axis.
void MirrorBitmap(forms::TBitmap* Bmp) {
  std::uint8_t* first = nullptr;
  std::ptrdiff_t stride = 0;
  if (!GetScanLineInfo(Bmp, first, stride)) return;
  for (int y = 0; y < Bmp->Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(first + y * stride);
    std::reverse(row, row + Bmp->Width());
  }
}

// The size a list's image is drawn at: the library's own lists draw at the menu's PPI, any other list at its own
// size.
TSize DrawnImageSize(forms::TCustomImageList* Images, int Index, int PPI) {
  if (dynamic_cast<TacImageList*>(Images))
    return TSize{GetImageWidth(Images, Index, PPI), GetImageHeight(Images, Index, PPI)};
  return TSize{Images->Width(), Images->Height()};
}

void CopyRect(forms::TBitmap* Src, int SrcX, int SrcY, HDC Dst, int X, int Y, int W, int H) {
  if (!Src || W <= 0 || H <= 0) return;
  BitBlt(Dst, X, Y, W, H, Src->Canvas()->Handle(), SrcX, SrcY, SRCCOPY);
}

}  // namespace

TsMenuItemType MenuItemKind(const String& Caption) {
  if (Caption == forms::cLineCaption) return TsMenuItemType::smDivider;
  if (Caption.size() >= 2 && Caption.front() == u'-' && Caption.back() == u'-') return TsMenuItemType::smCaption;
  return TsMenuItemType::smNormal;
}

// ---- Life and hooks ------------------------------------------------------------------------------------------------
TsSkinableMenus::TsSkinableMenus(TsSkinManager* AOwner) : FCaptionFont(new forms::TFont()), FOwner(AOwner) {
  if (forms::Screen) FCaptionFont->Assign(forms::Screen->MenuFont());
}

TsSkinableMenus::~TsSkinableMenus() { FCaptionFont->Free(); }

int TsSkinableMenus::GetMargin() { return FOwner && FOwner->IsActive() && sd ? sd->ScaleIntValue(FMargin) : FMargin; }
int TsSkinableMenus::GetSpacing() {
  return FOwner && FOwner->IsActive() && sd ? sd->ScaleIntValue(FSpacing) : FSpacing;
}
int TsSkinableMenus::GetBorderWidth() {
  return FOwner && FOwner->IsActive() && sd ? sd->ScaleIntValue(FBorderWidth) : FBorderWidth;
}

int TsSkinableMenus::SectionIndex(TacSection Section) const {
  return FOwner ? FOwner->SkinCommonInfo.Sections[static_cast<size_t>(Section)] : -1;
}

void TsSkinableMenus::SetActive(bool Value) {
  if (FActive == Value) return;
  InitItems(Value);
}

// A skin being announced to the forms is the active one already, though the manager reports it only afterwards.
bool TsSkinableMenus::SkinOn() const { return FOwner && (FOwner->IsActive() || acSkinChanging); }

void TsSkinableMenus::UpdateMenus() { SetActive(SkinOn()); }

void TsSkinableMenus::InitItems(bool Active) {
  FActive = Active;
  if (!FOwner || FOwner->IsDesigning() || !forms::Application) return;
  const bool popups = Active && FOwner->SkinnedPopups();
  std::function<void(rtl::TComponent*)> walk = [&](rtl::TComponent* owner) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      rtl::TComponent* c = owner->Components(i);
      if (auto* mm = dynamic_cast<forms::TMainMenu*>(c)) {
        InitMenuLine(mm, Active);
        for (int j = 0; mm->Items() && j < mm->Items()->Count(); ++j) HookItem(mm->Items()->Items(j), popups);
      } else if (auto* pm = dynamic_cast<forms::TPopupMenu*>(c)) {
        HookPopupMenu(pm, popups);
      } else if (auto* mi = dynamic_cast<TMenuItem*>(c)) {
        if (!dynamic_cast<forms::TMainMenu*>(mi->GetParentMenu())) HookItem(mi, popups);
      }
      walk(c);
    }
  };
  walk(forms::Application);
}

void TsSkinableMenus::SetHandlers(TMenuItem* Item, bool Active, bool TopLevelOfMainMenu) {
  if (TopLevelOfMainMenu) return;
  if (!Active) {
    ClearHandlers(Item);
    return;
  }
  if (!Item->OnAdvancedDrawItem || ReplaceMenuHandlers) Item->OnAdvancedDrawItem = PopupDraw{this};
  if (!Item->OnMeasureItem || ReplaceMenuHandlers) Item->OnMeasureItem = PopupMeasure{this};
}

void TsSkinableMenus::ClearHandlers(TMenuItem* Item) {
  if (Holds<PopupDraw>(Item->OnAdvancedDrawItem, this) || Holds<LineDraw>(Item->OnAdvancedDrawItem, this))
    Item->OnAdvancedDrawItem = nullptr;
  if (Holds<PopupMeasure>(Item->OnMeasureItem, this) || Holds<LineMeasure>(Item->OnMeasureItem, this))
    Item->OnMeasureItem = nullptr;
}

bool TsSkinableMenus::HasPopupHandlers(TMenuItem* Item) const {
  return Item && Holds<PopupDraw>(Item->OnAdvancedDrawItem, this) && Holds<PopupMeasure>(Item->OnMeasureItem, this);
}

void TsSkinableMenus::HookItem(TMenuItem* MenuItem, bool Active) {
  if (!MenuItem) return;
  std::function<void(TMenuItem*)> walk = [&](TMenuItem* item) {
    for (int i = 0; i < item->Count(); ++i) {
      TMenuItem* c = item->Items(i);
      const bool top = c->Parent() && !c->Parent()->Parent() && dynamic_cast<forms::TMainMenu*>(c->GetParentMenu());
      SetHandlers(c, Active, top);
      walk(c);
    }
  };
  walk(MenuItem);
}

void TsSkinableMenus::HookPopupMenu(forms::TPopupMenu* Menu, bool Active) {
  if (!Menu || Destroying(Menu)) return;
  const bool on = Active && FOwner && FOwner->SkinnedPopups();
  forms::TMenuAnimation a = Menu->MenuAnimation();
  if (Active)
    a.Include(forms::TMenuAnimationFlag::maNone);
  else
    a.Exclude(forms::TMenuAnimationFlag::maNone);
  Menu->SetMenuAnimation(a);
  std::function<void(TMenuItem*)> walk = [&](TMenuItem* item) {
    for (int i = 0; i < item->Count(); ++i) {
      SetHandlers(item->Items(i), Active, false);
      walk(item->Items(i));
    }
  };
  if (Menu->Items()) walk(Menu->Items());
  Menu->SetOwnerDraw(on);
  // Handlers set after the menu's last rebuild make its items owner-drawn only on the next one.
  Menu->MenuChanged();
}

void TsSkinableMenus::InitItem(TMenuItem* Item, bool Active) {
  if (!Item) return;
  if (!Active) {
    ClearHandlers(Item);
    return;
  }
  const bool top =
      Item->Parent() && !Item->Parent()->Parent() && dynamic_cast<forms::TMainMenu*>(Item->GetParentMenu());
  if (top) {
    Item->OnAdvancedDrawItem = LineDraw{this};
    Item->OnMeasureItem = LineMeasure{this};
  } else if (FOwner && FOwner->SkinnedPopups()) {
    SetHandlers(Item, true, false);
  }
}

void TsSkinableMenus::InitMenuLine(forms::TMainMenu* Menu, bool Active) {
  if (!Menu || Destroying(Menu) || !Menu->Items()) return;
  TMenuItem* root = Menu->Items();
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (Active && SkinOn()) {
      if (!FOwner->SkinnedPopups()) return;
      item->OnAdvancedDrawItem = LineDraw{this};
      item->OnMeasureItem = LineMeasure{this};
    } else if (!Active) {
      ClearHandlers(item);
    }
  }
  if (root->Count() > 0) {
    Menu->SetOwnerDraw(Active);
    Menu->MenuChanged();
  }
}

// ---- The cache of popup images -----------------------------------------------------------------------------------------
TacMenuInfo* TsSkinableMenus::GetMenuInfo(TMenuItem* Item, TCanvas* Canvas, HWND Wnd) {
  if (!Item) {
    for (TacMenuInfo* i : MenuInfos)
      if (Wnd && i->Wnd == Wnd) return i;
    return nullptr;
  }
  TMenuItem* first = FirstItemOf(Item);
  TacMenuInfo* info = nullptr;
  for (TacMenuInfo* i : MenuInfos)
    if (i->FirstItem == first) info = i;
  if (!info) {
    info = new TacMenuInfo;
    info->FirstItem = first;
    MenuInfos.push_back(info);
    if (!watcher) watcher = new MenuInfoWatcher;
    watcher->Watch(first);
  }
  if (!info->Bmp && Canvas) {
    int w = 0, h = 0;
    if (Wnd) {
      RECT r{};
      GetWindowRect(Wnd, &r);
      w = r.right - r.left;
      h = r.bottom - r.top;
    } else if (TMenuItem* parent = first->Parent()) {
      // Measured like the platform lays the columns out.
      const int b = GetBorderWidth();
      int columns = 0, widest = 0, colHeight = 0, tallest = 0, breaks = 0;
      for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* c = parent->Items(i);
        if (!c->Visible()) continue;
        if (columns > 0 && c->Break() != forms::TMenuBreak::mbNone) {
          w += widest + kColumnGap;
          tallest = std::max(tallest, colHeight);
          widest = colHeight = 0;
          ++breaks;
        }
        columns = std::max(columns, 1);
        int iw = 0, ih = 0;
        sMeasureItem(c, Canvas, iw, ih);
        widest = std::max(widest, iw);
        colHeight += ih;
      }
      w += widest + kColumnGap + kBreakGap * breaks + 2 * b;
      h = std::max(tallest, colHeight) + 2 * b;
      RECT clip{};
      if (GetClipBox(Canvas->Handle(), &clip) != NULLREGION && clip.right > clip.left) w = clip.right - clip.left;
    }
    if (w > 0 && h > 0) BuildMenuImage(*info, first, Wnd, h, w);
  }
  if (Wnd && !info->Wnd) info->Wnd = Wnd;
  return info;
}

void ClearMenuInfos() {
  for (TacMenuInfo* i : MenuInfos) {
    if (watcher && i->FirstItem) watcher->Forget(i->FirstItem);
    if (i->Bmp) i->Bmp->Free();
    delete i;
  }
  MenuInfos.clear();
}

void TsSkinableMenus::ClearMenuInfos() { skin::ClearMenuInfos(); }

forms::TBitmap* TsSkinableMenus::PopupImage(HWND Wnd) {
  TacMenuInfo* i = GetMenuInfo(nullptr, nullptr, Wnd);
  return i ? i->Bmp : nullptr;
}

void TsSkinableMenus::QueryExtraLine(TacMenuInfo& Info, TMenuItem* FirstItem) {
  if (ExtraGlyph) {
    ExtraGlyph->Free();
    ExtraGlyph = nullptr;
  }
  Info.HaveExtraLine = true;
  ExtraSection = kExtraSectionDefault;
  ExtraCaption = kExtraCaptionDefault;
  // Deliberate: the manager's extra-line event of popup menus is one event, kept under the name it is raised by here
  // (OnGetPopupLineData), not a second one called OnGetMenuExtraLineData.
  if (FOwner && FOwner->OnGetPopupLineData)
    FOwner->OnGetPopupLineData(FirstItem, ExtraSection, ExtraCaption, ExtraGlyph, Info.HaveExtraLine);
  ExtraCaption = StripAmpersands(ExtraCaption);
  if (ExtraGlyph && (!Info.HaveExtraLine || ExtraGlyph->Empty())) {
    ExtraGlyph->Free();
    ExtraGlyph = nullptr;
  }
}

int TsSkinableMenus::ExtraLineWidth(const TacMenuInfo* Info, TMenuItem* Item) {
  if (!Info || !Info->HaveExtraLine || !FOwner || !FOwner->MenuSupport()->UseExtraLine()) return 0;
  if (Item && !InFirstColumn(Item)) return 0;
  return FOwner->MenuSupport()->ExtraLineWidth() * PPI / 96;
}

void TsSkinableMenus::BuildMenuImage(TacMenuInfo& Info, TMenuItem* FirstItem, HWND Wnd, int Height, int Width) {
  Form = OwnerForm(FirstItem);
  if (!sd && FOwner) sd = FOwner->CommonSkinData(PPI);
  if (!FOwner->IsDesigning() && FirstItem && FirstItem->Name() == u"SkinSelectItem")
    QueryExtraLine(Info, FirstItem);
  else
    Info.HaveExtraLine = false;
  Info.FirstItem = FirstItem;
  Info.Wnd = Wnd;
  if (Info.Bmp) Info.Bmp->Free();
  Info.Bmp = NewBitmap32(Width, Height);
  Info.ItemsIterated = false;
  const TSize glyph = GlyphSize(FirstItem);
  GlyphColumnWidth = glyph.cx + GetMargin() + GetSpacing();
  const int menuIndex = SectionIndex(TacSection::ssMainMenu);
  if (!IsValidSection(sd, menuIndex)) return;
  Info.Bmp->Canvas()->Lock();
  const TsMaskData* border = BorderOf(sd, menuIndex);
  if (FSkinBorderWidth < 0) FSkinBorderWidth = border ? (border->WL < 1 ? 3 : std::min<int>(border->WL, 3)) : 0;
  const int B = FSkinBorderWidth;
  const TCacheInfo self = BitmapToCacheInfo(Info.Bmp, 0, 0);
  PaintSectionBackground(menuIndex, acEmptyCacheInfo, 0, 0xFF00FF, -1, -1, sd, Info.Bmp, TPoint{0, 0},
                         TRect{0, 0, Width, Height});
  const int extra = ExtraLineWidth(&Info, nullptr);
  const int icoIndex =
      FOwner->MenuSupport()->IcoLineSkin().empty() ? -1 : sd->SectionIndex(FOwner->MenuSupport()->IcoLineSkin());
  if (IsValidSection(sd, icoIndex) && GlyphColumnWidth > 0 && Height - 2 * B > 0) {
    forms::TBitmap* col = NewBitmap32(GlyphColumnWidth, Height - 2 * B);
    PaintSection(icoIndex, self, -1, -1, sd, col, TPoint{extra + B, B}, TRect{0, 0, col->Width(), col->Height()}, 0);
    CopyRect(col, 0, 0, Info.Bmp->Canvas()->Handle(), extra + B, B, col->Width(), col->Height());
    col->Free();
  }
  if (border) PaintSkinImage(Info.Bmp, TRect{0, 0, Width, Height}, acEmptyCacheInfo, true, 0, *border);
  const bool line = extra > 0 && Height - 2 * B > 0;
  const int lineIndex = line ? sd->SectionIndex(ExtraSection) : -1;
  if (line && IsValidSection(sd, lineIndex))
    PaintSection(lineIndex, self, -1, -1, sd, Info.Bmp, TPoint{B, B}, TRect{B, B, B + extra, Height - B}, 0);
  // A menu read from right to left has its icon column and extra line on the right; the line's content is written
  // upright over the turned image.
  const bool rtl = RightToLeft(FirstItem);
  if (rtl) MirrorBitmap(Info.Bmp);
  if (line) {
    const int lineLeft = rtl ? Width - B - extra : B;
    // The line's content: the glyph at the bottom, the caption running upwards above it.
    int offset = 12;
    if (ExtraGlyph && !ExtraGlyph->Empty()) {
      offset += ExtraGlyph->Height() + 8;
      const int gx = lineLeft + (extra - ExtraGlyph->Width()) / 2, gy = Height - B - sd->Spacing - ExtraGlyph->Height();
      if (ExtraGlyph->PixelFormat() == forms::TPixelFormat::pf32bit)
        BlendBitmapRectAlpha(Info.Bmp, ExtraGlyph, TRect{0, 0, ExtraGlyph->Width() - 1, ExtraGlyph->Height() - 1}, 255,
                             TPoint{gx, gy});
      else
        CopyRect(ExtraGlyph, 0, 0, Info.Bmp->Canvas()->Handle(), gx, gy, ExtraGlyph->Width(), ExtraGlyph->Height());
    }
    if (!ExtraCaption.empty()) {
      TCanvas* c = Info.Bmp->Canvas();
      c->Font()->Assign(FOwner->MenuSupport()->ExtraLineFont());
      c->Font()->SetHeight(c->Font()->Height() * PPI / 96);
      if (Form) c->Font()->SetCharset(Form->Font()->Charset());
      c->Font()->SetOrientation(-2700);
      c->Font()->SetColor(SectionFontColor(sd, lineIndex, 0));
      c->Font()->SetQuality(forms::TFontQuality::fqAntialiased);
      SetBkMode(c->Handle(), TRANSPARENT);
      // Turned a quarter, the text's cell lies right of the point it starts at: centred, it starts half the rest in.
      const int th = c->TextHeight(ExtraCaption);
      c->TextOut(lineLeft + (extra - th) / 2, Height - offset, ExtraCaption);
      c->Font()->SetOrientation(0);
    }
    if (ExtraGlyph) {
      ExtraGlyph->Free();
      ExtraGlyph = nullptr;
    }
  }
  ArOR.clear();
  if (const TsMaskData* mask = ImageAt(sd, FOwner->GetMaskIndex(menuIndex, u"BORDERSMASK", sd))) {
    GetTransparentCornerRects(ArOR, Width, *mask, 0, false, 0);
    GetTransparentCornerRects(ArOR, Width, *mask, mask->WB, true, Height - mask->WB);
  }
  Info.Bmp->Canvas()->Unlock();
  if (Wnd) DrawWndBorder(Wnd, Info.Bmp);
}

void TsSkinableMenus::DrawWndBorder(HWND Wnd, forms::TBitmap* MenuBmp) {
  if (BorderDrawing || !MenuBmp || !Wnd) return;
  if (SendSkinCommand(Wnd, skcSetUpdating, 0) != 0) return;
  SendSkinCommand(Wnd, skcMenuBorderDrawn, 0);
  BorderDrawing = true;
  HRGN rgn = CreateRectRgn(0, 0, MenuBmp->Width(), MenuBmp->Height());
  auto cut = [&](const TRect& r) {
    HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(rgn, rgn, part, RGN_DIFF);
    DeleteObject(part);
  };
  if (ArOR.empty())
    cut(TRect{0, 0, 1, 1});
  else
    for (const TRect& r : ArOR) cut(r);
  SetWindowRgn(Wnd, rgn, TRUE);
  const HDC dc = GetWindowDC(Wnd);
  CopyBorderStrips(dc, 0, 0, MenuBmp->Width(), MenuBmp->Height(), MenuBmp->Canvas()->Handle(), 0, 0, 3, 3, 3, 3);
  ReleaseDC(Wnd, dc);
  BorderDrawing = false;
}

bool TsSkinableMenus::DrawPopupBorder(HWND Wnd, void* Item) {
  TacMenuInfo* info = nullptr;
  HWND wnd = Wnd;
  if (Item) {
    // The item came through the message queue: it is used only when it still belongs to a cached menu (whose
    // first item is alive while it is cached).
    TMenuItem* item = nullptr;
    for (TacMenuInfo* i : MenuInfos)
      if (TMenuItem* p = i->FirstItem ? i->FirstItem->Parent() : nullptr)
        for (int k = 0; k < p->Count() && !item; ++k)
          if (p->Items(k) == Item) item = p->Items(k);
    if (!item) return false;
    TMenuItem* first = FirstItemOf(item);
    TMenuItem* parent = first ? first->Parent() : nullptr;
    forms::TMenu* menu = first ? first->GetParentMenu() : nullptr;
    HMENU h = !parent ? nullptr : parent->Parent() ? parent->Handle() : menu ? menu->Handle() : nullptr;
    RECT r{};
    // Deliberate: one try is enough: the platform answers for an item of any open popup whatever window is named, so a
    // second one on the popup list's window would give the same answer.
    if (!h || !GetMenuItemRect(nullptr, h, 0, &r)) return false;
    wnd = WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    info = GetMenuInfo(item, nullptr, nullptr);
  } else {
    info = GetMenuInfo(nullptr, nullptr, Wnd);
  }
  WCHAR cls[16] = {};
  if (!wnd || !GetClassNameW(wnd, cls, 16) || String(cls) != u"#32768" || !info || !info->Bmp) return false;
  info->Wnd = wnd;
  DrawWndBorder(wnd, info->Bmp);
  return true;
}

bool TsSkinableMenus::MdiChildIconShown() {
  if (!MainMDIProvider || !MainMDIProvider->Form()) return false;
  auto* f = MainMDIProvider->Form();
  if (f->FormStyle() != forms::TFormStyle::fsMDIForm) return false;
  forms::TCustomForm* child = f->ActiveMDIChild();
  return child && child->WindowState() == forms::TWindowState::wsMaximized &&
         child->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu) && child->Icon() && !child->Icon()->Empty();
}

// ---- Measures -------------------------------------------------------------------------------------------------------------
void TsSkinableMenus::RefreshSkinData(TMenuItem* Item) {
  if (sd && Item != FirstItemOf(Item)) return;
  Form = OwnerForm(Item);
  PPI = Form && Form->HandleAllocated() ? GetWindowPPI(Form->Handle()) : 96;
  sd = FOwner ? FOwner->CommonSkinData(PPI) : nullptr;
  if (!sd && FOwner) {
    PPI = 96;
    sd = FOwner->CommonSkinData(96);
  }
  if (sd) PPI = sd->PPI;
}

void TsSkinableMenus::PrepareFont(TCanvas* Canvas, TMenuItem* Item, bool Caption, bool Bold) {
  forms::TFont* f = Canvas->Font();
  f->SetPixelsPerInch(96);
  if (MenuFont) {
    f->Assign(MenuFont);
  } else if (Caption) {
    f->Assign(FCaptionFont);
  } else {
    if (forms::Screen) f->Assign(forms::Screen->MenuFont());
    f->SetSize(9);
  }
  f->SetPixelsPerInch(96);
  forms::TCustomForm* owner = Form ? Form : forms::Application ? forms::Application->MainForm() : nullptr;
  if (owner) f->SetCharset(owner->Font()->Charset());
  f->SetHeight(f->Height() * PPI / 96);
  forms::TFontStyles s = f->Style();
  if (Bold)
    s.Include(forms::TFontStyle::fsBold);
  else
    s.Exclude(forms::TFontStyle::fsBold);
  f->SetStyle(s);
}

TSize TsSkinableMenus::GlyphSize(TMenuItem* Item) {
  if (Item) {
    if (forms::TBitmap* b = Item->Bitmap(); b && !b->Empty()) return TSize{b->Width(), b->Height()};
    forms::TCustomImageList* images = Item->Parent() ? Item->Parent()->SubMenuImages() : nullptr;
    if (!images && Item->GetParentMenu()) images = Item->GetParentMenu()->Images();
    if (images) return TSize{GetImageWidth(images, -1, PPI), GetImageHeight(images, -1, PPI)};
  }
  const int s = 16 * PPI / 96;
  return TSize{s, s};
}

int TsSkinableMenus::ItemHeight(TCanvas* Canvas, TMenuItem* Item) {
  const TsMenuItemType kind = MenuItemKind(Item->Caption());
  if (kind == TsMenuItemType::smDivider) return 2;
  String text = Item->Caption();
  if (kind == TsMenuItemType::smNormal && Item->ShortCut()) text += forms::ShortCutToText(Item->ShortCut());
  RECT r{0, 0, 800, 0};
  DrawTextW(Canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
  const int th = r.bottom - r.top;
  if (kind == TsMenuItemType::smCaption) return th + 2 * GetMargin() + 3;
  return std::max(th, static_cast<int>(GlyphSize(Item).cy)) + 2 * GetMargin() + 2;
}

void TsSkinableMenus::sMeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || Destroying(item) || !ACanvas) return;
  acSkinnedMenuShowing = true;
  RefreshSkinData(item);
  TacMenuInfo* info = GetMenuInfo(item, nullptr, nullptr);
  it = MenuItemKind(item->Caption());
  TMenuItem* first = FirstItemOf(item);
  if (!info->Bmp && item == first && FOwner && !FOwner->IsDesigning()) {
    if (first->Name() == u"SkinSelectItem")
      QueryExtraLine(*info, first);
    else
      info->HaveExtraLine = false;
  }
  PrepareFont(ACanvas, item, it == TsMenuItemType::smCaption, item->Default());
  AskItemData(FOwner, ACanvas, item, {});
  const TSize g = GlyphSize(item);
  String text = it == TsMenuItemType::smCaption ? item->Caption().substr(1, item->Caption().size() - 2)
                                                : StripAmpersands(item->Caption());
  if (it == TsMenuItemType::smNormal && item->ShortCut()) text += u"\t" + forms::ShortCutToText(item->ShortCut());
  const int menuIndex = SectionIndex(TacSection::ssMainMenu);
  // Deliberate: a divider is measured as an item without text: its caption (the dash) is never drawn, and measured as
  // text it would make the menu the width of a dash wider than its items need.
  if (it == TsMenuItemType::smDivider || text.empty()) {
    Width = 2 * g.cx + 3 * GetMargin() + GetSpacing();
  } else {
    RECT r{0, 0, 800, 0};
    DrawTextW(ACanvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE);
    Width = 2 * g.cx + (r.right - r.left) + 3 * GetMargin() + GetSpacing();
    if (!BorderOf(sd, menuIndex)) Width -= 2 * GetBorderWidth();
  }
  if (info->HaveExtraLine && (InFirstColumn(item) || item == first)) Width += ExtraLineWidth(info, item);
  Height = ItemHeight(ACanvas, item);
  // Deliberate: no sub-item is marked changed: the platform's menus ask for every owner-drawn item's size at each
  // layout.
}

void TsSkinableMenus::sMeasureLineItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !ACanvas) return;
  RefreshSkinData(item);
  PrepareFont(ACanvas, item, false, item->Default());
  Height = GetSystemMetrics(SM_CYMENU) - 1;
  Width = ACanvas->TextWidth(StripAmpersands(item->Caption()));
  forms::TCustomImageList* images = item->GetParentMenu() ? item->GetParentMenu()->Images() : nullptr;
  if (images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count())
    Width += GetImageWidth(images, item->ImageIndex(), PPI) + 6;
  else if (forms::TBitmap* b = item->Bitmap(); b && !b->Empty())
    Width += b->Width() + 6;
}

// ---- Popup items ------------------------------------------------------------------------------------------------------------
void TsSkinableMenus::PaintDivider(TMenuItem* Item, TCanvas* Canvas, const TRect& R, TacMenuInfo* Info) {
  const int E = FBorderWidth;
  const int w = R.right - R.left, h = R.bottom - R.top;
  if (w <= 0 || h <= 0) return;
  const int icoIndex = sd->SectionIndex(FOwner->MenuSupport()->IcoLineSkin());
  int ico = sd->Spacing + GlyphColumnWidth;
  if (!IsValidSection(sd, icoIndex) ||
      (sd->gd[static_cast<size_t>(icoIndex)].Props[0].Transparency >= 100 && !BorderOf(sd, icoIndex)))
    ico = 0;
  const int inset = ExtraLineWidth(Info, Item) + ico;
  const bool rtl = RightToLeft(Item);
  const int left = GetMargin() + (rtl ? 0 : inset), right = w - GetMargin() - (rtl ? inset : 0);
  forms::TBitmap* work = NewBitmap32(w, h);
  CopyRect(Info->Bmp, E + R.left, E + R.top, work->Canvas()->Handle(), 0, 0, w, h);
  const int divIndex = SectionIndex(TacSection::ssDividerV);
  const TsMaskData* divider = BorderOf(sd, divIndex);
  if (FOwner->IsActive() && divider && right > left) {
    PaintSkinImage(work, TRect{left, 0, right, h}, BitmapToCacheInfo(Info->Bmp, E + R.left, E + R.top), true, 0,
                   *divider);
  } else if (right > left) {
    TColor c = FOwner->PaletteColor(TacPaletteColors::pcBorder);
    if (c == 0 || c == forms::clNone) c = static_cast<TColor>(forms::ColorToRGB(forms::clBtnShadow));
    FillRectWithColor(work->Canvas()->Handle(), TRect{left, 0, right, 1}, c);
  }
  CopyRect(work, 0, 0, Canvas->Handle(), R.left, R.top, w, h);
  work->Free();
}

void TsSkinableMenus::PaintCaptionItem(TMenuItem* Item, TCanvas* Canvas, const TRect& R, TacMenuInfo* Info) {
  const int E = FBorderWidth;
  const int w = R.right - R.left, h = R.bottom - R.top;
  if (w <= 0 || h <= 0) return;
  forms::TBitmap* work = NewBitmap32(w, h);
  CopyRect(Info->Bmp, E + R.left, E + R.top, work->Canvas()->Handle(), 0, 0, w, h);
  const int extra = ExtraLineWidth(Info, Item);
  const TRect content = RightToLeft(Item) ? TRect{0, 0, w - extra, h} : TRect{extra, 0, w, h};
  const int capIndex = SectionIndex(TacSection::ssMenuCaption);
  if (IsValidSection(sd, capIndex))
    PaintSection(capIndex, BitmapToCacheInfo(Info->Bmp, 0, 0), -1, -1, sd, work,
                 TPoint{E + R.left + content.left, E + R.top}, content, 0);
  PrepareFont(work->Canvas(), Item, true, false);
  SetBkMode(work->Canvas()->Handle(), TRANSPARENT);
  const String& c = Item->Caption();
  const int m = GetMargin() + 2;
  DrawSectionText(work->Canvas(), c.substr(1, c.size() - 2), true, FOwner, 0, capIndex,
                  DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_HIDEPREFIX, TRect{content.left, m, content.right, h - m});
  CopyRect(work, 0, 0, Canvas->Handle(), R.left, R.top, w, h);
  work->Free();
}

void TsSkinableMenus::PaintNormalItem(TMenuItem* Item, TCanvas* Canvas, const TRect& R, TOwnerDrawState State,
                                      TacMenuInfo* Info) {
  const int E = FBorderWidth;
  const int w = R.right - R.left, h = R.bottom - R.top;
  if (w <= 0 || h <= 0) return;
  forms::TBitmap* img = Info->Bmp;
  const int H = img->Height();
  const HDC dc = Canvas->Handle();
  it = TsMenuItemType::smNormal;
  TMenuItem* parent = Item->Parent();
  const bool last = parent && LastVisibleItem(parent) == Item;
  const int itemIndex = SectionIndex(TacSection::ssMenuItem);
  // Column separators and the parts of the image below the last item of a column.
  if (!last) {
    if (!Info->ItemsIterated && Item->Break() == forms::TMenuBreak::mbBarBreak) {
      forms::TPen* pen = img->Canvas()->Pen();
      pen->SetColor(IsValidSection(sd, itemIndex) ? SectionFontColor(sd, itemIndex, 0) : 0x808080);
      img->Canvas()->MoveTo(E + R.left - 1, 0);
      img->Canvas()->LineTo(E + R.left - 1, H);
    }
    TMenuItem* next = NextVisibleItem(Item);
    if (next && next->Break() != forms::TMenuBreak::mbNone)
      CopyRect(img, E + R.left, E + R.bottom, dc, R.left, R.bottom, w, H - 2 * E - R.bottom);
  } else {
    if (R.bottom < H - 2 * E) CopyRect(img, E + R.left, E + R.bottom, dc, R.left, R.bottom, w, H - 2 * E - R.bottom);
    Info->ItemsIterated = true;
  }
  forms::TBitmap* work = NewBitmap32(w, h);
  CopyRect(img, E + R.left, E + R.top, work->Canvas()->Handle(), 0, 0, w, h);
  forms::TBitmap* bg = NewBitmap32(w, h);
  CopyRect(work, 0, 0, bg->Canvas()->Handle(), 0, 0, w, h);
  const bool first = InFirstColumn(Item);
  const int extra = first ? ExtraLineWidth(Info, Item) : 0;
  const bool rtl = RightToLeft(Item);
  const TRect content = rtl ? TRect{0, 0, w - extra, h} : TRect{extra, 0, w, h};
  const bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
  const bool enabled = Item->Enabled() && !State.Contains(TOwnerDrawStateFlag::odDisabled);
  const int state = selected && enabled ? 1 : 0;
  // Deliberate: the keys reach grayed items too: one that holds the selection shows it with a lit plate, its text and
  // glyph staying grey. Lit only when enabled, the selection would vanish while it stands on a grayed item, and the
  // next key would seem to jump over an item. The disabled blend below then keeps that plate whole.
  if (IsValidSection(sd, itemIndex) && (selected || sd->gd[static_cast<size_t>(itemIndex)].Props[0].Transparency < 100))
    PaintSection(itemIndex, BitmapToCacheInfo(img, 0, 0), -1, -1, sd, work,
                 TPoint{E + R.left + content.left, E + R.top}, content, selected ? 1 : 0);
  if (selected && !enabled) CopyRect(work, 0, 0, bg->Canvas()->Handle(), 0, 0, w, h);
  const TColor fontColor = SectionFontColor(sd, itemIndex, state);
  const TSize g = GlyphSize(Item);
  const int m = GetMargin(), sp = GetSpacing();
  const int column = g.cx + m + sp;
  auto glyphRect = [&](int gw, int gh) {
    const int x = (rtl ? content.right - column : content.left) + (column - gw) / 2, y = (h - gh) / 2;
    return TRect{x, y, x + gw, y + gh};
  };
  forms::TCustomImageList* images = parent && parent->SubMenuImages() ? parent->SubMenuImages()
                                    : Item->GetParentMenu()           ? Item->GetParentMenu()->Images()
                                                                      : nullptr;
  forms::TBitmap* own = Item->Bitmap();
  const bool hasOwn = own && !own->Empty();
  const bool hasImage = images && Item->ImageIndex() >= 0 && Item->ImageIndex() < images->Count();
  auto paintStd = [&](int Index) {
    forms::TCustomImageList* std = GetStdGlyphList();
    if (!std || Index >= std->Count()) return;
    TacGlyphPaintData d;
    d.Images = std;
    d.ImageIndex = Index;
    d.DstBmp = work;
    d.R = glyphRect(GetImageWidth(std, Index, PPI), GetImageHeight(std, Index, PPI));
    d.Canvas = work->Canvas();
    work->Canvas()->Font()->SetColor(fontColor);
    d.Enabled = enabled;
    d.CurrentState = state;
    d.PPI = PPI;
    d.SkinIndex = itemIndex;
    d.SkinData = sd;
    PaintGlyph(d);
  };
  if (Item->Checked() && !hasOwn && !hasImage) {
    const bool radio = Item->RadioItem();
    const int gi = FOwner->SkinCommonInfo.IndexGlobalInfo;
    const int mi = radio ? (acOldGlyphsMode ? FOwner->GetMaskIndex(gi, u"RADIOCHECKED", sd) : -1)
                         : FOwner->GetMaskIndex(gi, u"CHECK", sd);
    if (const TsMaskData* mask = ImageAt(sd, mi)) {
      const TRect gr = glyphRect(mask->Width, mask->Height);
      PaintSkinGlyph(work, TPoint{gr.left, gr.top}, state, BitmapToCacheInfo(work, 0, 0), *mask, 1);
    } else {
      paintStd(radio ? 5 : 6);
    }
  } else if (hasOwn || hasImage) {
    const TSize drawn = hasImage ? DrawnImageSize(images, Item->ImageIndex(), PPI) : TSize{own->Width(), own->Height()};
    const TRect gr = glyphRect(drawn.cx, drawn.cy);
    if (Item->Checked()) {
      const int sbIndex = SectionIndex(TacSection::ssSpeedButton_Small);
      if (IsValidSection(sd, sbIndex)) {
        const TRect fr{gr.left - 1, gr.top - 1, gr.right + 1, gr.bottom + 1};
        PaintSection(sbIndex, BitmapToCacheInfo(work, 0, 0), -1, -1, sd, work, TPoint{fr.left, fr.top}, fr, 2);
      }
    }
    TacGlyphPaintData d;
    d.Images = hasImage ? images : nullptr;
    d.ImageIndex = hasImage ? Item->ImageIndex() : -1;
    d.Glyph = hasImage ? nullptr : own;
    d.DstBmp = work;
    d.R = gr;
    d.Canvas = work->Canvas();
    d.Enabled = enabled;
    d.CurrentState = state;
    d.Grayed = !selected && FOwner->Effects()->DiscoloredGlyphs();
    d.ToneSource = IsValidSection(sd, itemIndex)
                       ? sd->gd[static_cast<size_t>(itemIndex)].Props[static_cast<size_t>(state)].Color
                       : forms::clNone;
    d.PPI = PPI;
    d.SkinIndex = itemIndex;
    d.SkinData = sd;
    PaintGlyph(d);
  } else if (forms::TMenu* menu = Item->GetParentMenu(); menu && menu->Name().rfind(u"acSysMenu", 0) == 0) {
    switch (Item->Tag()) {
      case SC_MOVE: paintStd(7); break;
      case SC_MINIMIZE: paintStd(21); break;
      case SC_MAXIMIZE: paintStd(22); break;
      case SC_RESTORE: paintStd(23); break;
      case SC_CLOSE: paintStd(24); break;
      default: break;
    }
  }
  // The text.
  TCanvas* c = work->Canvas();
  PrepareFont(c, Item, false, State.Contains(TOwnerDrawStateFlag::odDefault));
  // A colour of the application's own goes before the skin's: the text is then written in the canvas font's colour.
  const int textIndex = AskItemData(FOwner, c, Item, State) ? -1 : itemIndex;
  SetBkMode(c->Handle(), TRANSPARENT);
  const int textInset = g.cx + 2 * m + sp;
  TRect tr = rtl ? TRect{content.left, m, content.right - textInset, h - m}
                 : TRect{content.left + textInset, m, content.right, h - m};
  String caption = Item->Caption(), afterTab;
  UINT align = AlignmentFlag(FAlignment);
  if (const auto tab = caption.find(u'\t'); tab != String::npos) {
    afterTab = caption.substr(tab + 1);
    caption.resize(tab);
    align = DT_LEFT;
  } else if (!caption.empty() && caption.front() == u'\b') {
    caption = caption.substr(1) + u"      ";
    align = DT_RIGHT;
  }
  UINT flags = align | DT_EXPANDTABS | DT_NOCLIP | DT_VCENTER |
               (caption.find(u'\r') != String::npos ? DT_WORDBREAK : DT_SINGLELINE);
  if (State.Contains(TOwnerDrawStateFlag::odNoAccel)) flags |= DT_HIDEPREFIX;
  if (rtl) flags |= DT_RIGHT | DT_RTLREADING;
  const int textState = enabled && (selected || State.Contains(TOwnerDrawStateFlag::odHotLight)) ? 1 : 0;
  DrawSectionText(c, caption, enabled, FOwner, textState, textIndex, flags, tr);
  TRect lastRect = tr;
  if (Item->ShortCut()) {
    const String sc = forms::ShortCutToText(Item->ShortCut());
    const int sw = c->TextWidth(sc);
    const int right = content.right - 2 * sd->Spacing, left = content.left + 2 * sd->Spacing;
    lastRect = rtl ? TRect{left, tr.top, left + sw, tr.bottom} : TRect{right - sw, tr.top, right, tr.bottom};
    DrawSectionText(c, sc, enabled, FOwner, textState, textIndex, DT_LEFT | DT_SINGLELINE | DT_VCENTER, lastRect);
  }
  if (!afterTab.empty()) {
    TRect ar = lastRect;
    ar.right -= 8;
    DrawSectionText(c, afterTab, enabled, FOwner, textState, textIndex, DT_SINGLELINE | DT_VCENTER | DT_RIGHT, ar);
  }
  if (OnDrawItem) OnDrawItem(Item, c, TRect{0, 0, w, h}, State, it);
  if (!enabled) BlendBitmapRectKeyed(work, 0, 0, 0xFF00FF, DisabledBlendValue, TRect{0, 0, w - 1, h - 1}, bg);
  CopyRect(work, 0, 0, dc, R.left, R.top, w, h);
  bg->Free();
  work->Free();
}

void TsSkinableMenus::sAdvancedDrawItem(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !ACanvas || !FOwner || !FOwner->IsActive()) return;
  RefreshSkinData(item);
  if (!sd) return;
  TRect r = ARect;
  RECT clip{};
  GetClipBox(ACanvas->Handle(), &clip);
  if (!BorderOf(sd, SectionIndex(TacSection::ssMainMenu))) {
    if (clip.right - r.right < 10 && clip.right > r.right) r.right = clip.right;
    if (clip.bottom - r.bottom < 10 && clip.bottom > r.bottom) r.bottom = clip.bottom;
  }
  ReleaseHoverControl();
  ACanvas->Lock();
  const HWND wnd = WindowFromDC(ACanvas->Handle());
  TacMenuInfo* info = GetMenuInfo(item, ACanvas, wnd);
  if (!wnd && forms::Application) {
    MSG queued{};
    const HWND app = forms::Application->Handle();
    if (!PeekMessageW(&queued, app, WM_ACMENUITEMBORDER, WM_ACMENUWNDBORDER, PM_NOREMOVE))
      PostMessageW(app, WM_ACMENUITEMBORDER, 0, reinterpret_cast<LPARAM>(item));
  }
  if (info && info->Bmp && info->Bmp->Width() > 0) {
    switch (MenuItemKind(item->Caption())) {
      case TsMenuItemType::smDivider:
        it = TsMenuItemType::smDivider;
        PaintDivider(item, ACanvas, r, info);
        break;
      case TsMenuItemType::smCaption:
        it = TsMenuItemType::smCaption;
        PaintCaptionItem(item, ACanvas, r, info);
        break;
      default: PaintNormalItem(item, ACanvas, r, State, info); break;
    }
  }
  if (item->OnDrawItem) item->OnDrawItem(item, ACanvas, ARect, State.Contains(TOwnerDrawStateFlag::odSelected));
  ACanvas->Unlock();
}

// ---- Menu-bar items ----------------------------------------------------------------------------------------------------------
TsSkinProvider* TsSkinableMenus::LineProvider(TMenuItem* Item) {
  if (MenuProvider) return MenuProvider;
  forms::TMenu* menu = Item ? Item->GetParentMenu() : nullptr;
  if (menu && menu->WindowHandle()) {
    auto* p = reinterpret_cast<TacSkinnedFormProvider*>(SendSkinCommand(menu->WindowHandle(), skcGetProvider, 0));
    if (auto* sp = dynamic_cast<TsSkinProvider*>(p)) return sp;
  }
  return MainMDIProvider;
}

void TsSkinableMenus::sAdvancedDrawLineItem(TObject* Sender, TCanvas* ACanvas, const TRect& ARect,
                                            TOwnerDrawState State) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TsSkinProvider* p = LineProvider(item);
  if (!item || !ACanvas || !p || !p->Form() || !p->SkinData() || !p->SkinData()->FCacheBmp || !p->MenuLineBmp ||
      !p->Form()->HandleAllocated())
    return;
  RefreshSkinData(item);
  if (!sd) return;
  const int w = ARect.right - ARect.left, h = ARect.bottom - ARect.top;
  if (w <= 0 || h <= 0) return;
  // The item's place in the menu line, which starts below the caption inside the shadow.
  const TRect sh = p->ShadowSize();
  const int lineTop = SysFrameOrNone(p->Form()->Handle(), p->BorderForm, true) + p->CaptionHeight(true) + sh.top;
  const TPoint at{ARect.left - sh.left, ARect.top - lineTop};
  forms::TBitmap* line = p->MenuLineBmp;
  forms::TBitmap* work = NewBitmap32(w, h);
  CopyRect(line, at.x, at.y, work->Canvas()->Handle(), 0, 0, w, h);
  forms::TBitmap* bg = NewBitmap32(w, h);
  CopyRect(work, 0, 0, bg->Canvas()->Handle(), 0, 0, w, h);
  const bool enabled = item->Enabled() && !State.Contains(TOwnerDrawStateFlag::odDisabled);
  const int state = StateOf(State);
  const int itemIndex = SectionIndex(TacSection::ssMenuItem);
  if (IsValidSection(sd, itemIndex))
    PaintSection(itemIndex, BitmapToCacheInfo(line, 0, 0), -1, -1, sd, work, at, TRect{0, 0, w, h}, state);
  int textLeft = 0;
  forms::TCustomImageList* images = item->GetParentMenu() ? item->GetParentMenu()->Images() : nullptr;
  const bool hasImage = images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count();
  forms::TBitmap* own = item->Bitmap();
  if (hasImage || (own && !own->Empty())) {
    const TSize drawn = hasImage ? DrawnImageSize(images, item->ImageIndex(), PPI) : TSize{own->Width(), own->Height()};
    const int gw = drawn.cx, gh = drawn.cy;
    TacGlyphPaintData d;
    d.Images = hasImage ? images : nullptr;
    d.ImageIndex = hasImage ? item->ImageIndex() : -1;
    d.Glyph = hasImage ? nullptr : own;
    d.DstBmp = work;
    const int gx = RightToLeft(item) ? w - 3 - gw : 3;
    d.R = TRect{gx, (h - gh) / 2, gx + gw, (h - gh) / 2 + gh};
    d.Canvas = work->Canvas();
    d.Enabled = enabled;
    d.CurrentState = state;
    d.Grayed = state == 0 && FOwner->Effects()->DiscoloredGlyphs();
    d.PPI = PPI;
    d.SkinData = sd;
    PaintGlyph(d);
    textLeft = gw + 3;
  }
  TCanvas* c = work->Canvas();
  PrepareFont(c, item, false, item->Default());
  SetBkMode(c->Handle(), TRANSPARENT);
  const int m = GetMargin();
  // Both DT_CENTER and the Alignment flag, as the menu line asks: the platform's text drawing lets DT_CENTER win, so
  // a bar item stays centred in its rectangle whatever the alignment, and it reorders nothing for DT_RTLREADING.
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_EXPANDTABS | DT_NOCLIP | AlignmentFlag(FAlignment);
  const forms::TBiDiMode bidi = p->Form()->BiDiMode();
  if (bidi == forms::TBiDiMode::bdRightToLeft || bidi == forms::TBiDiMode::bdRightToLeftReadingOnly)
    flags |= DT_RTLREADING;
  if (State.Contains(TOwnerDrawStateFlag::odNoAccel)) flags |= DT_HIDEPREFIX;
  const TRect tr = RightToLeft(item) ? TRect{m, m, w - m - textLeft, h - m} : TRect{m + textLeft, m, w - m, h - m};
  const int lineIndex = SectionIndex(TacSection::ssMenuLine);
  // On the border window the image's alpha shows: the text is drawn with it, opaque where ink lands.
  if (p->BorderForm)
    PaintSkinText(work, item->Caption(), false, FOwner, state, lineIndex, flags, tr);
  else
    DrawSectionText(c, item->Caption(), enabled, FOwner, state, lineIndex, flags, tr);
  if (OnDrawItem) OnDrawItem(item, c, TRect{0, 0, w, h}, State, TsMenuItemType::smTopLine);
  if (!enabled) BlendBitmapRectKeyed(work, 0, 0, 0xFF00FF, DisabledBlendValue, TRect{0, 0, w - 1, h - 1}, bg);
  CopyRect(work, 0, 0, ACanvas->Handle(), ARect.left, ARect.top, w, h);
  bg->Free();
  work->Free();
}

// ---- Start-up -------------------------------------------------------------------------------------------------------------------
namespace {
void StartSkinMenus() {
  ManagerServices().CreateMenuPainter = [](TsSkinManager* m) -> TacMenuPainter* { return new TsSkinableMenus(m); };
}
void StopSkinMenus() {
  ClearMenuInfos();
  if (watcher) {
    watcher->Free();
    watcher = nullptr;
  }
  if (MenuFont) {
    MenuFont->Free();
    MenuFont = nullptr;
  }
  if (ExtraGlyph) {
    ExtraGlyph->Free();
    ExtraGlyph = nullptr;
  }
  ExtraCaption.clear();
  ExtraSection.clear();
  ManagerServices().CreateMenuPainter = nullptr;
}
}  // namespace

void RegisterSkinMenusUnit() { RegisterSkinUnit(supSkinMenus, StartSkinMenus, StopSkinMenus); }

}  // namespace skin
