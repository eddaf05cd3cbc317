#pragma once
// The class library's edit controls: TEdit, TMaskEdit, TMemo and TRichEdit over the platform's "Edit" and
// "RichEdit20W" windows. OnChange comes from EN_CHANGE, which the window sends for typing and for a text set from
// code alike. Memo and rich-edit lines are the window's lines (wrapped lines count), joined with CR LF.
#include "platform/forms/controls.h"
#include "platform/forms/mask.h"
#include "platform/forms/stdctl.h"
#include "platform/forms/stdpaint.h"

namespace forms {

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);

  bool AutoSelect() const { return auto_select_; }
  void SetAutoSelect(bool Value) { auto_select_ = Value; }
  TBorderStyle BorderStyle() const { return BorderStyleOfControl(); }
  void SetBorderStyle(TBorderStyle Value);
  TEditCharCase CharCase() const { return char_case_; }
  void SetCharCase(TEditCharCase Value);
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool Value);
  int MaxLength() const { return max_length_; }
  virtual void SetMaxLength(int Value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool Value);
  Char PasswordChar() const { return password_char_; }
  void SetPasswordChar(Char Value);
  bool NumbersOnly() const { return numbers_only_; }
  void SetNumbersOnly(bool Value);
  bool Modified();
  void SetModified(bool Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  // Grey text shown while the edit is empty and unfocused.
  const String& TextHint() const { return text_hint_; }
  void SetTextHint(const String& Value);

  int SelStart();
  void SetSelStart(int Value);
  int SelLength();
  void SetSelLength(int Value);
  String SelText();
  void SetSelText(const String& Value);
  void SelectAll();
  void Clear();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  void ClearUndo();
  bool CanUndo();

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  virtual void Change();
  // The window class this edit wraps.
  virtual const Char* EditClassName() const { return u"EDIT"; }

 private:
  bool auto_select_ = true;
  TEditCharCase char_case_ = TEditCharCase::ecNormal;
  bool hide_selection_ = true;
  int max_length_ = 0;
  bool read_only_ = false;
  Char password_char_ = 0;
  bool numbers_only_ = false;
  bool mouse_down_focus_ = false;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  String text_hint_;
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
};

// ---- masked edit -------------------------------------------------------------------------------------------------
class TCustomMaskEdit : public TCustomEdit {
 public:
  explicit TCustomMaskEdit(TComponent* AOwner);

  const String& EditMask() const { return edit_mask_; }
  void SetEditMask(const String& Value);
  bool IsMasked() const { return mask_.IsMasked(); }
  // The text as shown: literals in place, the blank character where nothing was typed.
  String EditText();
  void SetEditText(const String& Value);
  // With a mask: the text without literals when the mask's second field is 0, unfilled places at the end dropped.
  String Text() override;
  // Raises EDBEditError (caret on the first unfilled required place) when the edit was changed and is incomplete.
  virtual void ValidateEdit();

 protected:
  void WndProc(TMessage& Message) override;
  void DestroyWnd() override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void DoEnter() override;

 private:
  // Applies one mask operation to the window's text and selection; beeps when it is refused.
  template <class Op>
  void Edit(Op op);
  void SetWindowTextRaw(const String& s);

  String edit_mask_;
  forms::EditMask mask_;
  String entry_text_;  // the edit text when the focus came, for Esc
  bool raw_ = false;   // WM_SETTEXT carries edit text, not a value to format
};

class TMaskEdit : public TCustomMaskEdit {
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
};

// ---- memo and rich edit --------------------------------------------------------------------------------------------
class TCustomMemo;

// The lines of a memo: read and changed through the window's EM_ messages.
class TMemoStrings : public rtl::TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* Memo) : memo_(Memo) {}
  int Add(const String& S) override;
  int Count() const override;
  void Clear() override;
  void Delete(int Index) override { DeleteRange(Index, 1); }
  // The lines go in one replacement of the memo's text.
  void DeleteRange(int Index, int Number) override;
  void Insert(int Index, const String& S) override;
  String Text() const override;
  void SetText(const String& Value) override;

 protected:
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  // While the lines are updated the memo holds its redrawing (its scroll bars too), and repaints once after.
  void SetUpdateState(bool Updating) override;

 private:
  win::LRESULT Send(win::UINT Msg, win::WPARAM W = 0, win::LPARAM L = 0) const;
  // Puts Text at the character position At, as one change to the eye.
  void InsertAt(win::LRESULT At, const String& Text);
  TCustomMemo* memo_;
  bool redrawHeld_ = false;
};

class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  rtl::TStrings* Lines() const { return lines_; }
  void SetLines(rtl::TStrings* Value) { lines_->Assign(Value); }
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle Value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool Value);
  bool WantReturns() const { return want_returns_; }
  void SetWantReturns(bool Value) { want_returns_ = Value; }
  bool WantTabs() const { return want_tabs_; }
  void SetWantTabs(bool Value) { want_tabs_ = Value; }
  // The caret as line and column.
  TPoint CaretPos();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void KeyPress(Char& Key) override;

 private:
  TMemoStrings* lines_;
  TScrollStyle scroll_bars_ = TScrollStyle::ssNone;
  bool word_wrap_ = true;
  bool want_returns_ = true;
  bool want_tabs_ = false;
};

class TMemo : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
};

// Text attributes of the rich edit, kept for the whole text (the console shows plain text).
class TTextAttributes : public TPersistent {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor Value) {
    color_ = Value;
    if (OnChange) OnChange(this);
  }
  TNotifyEvent OnChange;

 private:
  TColor color_ = clWindowText;
};

class TCustomRichEdit : public TCustomMemo {
 public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;
  TTextAttributes* DefAttributes() const { return def_attributes_; }
  void SetMaxLength(int Value) override;

 protected:
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  const Char* EditClassName() const override { return u"RichEdit20W"; }

 private:
  TTextAttributes* def_attributes_;
};

class TRichEdit : public TCustomRichEdit {
 public:
  using TCustomRichEdit::TCustomRichEdit;
};

}  // namespace forms
