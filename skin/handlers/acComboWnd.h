#pragma once
// Combo-box handlers. TacComboBoxWnd skins a platform combo box: the frame and the edit or selection field come
// from its cache, the drop-down button from the skin's combo-button element (with hover glow), and the selected
// item of a class-library combo box is painted by the handler. The first time the combo box asks for its list's
// colours it puts a TacComboListWnd in front of the list window: a one-pixel frame in the skin's border colour,
// skinned scroll bars and the skin's background. TacWWComboBoxWnd serves combo-like edits that drop down a list
// box of their own: that list box gets a scroll-window handler and keeps the control's colours.
#include "platform/forms/lists.h"
#include "skin/handlers/acEditWnd.h"

namespace skin {

class TacComboListWnd;

// Combo-box styles in the low two bits of the window style.
constexpr win::DWORD acCbsSimple = 1, acCbsDropDown = 2, acCbsDropDownList = 3;

class TacComboBoxWnd : public TacEditWnd {
 public:
  void BeforeDestruction() override;
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  // The button in window coordinates.
  virtual void ButtonRect(TRect& R);
  void PaintButton(win::HDC DC);
  // Shows or hides the hover glow and repaints the button.
  void UpdateButtonGlow();
  // One item, or the selection field with ODS_COMBOBOXEDIT, of a class-library combo box.
  void PaintItem(int Index, const TRect& R, win::HDC DC, win::UINT State);
  void PaintDrawItem(forms::TMessage& Message);
  // The selection field's text into the cache.
  void PaintText();
  void PrepareSimpleCache();
  void RepaintNow();
  int GlyphHeight();

  win::HWND FListHandle = nullptr;
  bool LBoxOpening = false;
  TacComboListWnd* ListSW = nullptr;

 protected:
  int ComboStyle() const;
  void DetachList();
  void WndPrint(forms::TMessage& Message);
  void CtlColorListBox(forms::TMessage& Message);
  void FocusChange(forms::TMessage& Message);
};

class TacComboListWnd : public TacEditWnd {
 public:
  void CreateEx(win::HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager, const String& SkinSection,
                bool Repaint, bool Simply);
  void BeforeDestruction() override;
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  void SetSkinParams() override;
  bool IsComboListHandler() const override { return true; }
  void PrepareListCache();

  bool Shown = false;
  bool SimplyBox = false;

 protected:
  bool IsDropDownListHandler() override { return !SimplyBox; }
  void PaintBelowSimpleList();
};

class TacWWComboBoxWnd : public TacComboBoxWnd {
 public:
  void BeforeDestruction() override;
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  void ButtonRect(TRect& R) override;

  bool FShowButton = false;
  forms::TCustomListBox* ListBox = nullptr;
  TacEditWnd* ListBoxSW = nullptr;
  TsScrollWndData* ListBoxSkinData = nullptr;

 private:
  void FindListBox();
};

}  // namespace skin
