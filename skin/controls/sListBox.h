#pragma once
// The skinned list box. A standard list is created owner-drawn and paints every item itself, skinned or not: over
// the control's cached background with the skin's selection section or highlight colours while a skin is active,
// in the standard colours otherwise. While skinned, an edit-window handler in ListSW paints the frame and the
// scroll bars and answers most skin commands.
#include <functional>

#include "platform/forms/lists.h"
#include "skin/engine/sCommonData.h"
#include "skin/handlers/acEditWnd.h"
#include "skin/paint/sConst.h"

namespace skin {

using TBeforeDrawItemEvent = std::function<void(win::HDC aDC, int aIndex, TRect& aRect)>;

// Item-state bit the list sets on the items it draws itself (not a request of the platform list).
constexpr std::uint32_t odReserved1 = 0x400;

class TsCustomListBox : public forms::TListBox {
 public:
  explicit TsCustomListBox(rtl::TComponent* AOwner);
  ~TsCustomListBox() override;
  void AfterConstruction() override;
  void Loaded() override;

  TsScrollWndData* SkinData() const { return FCommonData; }
  TsBoundLabel* BoundLabel() const { return FBoundLabel; }
  bool AutoHideScroll() const { return FAutoHideScroll; }
  void SetAutoHideScroll(bool Value);
  int LeftPadding() const { return FLeftPadding; }
  void SetLeftPadding(int Value);
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  int AutoCompleteDelay() const { return FAutoCompleteDelay; }
  void SetAutoCompleteDelay(int Value) { FAutoCompleteDelay = static_cast<std::uint16_t>(Value); }

  // The text of an item; an index the window does not know gives an empty text.
  String GetItemText(int Index);

  forms::TNotifyEvent OnMouseEnter, OnMouseLeave, OnVScroll;
  TBeforeDrawItemEvent OnBeforeItemDraw;
  // The scroll handler while skinned, nil otherwise.
  TacEditWnd* ListSW = nullptr;
  // A whole-list paint into one bitmap is running.
  bool FullPaint = false;

 protected:
  void WndProc(forms::TMessage& Message) override;
  void Dispatch(forms::TMessage& Message) override;
  void CreateParams(forms::TCreateParams& Params) override;
  void CreateWnd() override;
  void DrawItem(int Index, TRect Rect, forms::TOwnerDrawState State) override;

  bool Skinned() const { return FCommonData && FCommonData->Skinned(); }
  // The horizontal scroll position items are offset by (single-column lists with a skinned horizontal bar).
  int HorzScrollPos() const;
  // Where the client area lies in the cache bitmap.
  TPoint CacheOffset() const;
  // A work bitmap of the item's size filled from the cache under the item; nil for an empty rectangle.
  TBitmap* ItemBackground(const TRect& Rect, forms::TOwnerDrawState State);
  void RefreshHandler();

  TsScrollWndData* FCommonData = nullptr;
  TsBoundLabel* FBoundLabel = nullptr;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};

 private:
  void DrawSkinnedItem(int Index, const TRect& Rect, forms::TOwnerDrawState State);
  void DrawStdItem(int Index, TRect Rect, forms::TOwnerDrawState State);
  void DrawItemMessage(forms::TMessage& Message);
  void EraseBackground(win::HDC DC);
  void PaintFull(win::HDC DC);
  bool SkinCommand(forms::TMessage& Message);
  void FillPaddingStrip();

  std::uint16_t FAutoCompleteDelay = 500;
  std::uint8_t FLeftPadding = 0;
  bool FAutoHideScroll = true;
};

class TsListBox : public TsCustomListBox {
 public:
  using TsCustomListBox::TsCustomListBox;
};

}  // namespace skin
