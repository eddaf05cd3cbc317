#pragma once
// The skinned combo box. Under a skin the whole box is painted from the cache of its skin data: frame and
// background from its section, the edit part (the chosen item, or the typed text of a drop-down box that has no
// focus) through DrawItem, and the drop-down button with the skin's "GLYPHMASK" image or an arrow. Hover and
// drop-down states fade on the animation timer. Without an active skin it is the class library's combo box.
// Besides it offers a read-only mode, a mode that calls OnDropDown instead of opening the list, text alignment,
// a bound label and a per-item hook on the font of the items.
#include <functional>

#include "platform/forms/lists.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsSkinManager;

// The combo box's own item record; the library's shared types hold another class of that name.
namespace combobox {
// What OnGetItemDrawData may change before an item's text is drawn.
struct TacItemDrawData {
  forms::TFont* Font = nullptr;
  int ItemIndex = -1;
  forms::TOwnerDrawState State;
};
using TacGetItemDrawData = std::function<void(rtl::TObject* Sender, TacItemDrawData& ItemDrawData)>;
}  // namespace combobox

class TsCustomComboBox;

// The skinned scroll handler of a combo box's drop-down list: by default the window handlers' combo-list handler.
// An empty entry leaves the list in the class library's look.
struct TacComboListServices {
  // Attaches a handler that skins the list window (frame, scroll bars, background in section "EDIT"); answers it,
  // or nil when none was attached.
  std::function<rtl::TObject*(win::HWND List, TsCustomComboBox* Combo)> AttachListHandler;
  // Detaches the handler from the list window and frees it.
  std::function<void(rtl::TObject* Handler, win::HWND List)> DetachListHandler;
  // Hands the library command message to the handler.
  std::function<void(rtl::TObject* Handler, forms::TMessage& Message)> SendToListHandler;
};
TacComboListServices& ComboListServices();

class TsCustomComboBox : public forms::TCustomComboBox {
 public:
  explicit TsCustomComboBox(rtl::TComponent* AOwner);
  ~TsCustomComboBox() override;
  void AfterConstruction() override;
  void Loaded() override;
  void Invalidate() override;
  bool Focused() override;
  void ChangeScale(int M, int D) override;

  TsCtrlSkinData* SkinData() const { return FCommonData; }
  TsBoundLabel* BoundLabel() const { return FBoundLabel; }
  // Clicks only focus; typing, clipboard keys and the list are refused.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool Value);
  bool AllowMouseWheel() const { return FAllowMouseWheel; }
  void SetAllowMouseWheel(bool Value) { FAllowMouseWheel = Value; }
  forms::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(forms::TAlignment Value);
  forms::TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(forms::TVerticalAlignment Value);
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value) { FShowFocus = Value; }
  void SetDropDownCount(int Value);
  void SetItemHeight(int Value);
  int GetItemHeight();

  // 0 normal, 1 the mouse over the button, 2 dropped down.
  int State() const { return FState; }
  bool DroppedState() const { return FDropDown; }
  // The skin image index of the button glyph, -1 for none.
  int GlyphIndex() const { return FGlyphIndex; }
  int GlyphHeight();
  win::HWND ListBoxHandle() const { return lboxhandle; }
  rtl::TObject* ListSW() const { return FListSW; }

  // The first item equal to S (exact, case-sensitive), -1 when none.
  int IndexOf(const String& S);
  // Focuses the box and raises OnDropDown as a drop-down (the list itself is not opened).
  void DoDropDown();
  TRect ButtonRect();
  // Drop-down lists in the default section look like a button.
  bool IsButtonLook();
  bool IsCustomDrawn();
  void UpdateGlyphIndex();
  // Rebuilds the cache; false when the parent's background is not ready.
  virtual bool PrepareCache();

  // Without it a click opens the list; with it set to false a click raises OnDropDown instead.
  bool AllowDropDown = true;
  combobox::TacGetItemDrawData OnGetItemDrawData;

 protected:
  void CreateParams(forms::TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(forms::TMessage& Message) override;
  void Dispatch(forms::TMessage& Message) override;
  void DrawItem(int Index, TRect Rect, forms::TOwnerDrawState State) override;
  void DropDown() override;
  void CloseUp() override;
  void ComboWndProc(forms::TMessage& Message, win::HWND ComboWnd, win::WNDPROC ComboProc) override;

 private:
  bool Designing() const { return (ComponentState() & rtl::csDesigning) != 0; }
  bool Loading() const { return (ComponentState() & rtl::csLoading) != 0; }
  bool Refusing() const { return FReadOnly || !AllowDropDown; }
  bool RightToLeftAlignment() const { return BiDiMode() == forms::TBiDiMode::bdRightToLeft; }
  bool DrawsNatively();
  // The height the box's own measuring gives its items in its font (where the skin makes it owner-drawn).
  int MeasuredItemHeight();
  bool MouseInButton(int Widen);
  bool DropOnButtonPress(win::HWND Wnd, win::LPARAM Pos);
  int ButtonLookSection();
  void PaintButton();
  void PaintHandler(win::HDC DC);
  // Fades to the state T: tsFadeOut the mouse left, tsFadeIn it came (away from the button), tsPartFadeIn it is
  // over the button, tsBlend the list dropped down.
  void ChangeComboState(TacTimerState T);
  // One tick of the combo's state fade, shown in the frame and the button only (all of the box for a button look).
  static bool ComboAnimStep(rtl::TObject* Data, int Iteration);
  void ComboSkinCommand(forms::TMessage& Message);
  void DetachListHandler();
  void DrawSkinnedItem(int Index, const TRect& Rect, forms::TOwnerDrawState State);
  void DrawStdItem(int Index, TRect Rect, forms::TOwnerDrawState State);
  TColor ItemFontColor(bool Selected, bool ButtonEdit, bool Edit, int Hot);
  void GetItemDrawData(forms::TFont* Font, int Index, forms::TOwnerDrawState State);
  void HandleFocus(forms::TMessage& Message, bool Enter);

  bool FReadOnly = false;
  bool FShowButton = true;
  bool FAllowMouseWheel = true;
  forms::TAlignment FAlignment = forms::TAlignment::taLeftJustify;
  TsCtrlSkinData* FCommonData = nullptr;
  TsBoundLabel* FBoundLabel = nullptr;
  TsDisabledKind FDisabledKind;
  forms::TVerticalAlignment FVerticalAlignment = forms::TVerticalAlignment::taAlignTop;
  bool FShowFocus = true;
  int FState = 0;
  int FGlyphIndex = -1;
  win::HWND lboxhandle = nullptr;
  bool FDropDown = false;
  rtl::TObject* FListSW = nullptr;
};

class TsComboBox : public TsCustomComboBox {
 public:
  using TsCustomComboBox::TsCustomComboBox;
};

}  // namespace skin
