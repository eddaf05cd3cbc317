#pragma once
// The skinned memo and rich edit. The platform control keeps painting its text; an edit-window handler in ListSW
// paints the skinned frame, background and scroll bars while a skin is active. The controls keep their colours in
// step with the skin's section for the normal and the focused state, keep the handler across skin changes and
// answer the library's skin commands.
#include "platform/forms/edits.h"
#include "skin/engine/sCommonData.h"
#include "skin/handlers/acEditWnd.h"
#include "skin/paint/sConst.h"

namespace skin {

// What the memo and the rich edit share over their platform control: the skin data, the bound label and the
// disabled look with their life, and the scroll handler.
template <class Base>
class TacSkinnedMemo : public Base {
 public:
  explicit TacSkinnedMemo(rtl::TComponent* AOwner);
  ~TacSkinnedMemo() override;

  TsScrollWndData* SkinData() const { return FCommonData; }
  TsBoundLabel* BoundLabel() const { return FBoundLabel; }
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);

  // The scroll handler while skinned, nil otherwise.
  TacEditWnd* ListSW = nullptr;

 protected:
  TsScrollWndData* FCommonData = nullptr;
  TsBoundLabel* FBoundLabel = nullptr;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
};

class TsMemo : public TacSkinnedMemo<forms::TMemo> {
 public:
  explicit TsMemo(rtl::TComponent* AOwner);
  void AfterConstruction() override;
  void Loaded() override;

  forms::TNotifyEvent OnVScroll, OnScrollCaret;

 protected:
  void WndProc(forms::TMessage& Message) override;
  void KeyDown(win::WORD& Key, forms::TShiftState Shift) override;

 private:
  // Takes the section's background and font colours for the control's state (unless the application set its own).
  void FollowStateColors();
};

// Deliberate: no scaling of its own: the platform's scaling already scales a font that is not the parent's, and the
// skin data reads its density from the control.
class TsRichEdit : public TacSkinnedMemo<forms::TRichEdit> {
 public:
  explicit TsRichEdit(rtl::TComponent* AOwner);
  void AfterConstruction() override;
  void Loaded() override;

 protected:
  void WndProc(forms::TMessage& Message) override;
  void Dispatch(forms::TMessage& Message) override;
  void CreateWnd() override;

 private:
  void EnabledChanged();
  // WM_PRINT while skinned: frame, background, the text as a formatted range and the scroll bars into the DC.
  void PrintFormatted(forms::TMessage& Message);
};

extern template class TacSkinnedMemo<forms::TMemo>;
extern template class TacSkinnedMemo<forms::TRichEdit>;

}  // namespace skin
