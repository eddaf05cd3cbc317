#pragma once
// The skinned group box and radio group. The group box paints its frame section ("GROUPBOX") only below the middle
// of its caption line, so the parent shows above it; its caption is a small composition of an optional check box,
// an optional image and the text, placed left, centre or right inside margins, with an optional section of its own
// behind it. The caption's check box can enable or disable the children. Without a skin the group box draws the
// classic frame itself with the same caption layout. The radio group keeps one radio button per line of Items,
// arranged in up to 16 columns; OnChanging may refuse a change of the selected line.
#include <vector>

#include "platform/forms/containers.h"
#include "platform/forms/imglist.h"
#include "platform/rtl/classes.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sRadioButton.h"
#include "skin/engine/sCommonData.h"

namespace skin {

class TsGroupBox;

// The caption layout of a group box (its own enumeration, apart from the library-wide TsCaptionLayout).
enum class TsGroupCaptionLayout { clTopLeft, clTopCenter, clTopRight };
// How the children follow the caption's check box.
enum class TacChangeState { csNone, csAsChecked, csAsNotChecked };

// Margins round a group box's caption; a change lays the caption out again.
class TsMargin : public rtl::TPersistent {
 public:
  explicit TsMargin(TsGroupBox* Control) : FControl(Control) {}
  TacIntProperty Left() const { return FLeft; }
  void SetLeft(TacIntProperty Value) { SetByIndex(0, Value); }
  TacIntProperty Top() const { return FTop; }
  void SetTop(TacIntProperty Value) { SetByIndex(1, Value); }
  TacIntProperty Right() const { return FRight; }
  void SetRight(TacIntProperty Value) { SetByIndex(2, Value); }
  TacIntProperty Bottom() const { return FBottom; }
  void SetBottom(TacIntProperty Value) { SetByIndex(3, Value); }
  void SetByIndex(int Index, TacIntProperty Value);

 private:
  TacIntProperty FTop = 0, FLeft = 2, FRight = 2, FBottom = 0;
  TsGroupBox* FControl;
};

class TsGroupBox : public forms::TGroupBox {
 public:
  explicit TsGroupBox(rtl::TComponent* AOwner);
  ~TsGroupBox() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;

  TsCommonData* SkinData() const { return FCommonData; }
  TsGroupCaptionLayout CaptionLayout() const { return FCaptionLayout; }
  void SetCaptionLayout(TsGroupCaptionLayout Value);
  TsMargin* CaptionMargin() const { return FCaptionMargin; }
  const String& CaptionSkin() const { return FCaptionSkin; }
  void SetCaptionSkin(const String& Value);
  TacIntProperty CaptionWidth() const { return FCaptionWidth; }
  void SetCaptionWidth(TacIntProperty Value);
  forms::TCustomImageList* Images() const { return FImages; }
  void SetImages(forms::TCustomImageList* Value);
  TacChangeState AutoChildrenStates() const { return FAutoChildrenStates; }
  void SetAutoChildrenStates(TacChangeState Value) { FAutoChildrenStates = Value; }
  int CaptionYOffset() const { return FCaptionYOffset; }
  void SetCaptionYOffset(int Value) { SetInteger(0, Value); }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { SetInteger(1, Value); }
  bool CheckBoxVisible() const { return FCheckBoxVisible; }
  void SetCheckBoxVisible(bool Value) { SetBoolean(0, Value); }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { SetBoolean(1, Value); }

  // Children enabled as the caption's check box says (csNone: left alone).
  void UpdateAccessibilities();
  // Places caption, check box, image and text (recomputed before every painting).
  void CalcCaptionLayout();
  // Rebuilds the cache under a skin; false while the parent's background is not ready.
  bool PrepareCache();
  // Paints the group box into DC: from the cache under a skin, else the standard look.
  void PaintToDC(win::HDC DC);
  virtual void ContentChanged() {}
  virtual void SetInteger(int Index, int Value);
  virtual void SetBoolean(int Index, bool Value);
  virtual void DoCheckBoxChanged();

  forms::TNotifyEvent OnCheckBoxChanged;

  // Results of CalcCaptionLayout.
  TRect TopRect{}, TextRect{}, GlyphRect{}, CheckBoxRect{}, CaptionRect{};
  int CaptionHeight = 0;
  int TextIndex = -1;
  bool CheckHot = false, CheckPressed = false;

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  // A skin's caption width is scaled with the box while a manager rescales it.
  void ChangeScale(int M, int D) override;
  bool Destroying() const { return ComponentState() & rtl::csDestroying; }
  bool Loading() const { return ComponentState() & rtl::csLoading; }
  bool Designing() const { return ComponentState() & rtl::csDesigning; }

 private:
  int TextHeight();
  bool HasImage();
  forms::TSize CheckSize();
  int Spacing();
  void DrawCaption(const TRect& R, const TCacheInfo& Background, int State);
  int PaintCaptionSection(const TCacheInfo& Background);
  void PaintStandard(win::HDC DC);
  void PaintSkinned(win::HDC DC);
  // A visible child with no alignment over some of the box.
  bool FreeChildOverBox();
  bool CaptionInput(forms::TMessage& Message);
  void AnimateCheck(int State, bool Animate);
  // One step of the caption check box's fade on the skin data's animation timer.
  static bool CheckAnimStep(rtl::TObject* Data, int Iteration);
  bool HandleOwnCommand(forms::TMessage& Message);
  void CommonPath(forms::TMessage& Message);

  bool FChecked = false;
  bool FCheckBoxVisible = false;
  int FImageIndex = -1;
  int FCaptionYOffset = 0;
  TsMargin* FCaptionMargin;
  TsCommonData* FCommonData;
  String FCaptionSkin;
  TacIntProperty FCaptionWidth = 0;
  TsGroupCaptionLayout FCaptionLayout = TsGroupCaptionLayout::clTopLeft;
  forms::TCustomImageList* FImages = nullptr;
  forms::TChangeLink* FImageChangeLink;
  TacChangeState FAutoChildrenStates = TacChangeState::csNone;
};

class TsRadioGroup;

// One item of a radio group: its selection is asked of the group first.
class TsGroupButton : public TsRadioButton {
 public:
  explicit TsGroupButton(TsRadioGroup* RadioGroup);
  ~TsGroupButton() override;
  bool CanModify() override;
  void WndProc(forms::TMessage& Message) override;

 protected:
  void KeyDown(win::WORD& Key, forms::TShiftState Shift) override;
  void KeyPress(rtl::Char& Key) override;

 private:
  int Position() const;
  TsRadioGroup* FGroup;
  bool FInClick = false;
  bool FInModifying = false;
};

using TacIndexChangingEvent = std::function<void(rtl::TObject* Sender, int NewIndex, bool& AllowChange)>;

class TsRadioGroup : public TsGroupBox {
 public:
  explicit TsRadioGroup(rtl::TComponent* AOwner);
  ~TsRadioGroup() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;

  rtl::TStrings* Items() const { return FItems; }
  void SetItems(rtl::TStrings* Value) { FItems->Assign(Value); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value) { SetInteger(11, Value); }
  // 1..16.
  int Columns() const { return FColumns; }
  void SetColumns(int Value) { SetInteger(10, Value); }
  int ContentVOffset() const { return FContentVOffset; }
  void SetContentVOffset(int Value) { SetInteger(12, Value); }
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value) { FShowFocus = Value; }
  bool DisableItemsIfUnchecked() const { return FDisableItemsIfUnchecked; }
  void SetDisableItemsIfUnchecked(bool Value);
  TacAnimatEvents AnimatEvents() const { return FAnimatEvents; }
  void SetAnimatEvents(TacAnimatEvents Value) { FAnimatEvents = Value; }
  // The button of an item (nil out of range).
  TsGroupButton* GetButtons(int Index) const;
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  // Whether the selection may move to NewIndex (OnChanging decides).
  virtual bool CanChange(int NewIndex);
  void ArrangeButtons();

  void ContentChanged() override;
  void SetInteger(int Index, int Value) override;
  void DoCheckBoxChanged() override;

  forms::TNotifyEvent OnChange;
  TacIndexChangingEvent OnChanging;

 private:
  friend class TsGroupButton;
  void UpdateButtons();
  void SetButtonCount(int Value);
  void ItemsChange();
  void ButtonClick(rtl::TObject* Sender);

  bool FReading = false, FUpdating = false, fArranging = false, FShowFocus = true, FDisableItemsIfUnchecked = false;
  int FColumns = 1, FItemIndex = -1, FContentVOffset = 0;
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  rtl::TStringList* FItems;
  std::vector<TsGroupButton*> FButtons;
};

}  // namespace skin
