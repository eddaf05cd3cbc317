#include "platform/forms/edits.h"

#include "platform/forms/editbuf.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/dialog.h"

namespace forms {

namespace {
win::LRESULT SendTo(TWinControl* c, win::UINT msg, win::WPARAM w = 0, win::LPARAM l = 0) {
  return win::SendMessageW(c->Handle(), msg, w, l);
}
}  // namespace

// ---- TCustomEdit ---------------------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle(TControlStyle{TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                                TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csFixedHeight});
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyleOfControl(TBorderStyle::bsSingle);
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, EditClassName());
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (BorderStyle() == TBorderStyle::bsSingle) Params.ExStyle |= win::WS_EX_CLIENTEDGE;
  if (read_only_) Params.Style |= ES_READONLY;
  if (!hide_selection_) Params.Style |= ES_NOHIDESEL;
  if (numbers_only_) Params.Style |= ES_NUMBER;
  if (char_case_ == TEditCharCase::ecUpperCase) Params.Style |= ES_UPPERCASE;
  if (char_case_ == TEditCharCase::ecLowerCase) Params.Style |= ES_LOWERCASE;
  if (alignment_ == TAlignment::taRightJustify) Params.Style |= ES_RIGHT;
  if (alignment_ == TAlignment::taCenter) Params.Style |= ES_CENTER;
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  win::SendMessageW(Handle(), EM_LIMITTEXT, static_cast<win::WPARAM>(max_length_), 0);
  if (password_char_) win::SendMessageW(Handle(), EM_SETPASSWORDCHAR, password_char_, 0);
  if (!text_hint_.empty())
    win::SendMessageW(Handle(), EM_SETCUEBANNER, 0, reinterpret_cast<win::LPARAM>(text_hint_.c_str()));
}

void TCustomEdit::SetAlignment(TAlignment Value) { SetAndRecreate(alignment_, Value); }

void TCustomEdit::SetTextHint(const String& Value) {
  text_hint_ = Value;
  if (HandleAllocated())
    win::SendMessageW(Handle(), EM_SETCUEBANNER, 0, reinterpret_cast<win::LPARAM>(text_hint_.c_str()));
}

void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (win::HIWORD(m.WParam) == EN_CHANGE) Change();
      return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC: m.Result = stdpaint::ControlColors(this, m.WParam); return;
    case win::WM_LBUTTONDOWN:
      // A click that brings the focus places the caret instead of selecting everything.
      mouse_down_focus_ = !Focused();
      TWinControl::Dispatch(m);
      mouse_down_focus_ = false;
      return;
    case CM_ENTER:
      if (auto_select_ && !mouse_down_focus_ && HandleAllocated()) SelectAll();
      TWinControl::Dispatch(m);
      return;
    case CM_COLORCHANGED:
      Brush()->SetColor(Color());
      TWinControl::Dispatch(m);
      return;
  }
  TWinControl::Dispatch(m);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (Value == BorderStyle()) return;
  SetBorderStyleOfControl(Value);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) { SetAndRecreate(char_case_, Value); }

void TCustomEdit::SetHideSelection(bool Value) { SetAndRecreate(hide_selection_, Value); }

void TCustomEdit::SetNumbersOnly(bool Value) { SetAndRecreate(numbers_only_, Value); }

void TCustomEdit::SetMaxLength(int Value) {
  max_length_ = std::max(Value, 0);
  if (HandleAllocated()) win::SendMessageW(Handle(), EM_LIMITTEXT, static_cast<win::WPARAM>(max_length_), 0);
}

void TCustomEdit::SetReadOnly(bool Value) {
  read_only_ = Value;
  if (HandleAllocated()) win::SendMessageW(Handle(), EM_SETREADONLY, Value, 0);
}

void TCustomEdit::SetPasswordChar(Char Value) {
  if (password_char_ == Value) return;
  password_char_ = Value;
  if (HandleAllocated()) win::SendMessageW(Handle(), EM_SETPASSWORDCHAR, Value, 0);
}

bool TCustomEdit::Modified() { return HandleAllocated() && SendTo(this, EM_GETMODIFY) != 0; }
void TCustomEdit::SetModified(bool Value) { SendTo(this, EM_SETMODIFY, Value); }

int TCustomEdit::SelStart() {
  win::DWORD start = 0;
  SendTo(this, EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), 0);
  return static_cast<int>(start);
}

int TCustomEdit::SelLength() {
  win::DWORD start = 0, end = 0;
  SendTo(this, EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelStart(int Value) { SendTo(this, EM_SETSEL, static_cast<win::WPARAM>(Value), Value); }

void TCustomEdit::SetSelLength(int Value) {
  const int start = SelStart();
  SendTo(this, EM_SETSEL, static_cast<win::WPARAM>(start), start + Value);
}

String TCustomEdit::SelText() {
  const int start = SelStart(), len = SelLength();
  return TWinControl::Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
}

void TCustomEdit::SetSelText(const String& Value) {
  SendTo(this, EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(Value.c_str()));
}

void TCustomEdit::SelectAll() { SendTo(this, EM_SETSEL, 0, -1); }
void TCustomEdit::Clear() { SetText(String()); }
void TCustomEdit::ClearSelection() { SendTo(this, WM_CLEAR); }
void TCustomEdit::CopyToClipboard() { SendTo(this, WM_COPY); }
void TCustomEdit::CutToClipboard() { SendTo(this, WM_CUT); }
void TCustomEdit::PasteFromClipboard() { SendTo(this, WM_PASTE); }
void TCustomEdit::Undo() { SendTo(this, WM_UNDO); }
void TCustomEdit::ClearUndo() { SendTo(this, EM_EMPTYUNDOBUFFER); }
bool TCustomEdit::CanUndo() { return HandleAllocated() && SendTo(this, EM_CANUNDO) != 0; }

// ---- TCustomMaskEdit -----------------------------------------------------------------------------------------------

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const String& Value) {
  if (Value == edit_mask_) return;
  const String value = Text();
  edit_mask_ = Value;
  mask_ = forms::EditMask(Value);
  SetMaxLength(mask_.IsMasked() ? mask_.Size() : 0);
  // The value typed so far is kept and shown in the new mask.
  SetWindowTextRaw(mask_.IsMasked() ? mask_.EditFromText(value) : value);
}

String TCustomMaskEdit::EditText() { return TWinControl::Text(); }

void TCustomMaskEdit::SetEditText(const String& Value) {
  const String s = mask_.Normalize(Value);
  if (s == EditText()) return;
  SetWindowTextRaw(s);
}

String TCustomMaskEdit::Text() {
  const String edit = EditText();
  return mask_.IsMasked() ? mask_.TextFromEdit(edit) : edit;
}

void TCustomMaskEdit::DestroyWnd() {
  // A recreated window shows the edit text again, literals and blanks included.
  const String edit = EditText();
  TCustomEdit::DestroyWnd();
  text_ = edit;
}

void TCustomMaskEdit::SetWindowTextRaw(const String& s) {
  raw_ = true;
  {
    rtl::ScopeExit cooked([this] { raw_ = false; });
    Perform(win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(s.c_str()));
  }
  Perform(CM_TEXTCHANGED);
}

void TCustomMaskEdit::WndProc(TMessage& m) {
  if (mask_.IsMasked()) {
    switch (m.Msg) {
      case win::WM_SETTEXT:
        // A value from code: the literals and blanks of the mask are put around it.
        if (!raw_) {
          const String shown = mask_.EditFromText(m.LParam ? reinterpret_cast<const Char*>(m.LParam) : u"");
          TMessage inner{m.Msg, m.WParam, reinterpret_cast<win::LPARAM>(shown.c_str()), 0};
          TCustomEdit::WndProc(inner);
          m.Result = inner.Result;
          return;
        }
        break;
      case WM_CUT:
        if (ReadOnly()) return;
        CopyToClipboard();
        Edit([&](MaskEditState& s) { return mask_.Delete(s); });
        return;
      case WM_CLEAR:
        if (!ReadOnly()) Edit([&](MaskEditState& s) { return mask_.Delete(s); });
        return;
      case WM_PASTE:
        if (ReadOnly()) return;
        if (auto t = GetClipboardText(Handle())) Edit([&](MaskEditState& s) { return mask_.Paste(s, *t); });
        return;
      case CM_WANTSPECIALKEY:
        // Esc belongs to the edit while there is typing to abandon.
        if (m.WParam == win::VK_ESCAPE && Modified()) {
          m.Result = 1;
          return;
        }
        break;
      case CM_EXIT:
        // An incomplete value keeps the focus; the error goes to the application's handler.
        try {
          ValidateEdit();
        } catch (...) {
          SetFocus();
          throw;
        }
        break;
    }
  }
  TCustomEdit::WndProc(m);
}

template <class Op>
void TCustomMaskEdit::Edit(Op op) {
  win::DWORD start = 0, end = 0;
  win::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
  MaskEditState s{mask_.Normalize(EditText()), static_cast<int>(start), static_cast<int>(end - start)};
  if (!op(s)) {
    win::MessageBeep(0);
    return;
  }
  if (s.text != EditText()) {
    SetWindowTextRaw(s.text);
    win::SendMessageW(Handle(), EM_SETMODIFY, win::TRUE, 0);
  }
  win::SendMessageW(Handle(), EM_SETSEL, static_cast<win::WPARAM>(s.selStart), s.selStart + s.selLength);
}

void TCustomMaskEdit::KeyDown(win::WORD& Key, TShiftState Shift) {
  TCustomEdit::KeyDown(Key, Shift);
  if (!mask_.IsMasked() || Key == 0) return;
  if (Key == win::VK_ESCAPE && Modified()) {
    // Esc abandons what was typed since the edit got the focus.
    SetWindowTextRaw(entry_text_);
    SelectAll();
    Key = 0;
  } else if (Key == win::VK_DELETE && !ReadOnly()) {
    if (Shift.Contains(TShiftStateFlag::ssShift))
      CutToClipboard();
    else
      Edit([&](MaskEditState& s) { return mask_.Delete(s); });
    Key = 0;
  } else if (Key == win::VK_INSERT && Shift.Contains(TShiftStateFlag::ssShift)) {
    PasteFromClipboard();
    Key = 0;
  }
}

void TCustomMaskEdit::KeyPress(Char& Key) {
  TCustomEdit::KeyPress(Key);
  if (!mask_.IsMasked() || Key == 0) return;
  switch (Key) {
    case 0x03: return;  // copy: the window does it
    case 0x16: PasteFromClipboard(); break;
    case 0x18: CutToClipboard(); break;
    case 0x1A: break;  // the mask keeps no undo of its own
    case 0x1B: break;
    case 0x08:
      if (!ReadOnly()) Edit([&](MaskEditState& s) { return mask_.Backspace(s); });
      break;
    default:
      if (Key >= 0x20 && !ReadOnly()) {
        const Char k = Key;
        Edit([&](MaskEditState& s) { return mask_.TypeChar(s, k); });
      }
      break;
  }
  Key = 0;
}

void TCustomMaskEdit::DoEnter() {
  entry_text_ = EditText();
  TCustomEdit::DoEnter();
}

void TCustomMaskEdit::ValidateEdit() {
  if (!mask_.IsMasked() || !Modified()) return;
  const String edit = EditText();
  if (auto bad = mask_.FirstInvalid(edit)) {
    if (HandleAllocated()) win::SendMessageW(Handle(), EM_SETSEL, static_cast<win::WPARAM>(*bad), *bad);
    mask_.Validate(edit);
  }
}

// ---- TMemoStrings --------------------------------------------------------------------------------------------------

win::LRESULT TMemoStrings::Send(win::UINT Msg, win::WPARAM W, win::LPARAM L) const {
  return win::SendMessageW(memo_->Handle(), Msg, W, L);
}

int TMemoStrings::Count() const {
  // An empty last line (after a final break) is not a line of the list.
  int n = static_cast<int>(Send(EM_GETLINECOUNT));
  if (n > 0 && Send(EM_LINELENGTH, static_cast<win::WPARAM>(Send(EM_LINEINDEX, static_cast<win::WPARAM>(n - 1)))) == 0)
    --n;
  return n;
}

String TMemoStrings::Get(int Index) const {
  const win::LRESULT start = Send(EM_LINEINDEX, static_cast<win::WPARAM>(Index));
  if (Index < 0 || start < 0) Error(rtl::kListIndexError, Index);
  const auto len = static_cast<std::size_t>(Send(EM_LINELENGTH, static_cast<win::WPARAM>(start)));
  String s(std::max<std::size_t>(len, 1), u'\0');
  s[0] = static_cast<Char>(std::min<std::size_t>(len, 0xFFFF));
  s.resize(static_cast<std::size_t>(
      Send(EM_GETLINE, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(s.data()))));
  return s;
}

void TMemoStrings::Put(int Index, const String& S) {
  const win::LRESULT start = Send(EM_LINEINDEX, static_cast<win::WPARAM>(Index));
  if (Index < 0 || start < 0) Error(rtl::kListIndexError, Index);
  const win::LRESULT len = Send(EM_LINELENGTH, static_cast<win::WPARAM>(start));
  Send(EM_SETSEL, static_cast<win::WPARAM>(start), start + len);
  Send(EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(S.c_str()));
}

void TMemoStrings::SetUpdateState(bool Updating) {
  if (!memo_->HandleAllocated()) return;
  const win::HWND h = memo_->Handle();
  if (Updating) {
    // A memo not shown has nothing to hold (and redrawing on again would show it).
    redrawHeld_ = (win::GetWindowLongPtrW(h, win::GWL_STYLE) & win::WS_VISIBLE) != 0;
    if (redrawHeld_) Send(win::WM_SETREDRAW, win::FALSE);
  } else if (std::exchange(redrawHeld_, false)) {
    Send(win::WM_SETREDRAW, win::TRUE);
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME);
  }
}

void TMemoStrings::InsertAt(win::LRESULT At, const String& Text) {
  // Moving the selection to the place and replacing it are one change to the eye.
  BeginUpdate();
  const rtl::ScopeExit updated([this] { EndUpdate(); });
  Send(EM_SETSEL, static_cast<win::WPARAM>(At), At);
  Send(EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(Text.c_str()));
}

void TMemoStrings::Insert(int Index, const String& S) {
  if (Index < 0) return;
  const win::LRESULT start = Send(EM_LINEINDEX, static_cast<win::WPARAM>(Index));
  if (start >= 0) return InsertAt(start, S + u"\r\n");
  // After the last line: a break first.
  const win::LRESULT last = Send(EM_LINEINDEX, static_cast<win::WPARAM>(Index - 1));
  if (last >= 0) InsertAt(last + Send(EM_LINELENGTH, static_cast<win::WPARAM>(last)), u"\r\n" + S);
}

int TMemoStrings::Add(const String& S) {
  // Insert at Count(), the last line asked for once: an empty last line (after a final break) takes the line and
  // a break, a line with text gets a break and the line after it.
  const auto lines = static_cast<int>(Send(EM_GETLINECOUNT));
  const win::LRESULT last = Send(EM_LINEINDEX, static_cast<win::WPARAM>(lines - 1));
  const win::LRESULT len = Send(EM_LINELENGTH, static_cast<win::WPARAM>(last));
  if (len == 0) {
    InsertAt(last, S + u"\r\n");
    return lines - 1;
  }
  InsertAt(last + len, u"\r\n" + S);
  return lines;
}

void TMemoStrings::DeleteRange(int Index, int Number) {
  if (Number <= 0 || Index < 0) return;
  // The first line starts the text (a log drops from there): only a later line's start is asked for.
  const win::LRESULT start = Index == 0 ? 0 : Send(EM_LINEINDEX, static_cast<win::WPARAM>(Index));
  if (start < 0) return;
  // To the start of the line after the range; a range that reaches the last line ends with its text.
  win::LRESULT end = Send(EM_LINEINDEX, static_cast<win::WPARAM>(Index + Number));
  if (end < 0) {
    const win::LRESULT last = Send(EM_LINEINDEX, static_cast<win::WPARAM>(Send(EM_GETLINECOUNT) - 1));
    end = last + Send(EM_LINELENGTH, static_cast<win::WPARAM>(last));
  }
  // Removing lines must not move the view: the caret (and so the view) goes back where it was, shifted by what
  // was removed before it; a caret at the end stays at the end, so logs keep showing their newest lines. The
  // selection's moves on the way are not shown.
  BeginUpdate();
  const rtl::ScopeExit updated([this] { EndUpdate(); });
  win::DWORD selStart = 0, selEnd = 0;
  Send(EM_GETSEL, reinterpret_cast<win::WPARAM>(&selStart), reinterpret_cast<win::LPARAM>(&selEnd));
  const auto total = static_cast<win::DWORD>(Send(win::WM_GETTEXTLENGTH));
  const win::LONG removed = static_cast<win::LONG>(end - start);
  auto shift = [&](win::DWORD p) -> win::LONG {
    const auto pos = static_cast<win::LONG>(p);
    if (pos <= start) return pos;
    return pos >= end ? pos - removed : static_cast<win::LONG>(start);
  };
  const bool atEnd = selEnd == total && selStart == total;
  const win::LONG firstVisible = atEnd ? 0 : static_cast<win::LONG>(Send(EM_GETFIRSTVISIBLELINE));
  Send(EM_SETSEL, static_cast<win::WPARAM>(start), end);
  Send(EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(u""));
  if (atEnd) {
    const win::LRESULT len = static_cast<win::LRESULT>(total) - removed;
    Send(EM_SETSEL, static_cast<win::WPARAM>(len), len);
    Send(EM_SCROLLCARET);
  } else {
    Send(EM_SETSEL, static_cast<win::WPARAM>(shift(selStart)), shift(selEnd));
    const win::LONG now = static_cast<win::LONG>(Send(EM_GETFIRSTVISIBLELINE));
    // The lines removed above the first one shown.
    const win::LONG above = std::clamp<win::LONG>(firstVisible - Index, 0, Number);
    Send(EM_LINESCROLL, 0, std::max<win::LONG>(0, firstVisible - above) - now);
  }
}

void TMemoStrings::Clear() { memo_->SetText(String()); }

String TMemoStrings::Text() const { return memo_->Text(); }

void TMemoStrings::SetText(const String& Value) { memo_->SetText(Value); }

// ---- TCustomMemo ---------------------------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(new TMemoStrings(this)) {
  SetControlStyle(ControlStyle() - TControlStyle{TControlStyleFlag::csFixedHeight});
  SetBounds(0, 0, 185, 89);
  SetAutoSelect(false);
}

TCustomMemo::~TCustomMemo() { delete lines_; }

void TCustomMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  Params.Style = (Params.Style & ~(ES_AUTOHSCROLL | ES_AUTOVSCROLL)) | ES_MULTILINE | ES_AUTOVSCROLL;
  if (scroll_bars_ == TScrollStyle::ssVertical || scroll_bars_ == TScrollStyle::ssBoth) Params.Style |= win::WS_VSCROLL;
  if (scroll_bars_ == TScrollStyle::ssHorizontal || scroll_bars_ == TScrollStyle::ssBoth)
    Params.Style |= win::WS_HSCROLL;
  if (!word_wrap_) Params.Style |= ES_AUTOHSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) { SetAndRecreate(scroll_bars_, Value); }

void TCustomMemo::SetWordWrap(bool Value) { SetAndRecreate(word_wrap_, Value); }

TPoint TCustomMemo::CaretPos() {
  win::DWORD start = 0, end = 0;
  win::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
  const auto line = static_cast<int>(win::SendMessageW(Handle(), EM_LINEFROMCHAR, end, 0));
  const auto first = static_cast<int>(win::SendMessageW(Handle(), EM_LINEINDEX, static_cast<win::WPARAM>(line), 0));
  return {static_cast<int>(end) - first, line};
}

void TCustomMemo::Dispatch(TMessage& m) {
  if (m.Msg == win::WM_GETDLGCODE) {
    TCustomEdit::Dispatch(m);
    m.Result = want_tabs_ ? m.Result | win::DLGC_WANTTAB : m.Result & ~win::DLGC_WANTTAB;
    if (!want_returns_) m.Result &= ~win::DLGC_WANTALLKEYS;
    return;
  }
  TCustomEdit::Dispatch(m);
}

void TCustomMemo::KeyPress(Char& Key) {
  TCustomEdit::KeyPress(Key);
  if ((Key == u'\r' && !want_returns_) || (Key == u'\t' && !want_tabs_)) Key = 0;
}

// ---- TCustomRichEdit -----------------------------------------------------------------------------------------------

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner), def_attributes_(new TTextAttributes) {
  def_attributes_->OnChange = [this](TObject*) { Invalidate(); };
}

TCustomRichEdit::~TCustomRichEdit() { delete def_attributes_; }

void TCustomRichEdit::SetMaxLength(int Value) {
  TCustomEdit::SetMaxLength(Value);
  // The rich edit's limit is set by its own message; 0 is its largest limit.
  if (HandleAllocated()) win::SendMessageW(Handle(), EM_EXLIMITTEXT, 0, Value > 0 ? Value : 0x7FFFFFF0);
}

void TCustomRichEdit::CreateWnd() {
  TCustomMemo::CreateWnd();
  win::SendMessageW(Handle(), EM_EXLIMITTEXT, 0, MaxLength() > 0 ? MaxLength() : 0x7FFFFFF0);
}

void TCustomRichEdit::Dispatch(TMessage& m) {
  if (m.Msg == CN_CTLCOLOREDIT || m.Msg == CN_CTLCOLORSTATIC) {
    TCustomMemo::Dispatch(m);
    win::SetTextColor(reinterpret_cast<win::HDC>(m.WParam), ColorToRGB(def_attributes_->Color()));
    return;
  }
  TCustomMemo::Dispatch(m);
}

}  // namespace forms
