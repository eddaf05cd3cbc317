#pragma once
// The title bar: a non-visual component on a form holding items (buttons, drop-down menu buttons, tabs, spacers and
// information fields) that the form's skin provider lays out in the free band of the skinned caption, paints,
// hit-tests as codes HTITEM + index and forwards mouse presses and releases to.
#include <array>
#include <memory>

#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/forms/imglist.h"
#include "platform/forms/menus.h"
#include "platform/forms/timer.h"
#include "platform/rtl/classes.h"
#include "skin/forms/acFades.h"

namespace skin {

class TsTitleBar;
class TacTitleBarItem;

enum class TacItemAlign { tbaLeft, tbaRight, tbaCenter, tbaCenterInSpace };
enum class TacBtnStyle { bsButton, bsMenu, bsTab, bsSpacing, bsInfo };

struct TacTitleItemDrawData {
  TRect ARect{};
  forms::TBitmap* Bmp = nullptr;
};
using TacDrawItemEvent = std::function<void(TacTitleBarItem* Item, TacTitleItemDrawData& Data)>;
using TacInternalDrawEvent = std::function<void(TacTitleBarItem* Item, const TRect& R, forms::TBitmap* Bmp)>;

// What the provider's item painter keeps per item: the skin section the item is painted with.
class TacItemSkinData : public rtl::TObject {
 public:
  int SkinIndex = -1;
};

// Font and glow of an item's caption; each UseSys flag takes that aspect from the skin instead.
class TacFontData : public rtl::TPersistent {
 public:
  enum UseSysFlag { usColor, usFontName, usGlowing, usSize, usStyle };
  TacFontData();
  ~TacFontData() override;

  forms::TFont* Font() const { return FFont; }
  void SetFont(forms::TFont* Value) { FFont->Assign(Value); }  // no repaint
  TColor GlowColor() const { return FGlowColor; }
  void SetGlowColor(TColor Value);
  int GlowSize() const { return FGlowSize; }
  void SetGlowSize(int Value);
  bool UseSys(int Index) const { return FUseSys[static_cast<size_t>(Index)]; }
  void SetUseSys(int Index, bool Value);
  bool UseSysColor() const { return UseSys(usColor); }
  bool UseSysFontName() const { return UseSys(usFontName); }
  bool UseSysGlowing() const { return UseSys(usGlowing); }
  bool UseSysSize() const { return UseSys(usSize); }
  bool UseSysStyle() const { return UseSys(usStyle); }
  // Asks the form to rebuild its caption.
  void Invalidate();

  win::HWND WndHandle = nullptr;
  forms::TFont* UsedFont;              // the font built for painting
  forms::TBitmap* GlowMask = nullptr;  // the blurred text mask of the glow, kept between paintings

 private:
  forms::TFont* FFont;
  TColor FGlowColor = 0x808080;
  int FGlowSize = 0;
  std::array<bool, 5> FUseSys{true, true, true, true, true};
};

class TacTitleBarItem : public rtl::TCollectionItem {
 public:
  explicit TacTitleBarItem(rtl::TCollection* Collection);
  ~TacTitleBarItem() override;
  String DisplayName() const override { return FName; }

  TsTitleBar* TitleBar() const;

  // Published properties.
  TacItemAlign Align() const { return FAlign; }
  void SetAlign(TacItemAlign Value);
  forms::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(forms::TAlignment Value);
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  forms::TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(forms::TPopupMenu* Value);
  TacFontData* FontData() const { return FFontData; }
  forms::TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(forms::TBitmap* Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool StretchImage() const { return FStretchImage; }
  void SetStretchImage(bool Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  int HotImageIndex() const { return FHotImageIndex; }
  void SetHotImageIndex(int Value);
  int PressedImageIndex() const { return FPressedImageIndex; }
  void SetPressedImageIndex(int Value);
  int DisabledImageIndex() const { return FDisabledImageIndex; }
  void SetDisabledImageIndex(int Value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  const String& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const String& Value);
  TacBtnStyle Style() const { return FStyle; }
  void SetStyle(TacBtnStyle Value);
  forms::TCursor Cursor = forms::crDefault;
  String Hint;
  bool ShowHint = false;
  int Tag = 0;
  forms::TNotifyEvent OnClick, OnMouseEnter, OnMouseLeave;
  forms::TMouseEvent OnMouseDown, OnMouseUp;
  TacDrawItemEvent OnDrawItem;

  // 2 while dropped down, or down as a button, menu button or tab; else the stored state (0 normal, 1 hot).
  int State() const;
  void SetState(int Value);
  // Extra horizontal margin at 96 PPI: 4 for drop-down menu buttons.
  int IntXMargin() const { return FStyle == TacBtnStyle::bsMenu ? 4 : 0; }
  void Changed();
  void DoClick();
  void DoMouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y);
  void DoMouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y);
  // Asks the form to rebuild its caption (with RecalcSize an auto-sized item measures itself first).
  void Invalidate(bool RecalcSize);
  void ScaleItem(int M, int D);
  void InitFont(TsSkinProvider* Provider);
  void UpdateSize(bool ContentOnly);
  // The hint of the item at the mouse; the window is kept only with the standard hint window class.
  void ShowItemHint();
  void HideItemHint();
  // Frees the item's fade.
  void FreeTimer();
  // True while a drop-down has a menu with items (such a press opens the menu instead of clicking).
  bool HasDropdownItems() const;
  // False once the item is gone: its own events (a click, a menu command) may free it.
  std::shared_ptr<const bool> Alive() const { return FAlive; }

 protected:
  // To another item: the layout, look and mouse events (through the setters).
  void AssignTo(rtl::TPersistent* Dest) override;

 public:
  bool FDroppedDown = false;
  bool FPressed = false;  // a press is in progress
  forms::TSize FContentSize{};
  forms::TNotifyEvent FOnChanged;
  TacInternalDrawEvent FOnInternalDraw;
  forms::THintWindow* HintWnd = nullptr;
  TRect Rect{};  // the item's place in the form image
  std::unique_ptr<TacItemSkinData> Data;
  TacGlowForm* ExtForm = nullptr;  // the border window the item is drawn on
  TacItemAnimation* Timer = nullptr;

 private:
  // A change of an integer property first leaves the pressed state.
  void LeavePressed();
  void SetIntProperty(int& Field, int Value);
  int PPI() const;

  TacItemAlign FAlign = TacItemAlign::tbaLeft;
  forms::TAlignment FAlignment = forms::TAlignment::taLeftJustify;
  String FCaption, FName, FSkinSection;
  forms::TPopupMenu* FDropdownMenu = nullptr;
  TacFontData* FFontData;
  forms::TBitmap* FGlyph;
  bool FAutoSize = true, FDown = false, FEnabled = true, FVisible = true, FStretchImage = false;
  int FImageIndex = -1, FHotImageIndex = -1, FPressedImageIndex = -1, FDisabledImageIndex = -1;
  int FNumGlyphs = 1, FSpacing = 4, FHeight = 18, FWidth = 22, FGroupIndex = 0;
  TacBtnStyle FStyle = TacBtnStyle::bsButton;
  int FState = 0;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TacTitleItems : public rtl::TCollection {
 public:
  explicit TacTitleItems(TsTitleBar* AOwner);
  TacTitleBarItem* Items(int Index) const { return static_cast<TacTitleBarItem*>(rtl::TCollection::Items(Index)); }
  TacTitleBarItem* Add() { return static_cast<TacTitleBarItem*>(rtl::TCollection::Add()); }
  TsTitleBar* FOwner;

 protected:
  void Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) override;
};

class TsTitleBar : public rtl::TComponent {
 public:
  // AOwner must be a form (EAbort otherwise).
  explicit TsTitleBar(rtl::TComponent* AOwner);
  ~TsTitleBar() override;
  void AfterConstruction() override;
  void Loaded() override;

  forms::TCustomImageList* Images() const { return FImages; }
  void SetImages(forms::TCustomImageList* Value);
  TacTitleItems* Items() const { return FItems; }
  void SetItems(TacTitleItems* Value) { FItems->Assign(Value); }
  int ItemsMargin() const { return FItemsMargin; }
  void SetItemsMargin(int Value) { FItemsMargin = Value; }
  int ItemsSpacing() const { return FItemsSpacing; }
  void SetItemsSpacing(int Value) { FItemsSpacing = Value; }
  int RightSpacing() const { return FRightSpacing; }
  void SetRightSpacing(int Value) { FRightSpacing = Value; }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);

  // Asks the form to rebuild its caption.
  void Invalidate();
  void UpdateSizes();
  void UpdateScale(int NewValue);
  // Lays the visible items out in FBarRect.
  void CalcSizes();
  // The item whose rectangle (form-image coordinates) holds the point; nil for none, and for spacers and
  // information fields, which belong to the caption.
  TacTitleBarItem* ItemAtPoint(const TPoint& P) const;
  // The provider's skin-data PPI (96 without provider).
  int PPI() const;
  TsSkinProvider* Provider() const;
  // Shows Item's hint once the mouse has rested on ScreenRect for the application's hint pause.
  void StartItemHint(TacTitleBarItem* Item, const TRect& ScreenRect);
  void ForgetHintItem(TacTitleBarItem* Item);

  int FLeftWidth = 0, FRightWidth = 0, FCenterWidth = 0, FCenterWidthS = 0;
  forms::TCustomForm* Form = nullptr;
  int FFullRight = 0, FBarVCenter = 0;
  int OldScaleValue = 100;
  TRect FBarRect{};
  bool FUpdating = false;
  bool Initialized = false;
  forms::TBitmap* FDefaultMenuBtn = nullptr;  // three frames side by side: normal, hot, pressed
  rtl::TObject* SP = nullptr;                 // the form's provider

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

 private:
  int FItemsMargin = 3, FItemsSpacing = 0, FRightSpacing = 0;
  bool FShowCaption = false;
  TacTitleItems* FItems = nullptr;
  forms::TCustomImageList* FImages = nullptr;
  forms::TChangeLink* FImageChangeLink = nullptr;
  forms::TTimer* FHintTimer = nullptr;
  TacTitleBarItem* FHintItem = nullptr;
  TRect FHintRect{};
};

// Alignment of an item as laid out: left and right swap on a right-to-left form.
TacItemAlign EffectiveAlign(const TacTitleBarItem* Item);

// ---- The provider's side --------------------------------------------------------------------------------------------
// Gives the title bar the caption band between the cursors of the caption layout and lays its items out.
void LayOutTitleBar(TsSkinProvider* Provider, int LeftCursor, int RightCursor, bool Reversed);
// Every visible item lying inside the image, pressed tabs last.
void PaintTitleItems(TsSkinProvider* Provider, forms::TBitmap* Image);
// The items' painter (their FOnInternalDraw): Item into R of Bmp, the form image or a fade frame.
void DrawTitleItem(TsSkinProvider* Provider, TacTitleBarItem* Item, const TRect& R, forms::TBitmap* Bmp);
// The item a hit code names, nil for others.
TacTitleBarItem* TitleItemOfHitCode(TsSkinProvider* Provider, int Code);
// HTITEM + index of the item under P (form-image coordinates) that takes the mouse: enabled, and no tab that is
// down; 0 for none.
int TitleItemHitCode(TsTitleBar* Bar, const TPoint& P);
// A double click on item Index as the border window gets it: the item loses its fade; a tab, spacer, information
// field or drop-down takes it as a press (true); any other item is left to be pressed and released again (false).
bool TitleItemDoubleClick(TsTitleBar* Bar, int Index, int X, int Y);
// The hint of an item that became hot, after the application's hint pause.
void StartItemHint(TsSkinProvider* Provider, TacTitleBarItem* Item);

// Copies SrcRect of Src (clipped to Src) to Dst at DstX, DstY row by row; source pixels of exactly 0x00FF00FF and
// rows or columns outside Dst are skipped.
void CopyKeyedRows(forms::TBitmap* Dst, forms::TBitmap* Src, int DstX, const TRect& SrcRect, int DstY);
// Nine-part copy of SrcRect into DstRect: corners unscaled (keyed), edges stretched along, centre both ways.
void StretchWithMargins(forms::TBitmap* Dst, forms::TBitmap* Src, const TRect& DstRect, const TRect& Margins,
                        const TRect& SrcRect);

}  // namespace skin
