#include "skin/forms/acTitleBar.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

bool Has(const rtl::TComponent* c, unsigned bits) { return c && (c->ComponentState() & bits) != 0; }

// A drop-down of a title-bar item is open (its menu runs modally), or was just closed over its own item.
bool titleDropped = false;

bool RightToLeft(const forms::TCustomForm* Form) { return Form && Form->BiDiMode() == forms::TBiDiMode::bdRightToLeft; }

// The default image of drop-down menu buttons, drawn here: three frames side by side (normal, hot, pressed) of a
// rounded, premultiplied bevel whose cut corners are keyed out with 0x00FF00FF. It is drawn rather than read from a
// bitmap resource because the program has no such picture to load; drawn, it is already premultiplied and keyed as
// the conversion of a loaded one would leave it.
forms::TBitmap* MakeDefaultMenuButton() {
  constexpr int W = 24, H = 20;
  constexpr std::uint32_t fill[3] = {0x1F5F96, 0x3A80BE, 0x164A78}, edge[3] = {0x0E3A60, 0x1F5F96, 0x0A2C4A};
  forms::TBitmap* b = NewBitmap32(3 * W, H);
  PixelRows rows;
  if (!rows.Open(b)) return b;
  for (int f = 0; f < 3; ++f)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int dx = std::min(x, W - 1 - x), dy = std::min(y, H - 1 - y);
        std::uint32_t px;
        if (dx + dy < 2)
          px = 0x00FF00FF;
        else if (dx == 0 || dy == 0 || dx + dy == 2)
          px = 0xFF000000u | edge[f];
        else
          px = 0xFF000000u | fill[f];
        rows.At(f * W + x, y) = px;
      }
  return b;
}

}  // namespace

TacItemAlign EffectiveAlign(const TacTitleBarItem* Item) {
  TsTitleBar* bar = Item->TitleBar();
  const TacItemAlign a = Item->Align();
  if (bar && RightToLeft(bar->Form)) {
    if (a == TacItemAlign::tbaLeft) return TacItemAlign::tbaRight;
    if (a == TacItemAlign::tbaRight) return TacItemAlign::tbaLeft;
  }
  return a;
}

// ---- Font data --------------------------------------------------------------------------------------------------------
TacFontData::TacFontData() : UsedFont(new forms::TFont()), FFont(new forms::TFont()) {}

TacFontData::~TacFontData() {
  FFont->Free();
  UsedFont->Free();
  if (GlowMask) GlowMask->Free();
}

void TacFontData::SetGlowColor(TColor Value) {
  FGlowColor = Value;
  Invalidate();
}

void TacFontData::SetGlowSize(int Value) {
  FGlowSize = Value;
  Invalidate();
}

void TacFontData::SetUseSys(int Index, bool Value) {
  if (Index < 0 || Index >= static_cast<int>(FUseSys.size())) return;
  FUseSys[static_cast<size_t>(Index)] = Value;
  Invalidate();
}

void TacFontData::Invalidate() {
  if (WndHandle) win::SendMessageW(WndHandle, SM_ALPHACMD, AlphaCmdWParam(skcTitleChanged), 1);
}

// ---- Items --------------------------------------------------------------------------------------------------------------
TacTitleBarItem::TacTitleBarItem(rtl::TCollection* Collection)
    : rtl::TCollectionItem(Collection), FFontData(new TacFontData()), FGlyph(new forms::TBitmap()) {
  if (TsTitleBar* bar = TitleBar(); bar && bar->Form && bar->Form->HandleAllocated())
    FFontData->WndHandle = bar->Form->Handle();
  if (FName.empty()) FName = u"TacTitleBarItem";
}

TacTitleBarItem::~TacTitleBarItem() {
  *FAlive = false;
  FreeTimer();
  FGlyph->Free();
  delete FFontData;
  HideItemHint();
}

TsTitleBar* TacTitleBarItem::TitleBar() const {
  auto* items = dynamic_cast<TacTitleItems*>(Collection());
  return items ? items->FOwner : nullptr;
}

int TacTitleBarItem::PPI() const {
  TsTitleBar* bar = TitleBar();
  return bar ? bar->PPI() : 96;
}

void TacTitleBarItem::AssignTo(rtl::TPersistent* Dest) {
  auto* d = dynamic_cast<TacTitleBarItem*>(Dest);
  if (!d) {
    rtl::TCollectionItem::AssignTo(Dest);
    return;
  }
  d->SetAutoSize(FAutoSize);
  d->SetAlign(FAlign);
  d->SetCaption(FCaption);
  d->SetEnabled(FEnabled);
  d->SetGlyph(FGlyph);
  d->SetGroupIndex(FGroupIndex);
  d->Hint = Hint;
  d->SetImageIndex(FImageIndex);
  d->SetName(FName);
  d->SetNumGlyphs(FNumGlyphs);
  d->SetStyle(FStyle);
  d->SetVisible(FVisible);
  d->OnMouseDown = OnMouseDown;
  d->OnMouseUp = OnMouseUp;
}

int TacTitleBarItem::State() const {
  const bool latching =
      FStyle == TacBtnStyle::bsButton || FStyle == TacBtnStyle::bsMenu || FStyle == TacBtnStyle::bsTab;
  if (FDroppedDown || (FDown && latching)) return 2;
  return FState;
}

void TacTitleBarItem::SetState(int Value) {
  if (FState == Value) return;
  FState = FDroppedDown ? 2 : Value;
}

void TacTitleBarItem::Changed() {
  if (FOnChanged) FOnChanged(this);
}

void TacTitleBarItem::DoClick() {
  FPressed = false;
  if (OnClick) OnClick(this);
}

bool TacTitleBarItem::HasDropdownItems() const { return FDropdownMenu && FDropdownMenu->Items()->Count() > 0; }

void TacTitleBarItem::FreeTimer() {
  if (!Timer) return;
  TacItemAnimation* t = Timer;
  Timer = nullptr;
  t->Free();
}

void TacTitleBarItem::LeavePressed() {
  if (FState == 2) FState = 0;
}

// ---- Setters --------------------------------------------------------------------------------------------------------------
void TacTitleBarItem::SetAlign(TacItemAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  Invalidate(true);
}

void TacTitleBarItem::SetAlignment(forms::TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate(false);
}

void TacTitleBarItem::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Invalidate(true);
}

void TacTitleBarItem::SetDropdownMenu(forms::TPopupMenu* Value) {
  if (FDropdownMenu == Value) return;
  FDropdownMenu = Value;
  // The title bar hears of the menu's end and clears the reference.
  if (Value)
    if (TsTitleBar* bar = TitleBar()) Value->FreeNotification(bar);
  Invalidate(true);
}

void TacTitleBarItem::SetGlyph(forms::TBitmap* Value) {
  FGlyph->Assign(Value);
  Invalidate(true);
}

void TacTitleBarItem::SetStyle(TacBtnStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate(true);
}

void TacTitleBarItem::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  if (Value) FStretchImage = false;
  Invalidate(true);
}

void TacTitleBarItem::SetStretchImage(bool Value) {
  if (FStretchImage == Value) return;
  FStretchImage = Value;
  if (Value) FAutoSize = false;
  Invalidate(true);
}

void TacTitleBarItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Invalidate(true);
}

void TacTitleBarItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Invalidate(true);
}

// The integer setters: a changed value leaves the pressed state, is stored and re-measures the item.
void TacTitleBarItem::SetIntProperty(int& Field, int Value) {
  if (Field == Value) return;
  LeavePressed();
  Field = Value;
  Invalidate(true);
}
void TacTitleBarItem::SetImageIndex(int Value) { SetIntProperty(FImageIndex, Value); }
void TacTitleBarItem::SetHotImageIndex(int Value) { SetIntProperty(FHotImageIndex, Value); }
void TacTitleBarItem::SetPressedImageIndex(int Value) { SetIntProperty(FPressedImageIndex, Value); }
void TacTitleBarItem::SetDisabledImageIndex(int Value) { SetIntProperty(FDisabledImageIndex, Value); }
void TacTitleBarItem::SetNumGlyphs(int Value) { SetIntProperty(FNumGlyphs, Value); }
void TacTitleBarItem::SetSpacing(int Value) { SetIntProperty(FSpacing, Value); }
void TacTitleBarItem::SetHeight(int Value) { SetIntProperty(FHeight, Value); }
void TacTitleBarItem::SetWidth(int Value) { SetIntProperty(FWidth, Value); }
void TacTitleBarItem::SetGroupIndex(int Value) { SetIntProperty(FGroupIndex, Value); }

void TacTitleBarItem::SetSkinSection(const String& Value) {
  FSkinSection = Value;
  Changed();
  Invalidate(false);
}

void TacTitleBarItem::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  FState = Value ? 2 : 0;
  // At most one item of a group is down; tabs without a group form one group of their own.
  const bool grouped = FGroupIndex != 0 || FStyle == TacBtnStyle::bsTab;
  if (Value && grouped)
    if (auto* items = dynamic_cast<TacTitleItems*>(Collection()))
      for (int i = 0; i < items->Count(); ++i) {
        TacTitleBarItem* other = items->Items(i);
        if (other == this || other->FGroupIndex != FGroupIndex) continue;
        if (FGroupIndex == 0 && other->FStyle != TacBtnStyle::bsTab) continue;
        other->FDown = false;
        other->FState = 0;
      }
  Invalidate(false);
}

// ---- Invalidation, font and size ----------------------------------------------------------------------------------------
void TacTitleBarItem::Invalidate(bool RecalcSize) {
  TsTitleBar* bar = TitleBar();
  if (!bar || !bar->Form || Has(bar->Form, rtl::csLoading)) return;
  TsSkinProvider* p = bar->Provider();
  TsSkinManager* m = p ? p->SkinManager() : nullptr;
  if (!m || !m->IsActive() || m->ManagerState.Contains(TacManagerStateValue::msAnimScaling)) return;
  if (RecalcSize && FAutoSize) UpdateSize(false);
  if (Timer) Timer->DropImage();
  if (bar->FUpdating || !bar->Form->HandleAllocated()) return;
  const win::HWND h = bar->Form->Handle();
  if (SendSkinCommand(h, skcIsUpdating, 0) != 0) return;
  win::SendMessageW(h, SM_ALPHACMD, AlphaCmdWParam(skcTitleChanged), 1);
}

void TacTitleBarItem::ScaleItem(int M, int D) {
  if (D == 0) return;
  FSpacing = forms::MulDiv(FSpacing, M, D);
  UpdateSize(!FAutoSize);
  if (!FAutoSize) {
    FWidth = forms::MulDiv(FWidth, M, D);
    FHeight = forms::MulDiv(FHeight, M, D);
  }
}

void TacTitleBarItem::InitFont(TsSkinProvider* Provider) {
  const int ppi = Provider && Provider->SkinData() ? Provider->SkinData()->CurrentPPI() : 96;
  forms::TFont* used = FFontData->UsedFont;
  if (win::HFONT f = CreateCaptionFont(ppi)) {
    used->SetHandle(f);
  }
  used->SetHeight(-11);
  forms::TFont* own = FFontData->Font();
  if (!FFontData->UseSysStyle()) used->SetStyle(own->Style());
  if (!FFontData->UseSysFontName()) {
    used->SetCharset(own->Charset());
    used->SetName(own->Name());
  }
  if (!Provider) return;
  if (FFontData->UseSysSize()) {
    if (Provider->SkinManager()) used->SetHeight(forms::MulDiv(used->Height(), PPI(), 96));
  } else {
    used->SetHeight(own->Height() * PPI() / 96);
  }
}

void TacTitleBarItem::UpdateSize(bool ContentOnly) {
  if (!FVisible) return;
  TsTitleBar* bar = TitleBar();
  TsSkinProvider* p = bar ? bar->Provider() : nullptr;
  const int P = PPI();
  forms::TSize content{0, 0};
  forms::TCustomImageList* images = bar ? bar->Images() : nullptr;
  if (FStretchImage) {
    content = {P * FWidth / 96, P * FHeight / 96};
  } else if (images && FImageIndex >= 0 && FImageIndex < GetImageCount(images)) {
    content = {GetImageWidth(images, FImageIndex, P), GetImageHeight(images, FImageIndex, P)};
  } else if (FGlyph->Width() > 0 && FGlyph->Height() > 0) {
    content = {P * FGlyph->Width() / (std::max(1, FNumGlyphs) * 96), P * FGlyph->Height() / 96};
  }
  if (!FCaption.empty()) {
    InitFont(p);
    forms::TSize text{0, 0};
    GetFontTextSize(FFontData->UsedFont->Handle(), FCaption, win::DT_SINGLELINE, text, false, 0, false);
    if (content.cx != 0) content.cx += (FStyle == TacBtnStyle::bsTab ? 2 : 1) * (P * FSpacing / 96);
    content = {content.cx + text.cx + 2, std::max(content.cy, text.cy)};
  }
  if ((FStyle == TacBtnStyle::bsButton || FStyle == TacBtnStyle::bsMenu) && FDropdownMenu) {
    TacSkinData* sd = p && p->SkinData() ? p->SkinData()->CommonSkinData() : nullptr;
    if (!sd)
      if (TsSkinManager* d = DefaultManager()) sd = d->CommonSkinData(96);
    content.cx += FSpacing + (sd ? sd->ArrowSize : 0) + P * FSpacing / 96;
  }
  if (FStyle == TacBtnStyle::bsMenu || FStyle == TacBtnStyle::bsTab) content.cy += 1;
  FContentSize = content;
  if (ContentOnly || FStyle == TacBtnStyle::bsSpacing) return;
  const int margin = bar ? bar->ItemsMargin() : 3;
  FWidth = std::max(16, P * (IntXMargin() + margin) * 2 / 96 + content.cx);
  FHeight = std::max(16, P * margin * 2 / 96 + content.cy);
}

// ---- Mouse ----------------------------------------------------------------------------------------------------------------
void TacTitleBarItem::DoMouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (FPressed || !FEnabled) return;
  FPressed = true;
  const auto alive = Alive();
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (!*alive) return;
  TsTitleBar* bar = TitleBar();
  switch (FStyle) {
    case TacBtnStyle::bsTab: {
      if (FDown) return;
      DoClick();
      if (!*alive) return;
      if (FGroupIndex < 0) {
        Invalidate(false);
        return;
      }
      if (bar) {
        bar->FUpdating = true;
        for (int i = 0; i < bar->Items()->Count(); ++i) {
          TacTitleBarItem* other = bar->Items()->Items(i);
          if (other != this && other->FVisible && other->FGroupIndex == FGroupIndex && other->FDown)
            other->SetDown(false);
        }
        bar->FUpdating = false;
      }
      SetDown(true);
      return;
    }
    case TacBtnStyle::bsSpacing:
    case TacBtnStyle::bsInfo: return;
    default: break;
  }
  if (!HasDropdownItems() || !bar || !bar->Form || !bar->Form->HandleAllocated()) return;
  TsSkinProvider* p = bar->Provider();
  const win::HWND h = bar->Form->Handle();
  win::RECT R{};
  TacGlowForm* border = p ? BorderWindowOf(p->BorderForm) : nullptr;
  win::GetWindowRect(border && border->HandleAllocated() ? border->Handle() : h, &R);
  if (titleDropped) {
    // The press that closed the menu over this item ends here.
    FDroppedDown = false;
    FPressed = false;
    FreeTimer();
    FState = 0;
    Invalidate(false);
    if (p) p->SetHotHitCode(HTITEM + Index());
    titleDropped = false;
    return;
  }
  titleDropped = true;
  TPoint origin{R.left, R.top};
  if (ExtForm) origin = TPoint{ExtForm->Left(), ExtForm->Top()};
  forms::TPopupMenu* menu = FDropdownMenu;
  menu->SetWindowHandle(h);
  FDroppedDown = true;
  FreeTimer();
  Invalidate(false);
  int x = origin.x + Rect.left;
  if (p && RightToLeft(bar->Form)) {
    menu->SetParentBiDiMode(false);
    menu->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
    x = origin.x + Rect.right;
  }
  menu->Popup(x, origin.y + Rect.bottom);
  // A command of the menu may have taken the item (or the menu) away.
  if (!*alive) {
    titleDropped = false;
    return;
  }
  FDroppedDown = false;
  FPressed = false;
  TPoint c{};
  GetMouseCursorPos(c);
  const TRect onScreen{Rect.left + R.left, Rect.top + R.top, Rect.right + R.left, Rect.bottom + R.top};
  if (c.x >= onScreen.left && c.x < onScreen.right && c.y >= onScreen.top && c.y < onScreen.bottom) {
    FState = 1;
    Invalidate(false);
    return;
  }
  FState = 0;
  Invalidate(false);
  if (FDropdownMenu) FDropdownMenu->SetWindowHandle(nullptr);
  titleDropped = false;
  DoClick();
}

void TacTitleBarItem::DoMouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (!FEnabled) return;
  const auto alive = Alive();
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  if (!*alive || Button == forms::TMouseButton::mbRight) return;
  const bool click = FPressed && FStyle != TacBtnStyle::bsTab;
  FPressed = false;
  SetState(1);
  // The click comes last: its handler may free the item.
  if (click) DoClick();
}

// ---- Hints ------------------------------------------------------------------------------------------------------------------
void TacTitleBarItem::ShowItemHint() {
  if (HintWnd || Hint.empty()) return;
  TPoint c{};
  GetMouseCursorPos(c);
  forms::THintWindow* w = ShowHintText(Hint, c);
  // Only a window of the standard kind is ours to free; the alpha hints keep their own. The application owns the
  // window and may free it first (as it closes): the bar hears of it and the item forgets it.
  if (AlphaHintsShowText) return;
  HintWnd = w;
  if (TsTitleBar* bar = TitleBar(); w && bar) w->FreeNotification(bar);
}

void TacTitleBarItem::HideItemHint() {
  if (TsTitleBar* bar = TitleBar()) bar->ForgetHintItem(this);
  if (!HintWnd) return;
  forms::THintWindow* w = HintWnd;
  HintWnd = nullptr;
  w->Free();
}

// ---- Collection -------------------------------------------------------------------------------------------------------------
TacTitleItems::TacTitleItems(TsTitleBar* AOwner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TacTitleBarItem>(), AOwner), FOwner(AOwner) {}

void TacTitleItems::Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) {
  rtl::TCollection::Notify(Item, Action);
  // A new item shifts the hit codes of the running fades of a clicked caption.
  if (Action == rtl::cnAdded && FOwner)
    if (TsSkinProvider* p = FOwner->Provider(); p && p->biClicked) p->KillAnimations();
}

// ---- Title bar --------------------------------------------------------------------------------------------------------------
TsTitleBar::TsTitleBar(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  Form = dynamic_cast<forms::TCustomForm*>(AOwner);
  if (!Form) throw rtl::EAbort(u"TsTitleBar component may be used with forms only!");
  FDefaultMenuBtn = MakeDefaultMenuButton();
  FImageChangeLink = new forms::TChangeLink();
  FImageChangeLink->OnChange = [this](rtl::TObject*) {
    UpdateSizes();
    Invalidate();
  };
  FItems = new TacTitleItems(this);
}

TsTitleBar::~TsTitleBar() {
  // Leaving the form first tells the provider, while the items it paints still exist.
  if (Owner()) Owner()->RemoveComponent(this);
  FHintItem = nullptr;
  delete FItems;
  FItems = nullptr;
  if (FDefaultMenuBtn) FDefaultMenuBtn->Free();
  delete FImageChangeLink;
}

void TsTitleBar::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  // The form's provider takes the bar when it has none; a provider made after the bar is given it (SetTitleBar).
  if (TsSkinProvider* p = GetFormProvider(Form); p && !p->TitleBar()) p->SetTitleBar(this);
}

TsSkinProvider* TsTitleBar::Provider() const { return dynamic_cast<TsSkinProvider*>(SP); }

int TsTitleBar::PPI() const {
  TsSkinProvider* p = Provider();
  if (!p || !p->SkinData()) return 96;
  TacSkinData* sd = p->SkinData()->CommonSkinData();
  return sd ? sd->PPI : p->SkinData()->CurrentPPI();
}

void TsTitleBar::Loaded() {
  rtl::TComponent::Loaded();
  UpdateSizes();
  for (int i = 0; i < FItems->Count(); ++i) {
    TacTitleBarItem* item = FItems->Items(i);
    if (item->Style() == TacBtnStyle::bsButton || item->Style() == TacBtnStyle::bsMenu) item->SetDown(false);
  }
}

void TsTitleBar::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  rtl::TComponent::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove || !FItems) return;
  if (AComponent == FImages) FImages = nullptr;
  if (auto* menu = dynamic_cast<forms::TPopupMenu*>(AComponent))
    for (int i = 0; i < FItems->Count(); ++i)
      if (FItems->Items(i)->DropdownMenu() == menu) FItems->Items(i)->SetDropdownMenu(nullptr);
  if (AComponent == SP) SP = nullptr;
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->HintWnd == AComponent) FItems->Items(i)->HintWnd = nullptr;
}

void TsTitleBar::StartItemHint(TacTitleBarItem* Item, const TRect& ScreenRect) {
  if (!FHintTimer) {
    FHintTimer = new forms::TTimer(this);
    FHintTimer->SetEnabled(false);
    FHintTimer->SetOnTimer([this](rtl::TObject*) {
      FHintTimer->SetEnabled(false);
      TacTitleBarItem* item = FHintItem;
      FHintItem = nullptr;
      TPoint c{};
      GetMouseCursorPos(c);
      if (item && c.x >= FHintRect.left && c.x < FHintRect.right && c.y >= FHintRect.top && c.y < FHintRect.bottom)
        item->ShowItemHint();
    });
  }
  FHintRect = ScreenRect;
  const int pause = forms::Application ? forms::Application->HintPause() : 0;
  if (pause <= 0) {
    FHintItem = nullptr;
    Item->ShowItemHint();
    return;
  }
  FHintItem = Item;
  FHintTimer->SetInterval(static_cast<win::UINT>(pause));
  FHintTimer->SetEnabled(true);
}

void TsTitleBar::ForgetHintItem(TacTitleBarItem* Item) {
  if (FHintItem != Item) return;
  FHintItem = nullptr;
  if (FHintTimer) FHintTimer->SetEnabled(false);
}

void TsTitleBar::Invalidate() {
  if (!Form || Has(Form, rtl::csLoading) || !Form->HandleAllocated()) return;
  win::SendMessageW(Form->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcTitleChanged), 1);
}

void TsTitleBar::SetImages(forms::TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = Value;
  if (Value) {
    Value->RegisterChanges(FImageChangeLink);
    Value->FreeNotification(this);
  }
  if (Has(this, rtl::csLoading)) return;
  UpdateSizes();
  CalcSizes();
  Invalidate();
}

void TsTitleBar::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  Invalidate();
}

void TsTitleBar::UpdateSizes() {
  TsSkinProvider* p = Provider();
  TsSkinManager* m = p ? p->SkinManager() : nullptr;
  if (!m || !m->IsActive()) return;
  for (int i = 0; i < FItems->Count(); ++i) {
    TacTitleBarItem* item = FItems->Items(i);
    if (item->AutoSize())
      item->UpdateSize(false);
    else if (!item->Caption().empty())
      item->InitFont(p);
  }
  Initialized = true;
}

void TsTitleBar::UpdateScale(int NewValue) {
  for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->ScaleItem(NewValue, OldScaleValue);
  CalcSizes();
  OldScaleValue = NewValue;
}

void TsTitleBar::CalcSizes() {
  TsSkinProvider* p = Provider();
  const int P = PPI();
  TacSkinData* sd = p && p->SkinData() ? p->SkinData()->CommonSkinData() : nullptr;
  FRightWidth = FRightSpacing;
  FCenterWidth = FCenterWidthS = 0;
  FLeftWidth = sd ? sd->Spacing : 0;
  auto width = [P](const TacTitleBarItem* i) { return i->AutoSize() ? i->Width() : i->Width() * P / 96; };
  auto height = [P](const TacTitleBarItem* i) { return i->AutoSize() ? i->Height() : i->Height() * P / 96; };
  for (int i = 0; i < FItems->Count(); ++i) {
    const TacTitleBarItem* item = FItems->Items(i);
    if (!item->Visible()) continue;
    switch (EffectiveAlign(item)) {
      case TacItemAlign::tbaLeft: FLeftWidth += width(item); break;
      case TacItemAlign::tbaRight: FRightWidth += width(item); break;
      case TacItemAlign::tbaCenter: FCenterWidth += width(item); break;
      case TacItemAlign::tbaCenterInSpace: FCenterWidthS += width(item); break;
    }
  }
  // The next free x of each alignment group, in the order of TacItemAlign.
  int next[4] = {
      FBarRect.left,
      FBarRect.right - FRightWidth,
      FBarRect.left + (FFullRight - FBarRect.left - FCenterWidth) / 2,
      FBarRect.left + FLeftWidth + (FBarRect.right - FBarRect.left - FRightWidth - FLeftWidth - FCenterWidthS) / 2,
  };
  const bool reversed = RightToLeft(Form);
  const int n = FItems->Count();
  for (int k = 0; k < n; ++k) {
    TacTitleBarItem* item = FItems->Items(reversed ? n - 1 - k : k);
    if (!item->Visible()) continue;
    const int w = width(item), h = height(item);
    int top;
    switch (item->Style()) {
      case TacBtnStyle::bsMenu: top = FBarRect.top; break;
      case TacBtnStyle::bsTab: top = FBarRect.bottom - h; break;
      default: top = FBarVCenter - h / 2; break;
    }
    int& x = next[static_cast<int>(EffectiveAlign(item))];
    item->Rect = TRect{x, top, x + w, top + h};
    x += w;
  }
}

TacTitleBarItem* TsTitleBar::ItemAtPoint(const TPoint& P) const {
  for (int i = 0; i < FItems->Count(); ++i) {
    TacTitleBarItem* item = FItems->Items(i);
    const TRect& r = item->Rect;
    if (!item->Visible() || P.x < r.left || P.x >= r.right || P.y < r.top || P.y >= r.bottom) continue;
    if (item->Style() == TacBtnStyle::bsSpacing || item->Style() == TacBtnStyle::bsInfo) return nullptr;
    return item;
  }
  return nullptr;
}

// ---- Painting helpers ---------------------------------------------------------------------------------------------------------
void CopyKeyedRows(forms::TBitmap* Dst, forms::TBitmap* Src, int DstX, const TRect& SrcRect, int DstY) {
  PixelRows d, r;
  if (!d.Open(Dst) || !r.Open(Src)) return;
  const TRect s{std::max(0, SrcRect.left), std::max(0, SrcRect.top), std::min(r.width, int(SrcRect.right)),
                std::min(r.height, int(SrcRect.bottom))};
  for (int y = s.top; y < s.bottom; ++y) {
    const int dy = DstY + y - SrcRect.top;
    if (dy < 0 || dy >= d.height) continue;
    const std::uint32_t* from = r.Row(y);
    std::uint32_t* to = d.Row(dy);
    for (int x = s.left; x < s.right; ++x) {
      const int dx = DstX + x - SrcRect.left;
      if (dx < 0 || dx >= d.width) continue;
      if (from[x] != 0x00FF00FFu) to[dx] = from[x];
    }
  }
}

void StretchWithMargins(forms::TBitmap* Dst, forms::TBitmap* Src, const TRect& DstRect, const TRect& Margins,
                        const TRect& SrcRect) {
  if (!Dst || !Src) return;
  Src->SetTransparentColor(0xFF00FF);
  Dst->SetTransparentColor(0xFF00FF);
  const win::HDC dc = Dst->Canvas()->Handle(), sdc = Src->Canvas()->Handle();
  win::SetStretchBltMode(dc, win::COLORONCOLOR);
  const int L = Margins.left, T = Margins.top, R = Margins.right, B = Margins.bottom;
  const TRect& d = DstRect;
  const TRect& s = SrcRect;
  CopyKeyedRows(Dst, Src, d.left, TRect{s.left, s.top, s.left + L, s.top + T}, d.top);
  CopyKeyedRows(Dst, Src, d.right - R, TRect{s.right - R, s.top, s.right, s.top + T}, d.top);
  CopyKeyedRows(Dst, Src, d.left, TRect{s.left, s.bottom - B, s.left + L, s.bottom}, d.bottom - B);
  CopyKeyedRows(Dst, Src, d.right - R, TRect{s.right - R, s.bottom - B, s.right, s.bottom}, d.bottom - B);
  const int dw = d.right - d.left - L - R, dh = d.bottom - d.top - T - B;
  const int sw = s.right - s.left - L - R, sh = s.bottom - s.top - T - B;
  auto stretch = [&](int x, int y, int w, int h, int sx, int sy, int sW, int sH) {
    if (w > 0 && h > 0 && sW > 0 && sH > 0) win::StretchBlt(dc, x, y, w, h, sdc, sx, sy, sW, sH, win::SRCCOPY);
  };
  if (dh > 0 && sh > 0) {
    stretch(d.left, d.top + T, L, dh, s.left, s.top + T, L, sh);
    stretch(d.right - R, d.top + T, R, dh, s.right - R, s.top + T, R, sh);
  }
  if (dw > 0 && sw > 0) {
    stretch(d.left + L, d.top, dw, T, s.left + L, s.top, sw, T);
    stretch(d.left + L, d.bottom - B, dw, B, s.left + L, s.bottom - B, sw, B);
  }
  stretch(d.left + L, d.top + T, dw, dh, s.left + L, s.top + T, sw, sh);
}

}  // namespace skin
