#include "platform/forms/dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/forms/buttons.h"
#include "platform/forms/menus.h"
#include "platform/rtl/strings.h"

namespace forms {

namespace {

TMessageDlgHook& Hook() {
  static TMessageDlgHook hook;
  return hook;
}

constexpr const char16_t* kButtonCaptions[] = {u"&Yes",    u"&No",  u"OK",         u"Cancel",      u"&Abort", u"&Retry",
                                               u"&Ignore", u"&All", u"N&o to All", u"Yes to &All", u"&Help"};
constexpr const char16_t* kButtonNames[] = {u"Yes",    u"No",  u"OK",      u"Cancel",   u"Abort", u"Retry",
                                            u"Ignore", u"All", u"NoToAll", u"YesToAll", u"Help"};
constexpr TModalResult kButtonResults[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                           mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

// The form of a message dialog; the skin library tells it from other forms by its class name.
class TMessageForm : public TForm {
 public:
  using TForm::TForm;
  // The width at which the form's frame shows its caption whole.
  int CaptionWidth() {
    TCreateParams p;
    CreateParams(p);
    return win::MessageBoxCaptionWidth(Caption(), p.Style, p.ExStyle);
  }
};

// The icon and the message text.
class TMsgText : public TGraphicControl {
 public:
  TMsgText(TComponent* owner, win::HICON icon) : TGraphicControl(owner), icon_(icon) {}
  int text_left = 0;

 protected:
  void Paint() override {
    if (icon_) win::DrawIconEx(Canvas()->Handle(), 0, 0, icon_, 32, 32, 0, nullptr, win::DI_NORMAL);
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
    TRect r{text_left, 0, Width(), Height()};
    String text = Caption();
    Canvas()->TextRect(r, text, TTextFormat{TTextFormats::tfLeft, TTextFormats::tfWordBreak, TTextFormats::tfNoPrefix});
  }

 private:
  win::HICON icon_;
};

}  // namespace

String MsgDlgButtonCaption(TMsgDlgBtn Button) { return kButtonCaptions[static_cast<int>(Button)]; }
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button) { return kButtonResults[static_cast<int>(Button)]; }

String MsgDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case TMsgDlgType::mtWarning: return u"Warning";
    case TMsgDlgType::mtError: return u"Error";
    case TMsgDlgType::mtInformation: return u"Information";
    case TMsgDlgType::mtConfirmation: return u"Confirmation";
    default: return Application ? Application->Title() : String();
  }
}

void SetMessageDlgHook(TMessageDlgHook Hook_) { Hook() = std::move(Hook_); }

TForm* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  auto* form = new TMessageForm(Application);
  form->AfterConstruction();
  form->SetBorderStyle(TFormBorderStyle::bsDialog);
  form->SetPosition(TPosition::poScreenCenter);
  form->SetCaption(MsgDlgCaption(DlgType));
  if (Screen) form->Font()->Assign(Screen->MessageFont());
  win::LPCWSTR icon_id = nullptr;
  switch (DlgType) {
    case TMsgDlgType::mtWarning: icon_id = win::IDI_WARNING; break;
    case TMsgDlgType::mtError: icon_id = win::IDI_ERROR; break;
    case TMsgDlgType::mtInformation: icon_id = win::IDI_INFORMATION; break;
    case TMsgDlgType::mtConfirmation: icon_id = win::IDI_QUESTION; break;
    default: break;
  }
  win::HICON icon = icon_id ? win::LoadIconW(nullptr, icon_id) : nullptr;

  // The layout is in dialog units of the message font (a quarter of its average character width across, an
  // eighth of its height down), so margins and buttons grow with the font.
  TBitmap measure;
  measure.Canvas()->Font()->Assign(form->Font());
  const int unit_x =
      std::max(1, (measure.Canvas()->TextWidth(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52);
  const int unit_y = std::max(1, measure.Canvas()->TextHeight(u"0"));
  auto across = [&](int units) { return (units * unit_x + 2) / 4; };
  auto down = [&](int units) { return (units * unit_y + 4) / 8; };
  const int margin_x = across(8), margin_y = down(8), spacing_x = across(10), spacing_y = down(10);
  const int button_h = down(14), gap = across(4);
  // Measure the text (at most a third of the screen wide) and the buttons.
  TRect text_rect{0, 0, std::max(200, (Screen ? Screen->Width() : 800) / 3), 0};
  String text = Msg;
  measure.Canvas()->TextRect(
      text_rect, text, TTextFormat{TTextFormats::tfCalcRect, TTextFormats::tfWordBreak, TTextFormats::tfNoPrefix});
  int button_w = across(50);
  int count = 0;
  for (int b = 0; b <= static_cast<int>(TMsgDlgBtn::mbHelp); ++b)
    if (Buttons.Contains(static_cast<TMsgDlgBtn>(b))) {
      ++count;
      button_w = std::max(button_w, measure.Canvas()->TextWidth(StripHotkey(kButtonCaptions[b])) + 16);
    }
  int icon_w = icon ? 32 + spacing_x : 0;
  int text_w = text_rect.right - text_rect.left,
      text_h = std::max<int>(text_rect.bottom - text_rect.top, icon ? 32 : 0);
  int buttons_w = count * button_w + std::max(0, count - 1) * gap;
  int client_h = margin_y + text_h + spacing_y + button_h + margin_y;
  form->SetClientSize(std::max(icon_w + text_w, buttons_w) + 2 * margin_x, client_h);
  // Wide enough for the caption too, the text keeping its place at the left.
  if (form->Width() < form->CaptionWidth()) form->SetWidth(form->CaptionWidth());
  const int client_w = form->ClientWidth();

  auto* label = new TMsgText(form, icon);
  label->SetName(u"Message");
  label->SetParent(form);
  label->text_left = icon_w;
  label->SetCaption(Msg);
  label->SetBounds(margin_x, margin_y, icon_w + text_w, text_h);

  TMsgDlgBtn default_btn = Buttons.Contains(TMsgDlgBtn::mbOK)    ? TMsgDlgBtn::mbOK
                           : Buttons.Contains(TMsgDlgBtn::mbYes) ? TMsgDlgBtn::mbYes
                                                                 : TMsgDlgBtn::mbHelp;
  TMsgDlgBtn cancel_btn = Buttons.Contains(TMsgDlgBtn::mbCancel) ? TMsgDlgBtn::mbCancel
                          : Buttons.Contains(TMsgDlgBtn::mbNo)   ? TMsgDlgBtn::mbNo
                                                                 : TMsgDlgBtn::mbOK;
  int x = (client_w - buttons_w) / 2;
  bool first = true;
  for (int b = 0; b <= static_cast<int>(TMsgDlgBtn::mbHelp); ++b) {
    auto kind = static_cast<TMsgDlgBtn>(b);
    if (!Buttons.Contains(kind)) continue;
    if (first && default_btn == TMsgDlgBtn::mbHelp) default_btn = kind;
    first = false;
    auto* button = new TButton(form);
    button->SetName(kButtonNames[b]);
    button->SetCaption(kButtonCaptions[b]);
    button->SetModalResult(kButtonResults[b]);
    button->SetDefault(kind == default_btn);
    button->SetCancel(kind == cancel_btn);
    button->SetParent(form);
    button->SetBounds(x, client_h - margin_y - button_h, button_w, button_h);
    x += button_w + gap;
  }
  return form;
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  TForm* dialog = CreateMessageDialog(Msg, DlgType, Buttons);
  int result = 0;
  rtl::ScopeExit free_dialog([dialog] { dialog->Free(); });
  if (Hook()) result = Hook()(dialog, Msg, DlgType, Buttons);
  if (!result) {
    for (int i = 0; i < dialog->ComponentCount(); ++i)
      if (auto* b = dynamic_cast<TButton*>(dialog->Components(i)); b && b->Default()) {
        dialog->OnShow = [dialog, b](TObject*) { dialog->SetActiveControl(b); };
        break;
      }
    result = dialog->ShowModal();
  }
  return result;
}

void ShowMessage(const String& Msg) { MessageDlg(Msg, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}); }

// ---- File dialogs --------------------------------------------------------------------------------------------------

namespace fs = std::filesystem;

namespace {

Char Fold(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : rtl::AnsiUpperCase(String(1, c))[0]; }

bool MatchOne(const String& name, std::size_t n, const String& mask, std::size_t m) {
  while (m < mask.size()) {
    if (mask[m] == u'*') {
      for (std::size_t k = n; k <= name.size(); ++k)
        if (MatchOne(name, k, mask, m + 1)) return true;
      return false;
    }
    if (n >= name.size() || (mask[m] != u'?' && Fold(mask[m]) != Fold(name[n]))) return false;
    ++n, ++m;
  }
  return n == name.size();
}

fs::path ToPath(const String& s) { return fs::path(rtl::StringToUtf8(s)); }
String FromPath(const fs::path& p) { return rtl::Utf8ToString(p.string()); }

const int kRow = 16;

// A one-line text edit: printable characters append, Backspace deletes the last one.
class TDlgEdit : public TCustomControl {
 public:
  explicit TDlgEdit(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    SetParentColor(false);  // its own window colour, not the dialog's face: a field that reads as enabled
    SetBorderStyleOfControl(TBorderStyle::bsSingle);
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == win::WM_GETDLGCODE) {
      m.Result = win::DLGC_WANTCHARS;
      return;
    }
    TCustomControl::Dispatch(m);
  }

 protected:
  void KeyPress(Char& Key) override {
    TCustomControl::KeyPress(Key);
    if (Key == u'\b') {
      String t = Text();
      if (!t.empty()) SetText(t.substr(0, t.size() - 1));
    } else if (Key >= u' ') {
      SetText(Text() + Key);
    }
    Invalidate();
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    Canvas()->Font()->Assign(Font());
    Canvas()->TextOut(2, 1, Text());
  }
};

// Rows of text with one selected; arrows move the selection.
class TDlgList : public TCustomControl {
 public:
  explicit TDlgList(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    SetParentColor(false);  // its own window colour, not the dialog's face: a field that reads as enabled
    SetBorderStyleOfControl(TBorderStyle::bsSingle);
  }
  std::vector<String> rows;
  int index = -1;
  std::function<void()> OnSelect, OnOpen, OnBack;

  void SetRows(std::vector<String> r) {
    rows = std::move(r);
    index = rows.empty() ? -1 : 0;
    top_ = 0;
    Invalidate();
  }
  void Select(int i) {
    if (rows.empty()) return;
    index = std::clamp(i, 0, static_cast<int>(rows.size()) - 1);
    int visible = std::max(1, ClientHeight() / kRow);
    if (index < top_) top_ = index;
    if (index >= top_ + visible) top_ = index - visible + 1;
    Invalidate();
    if (OnSelect) OnSelect();
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == win::WM_GETDLGCODE) {
      m.Result = win::DLGC_WANTARROWS | win::DLGC_WANTCHARS;
      return;
    }
    TCustomControl::Dispatch(m);
  }

 protected:
  void KeyDown(win::WORD& Key, TShiftState Shift) override {
    TCustomControl::KeyDown(Key, Shift);
    int page = std::max(1, ClientHeight() / kRow - 1);
    switch (Key) {
      case win::VK_UP: Select(index - 1); break;
      case win::VK_DOWN: Select(index + 1); break;
      case win::VK_PRIOR: Select(index - page); break;
      case win::VK_NEXT: Select(index + page); break;
      case win::VK_HOME: Select(0); break;
      case win::VK_END: Select(static_cast<int>(rows.size()) - 1); break;
      case win::VK_BACK:
        if (OnBack) OnBack();
        break;
      default: return;
    }
    Key = 0;
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    if (CanFocus()) SetFocus();
    int row = top_ + Y / kRow;
    if (row >= 0 && row < static_cast<int>(rows.size())) Select(row);
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void DblClick() override {
    TCustomControl::DblClick();
    if (OnOpen && index >= 0) OnOpen();
  }
  void Paint() override {
    Canvas()->Font()->Assign(Font());
    TRect r = ClientRect();
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(r);
    for (int i = top_; i < static_cast<int>(rows.size()) && (i - top_) * kRow < r.bottom; ++i) {
      TRect row{0, (i - top_) * kRow, r.right, (i - top_ + 1) * kRow};
      bool sel = i == index;
      Canvas()->Brush()->SetColor(sel ? (Focused() ? clHighlight : clBtnFace) : Color());
      Canvas()->FillRect(row);
      Canvas()->Font()->SetColor(sel && Focused() ? clHighlightText : clWindowText);
      Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
      Canvas()->TextOut(2, row.top + 1, rows[i]);
    }
  }

 private:
  int top_ = 0;
};

class TDlgLabel : public TGraphicControl {
 public:
  explicit TDlgLabel(TComponent* owner) : TGraphicControl(owner) {}

 protected:
  void Paint() override {
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
    TRect r = ClientRect();
    String text = Caption();
    Canvas()->TextRect(r, text,
                       TTextFormat{TTextFormats::tfLeft, TTextFormats::tfSingleLine, TTextFormats::tfPathEllipsis});
  }
};

}  // namespace

bool MatchesMask(const String& FileName, const String& Masks) {
  std::size_t start = 0;
  while (start <= Masks.size()) {
    std::size_t semi = Masks.find(u';', start);
    String mask = rtl::Trim(Masks.substr(start, semi == String::npos ? String::npos : semi - start));
    // "*.*" matches names without a dot too, as on the platform.
    if (mask == u"*.*" || mask == u"*" || (!mask.empty() && MatchOne(FileName, 0, mask, 0))) return true;
    if (semi == String::npos) break;
    start = semi + 1;
  }
  return false;
}

// Its texts (caption, labels, buttons, prompts) are the workstation's language, as the platform's own file dialogs
// show them there; the program gives only its title and filters.
class FileDialogForm : public TForm {
 public:
  FileDialogForm(TOpenDialog* owner_dialog) : TForm(nullptr), d_(owner_dialog) {
    AfterConstruction();
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetCaption(!d_->Title().empty() ? d_->Title() : d_->IsSave() ? String(u"Сохранить как") : String(u"Открыть"));
    if (Screen) Font()->Assign(Screen->MessageFont());
    SetClientSize(440, 300);
    auto label = [&](const String& text, int x, int y, int w) {
      auto* l = new TDlgLabel(this);
      l->SetParent(this);
      l->SetCaption(text);
      l->SetBounds(x, y, w, 18);
      return l;
    };
    label(u"Папка:", 8, 10, 70);
    folder_ = label(u"", 80, 10, 350);
    list_ = new TDlgList(this);
    list_->SetName(u"FileList");
    list_->SetParent(this);
    list_->SetBounds(8, 34, 424, 180);
    label(u"Имя файла:", 8, 226, 80);
    edit_ = new TDlgEdit(this);
    edit_->SetName(u"FileNameEdit");
    edit_->SetParent(this);
    edit_->SetBounds(92, 222, 250, 22);
    label(u"Тип файлов:", 8, 258, 80);
    types_ = new TDlgList(this);
    types_->SetName(u"FilterList");
    types_->SetParent(this);
    types_->SetBounds(92, 254, 250, 22);
    ok_ = new TButton(this);
    ok_->SetName(u"OK");
    ok_->SetCaption(d_->IsSave() ? u"&Сохранить" : u"&Открыть");
    ok_->SetDefault(true);
    ok_->SetParent(this);
    ok_->SetBounds(352, 221, 80, 25);
    ok_->OnClick = [this](TObject*) { Accept(list_->Focused()); };
    auto* cancel = new TButton(this);
    cancel->SetName(u"Cancel");
    cancel->SetCaption(u"Отмена");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetParent(this);
    cancel->SetBounds(352, 253, 80, 25);
    edit_->SetTabOrder(0);

    // Filters: "Description|patterns" pairs.
    std::vector<String> parts;
    String f = d_->Filter();
    for (std::size_t start = 0;;) {
      std::size_t bar = f.find(u'|', start);
      parts.push_back(f.substr(start, bar == String::npos ? String::npos : bar - start));
      if (bar == String::npos) break;
      start = bar + 1;
    }
    std::vector<String> names;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      names.push_back(parts[i]);
      masks_.push_back(parts[i + 1]);
    }
    if (masks_.empty()) {
      names.push_back(u"Все файлы");
      masks_.push_back(u"*");
    }
    types_->SetRows(names);
    types_->index = std::clamp(d_->FilterIndex() - 1, 0, static_cast<int>(masks_.size()) - 1);
    types_->OnSelect = [this] {
      custom_mask_.clear();
      Refresh();
    };

    list_->OnSelect = [this] {
      if (list_->index >= 0 && list_->index < static_cast<int>(entries_.size()) && !entries_[list_->index].dir)
        edit_->SetText(entries_[list_->index].name);
    };
    list_->OnOpen = [this] { Accept(true); };
    list_->OnBack = [this] { Navigate(dir_.parent_path()); };

    std::error_code ec;
    fs::path start = ToPath(d_->FileName()).parent_path();
    if (!d_->InitialDir().empty()) start = ToPath(d_->InitialDir());
    if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec);
    edit_->SetText(FromPath(ToPath(d_->FileName()).filename()));
    Navigate(start);
    OnShow = [this](TObject*) { SetActiveControl(edit_); };
  }

  String result;
  int FilterIndex() const { return types_->index + 1; }

 private:
  struct Entry {
    String name;
    bool dir;
  };

  void Navigate(fs::path to) {
    std::error_code ec;
    fs::path abs = fs::absolute(to, ec).lexically_normal();
    if (ec || !fs::is_directory(abs, ec)) return;
    if (abs.has_filename() == false && abs != abs.root_path()) abs = abs.parent_path();
    dir_ = abs;
    folder_->SetCaption(FromPath(dir_));
    Refresh();
  }

  void Refresh() {
    String mask = !custom_mask_.empty() ? custom_mask_ : masks_[static_cast<std::size_t>(std::max(0, types_->index))];
    std::vector<Entry> dirs, files;
    std::error_code ec;
    bool hidden = d_->Options().Contains(TOpenOption::ofForceShowHidden);
    for (fs::directory_iterator it(dir_, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
      String name = FromPath(it->path().filename());
      if (name.empty() || (!hidden && name[0] == u'.')) continue;
      std::error_code tec;
      if (it->is_directory(tec))
        dirs.push_back({name, true});
      else if (MatchesMask(name, mask))
        files.push_back({name, false});
    }
    auto by_name = [](const Entry& a, const Entry& b) {
      return rtl::AnsiUpperCase(a.name) < rtl::AnsiUpperCase(b.name);
    };
    std::sort(dirs.begin(), dirs.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    entries_.clear();
    if (dir_ != dir_.root_path()) entries_.push_back({u"..", true});
    entries_.insert(entries_.end(), dirs.begin(), dirs.end());
    entries_.insert(entries_.end(), files.begin(), files.end());
    std::vector<String> rows;
    for (const Entry& e : entries_) rows.push_back(e.dir ? u"[" + e.name + u"]" : e.name);
    list_->SetRows(rows);
  }

  // OK, Enter or a double click: open a folder, take a pattern, or finish with a file.
  void Accept(bool from_list) {
    if (from_list && list_->index >= 0 && list_->index < static_cast<int>(entries_.size())) {
      const Entry& e = entries_[list_->index];
      if (e.dir) {
        Navigate(e.name == u".." ? dir_.parent_path() : dir_ / ToPath(e.name));
        return;
      }
      edit_->SetText(e.name);
    }
    String name = rtl::Trim(edit_->Text());
    if (name.empty()) return;
    if (name.find_first_of(u"*?") != String::npos) {
      custom_mask_ = name;
      Refresh();
      return;
    }
    std::error_code ec;
    fs::path p = ToPath(name);
    if (p.is_relative()) p = dir_ / p;
    p = p.lexically_normal();
    if (fs::is_directory(p, ec)) {
      Navigate(p);
      edit_->SetText(u"");
      return;
    }
    if (!p.has_extension() && !d_->DefaultExt().empty()) p += "." + rtl::StringToUtf8(d_->DefaultExt());
    String path = FromPath(p);
    bool exists = fs::exists(p, ec);
    if (d_->IsSave()) {
      if (!fs::is_directory(p.parent_path(), ec)) {
        Application->MessageBox(path + u"\r\nПуть не найден.\r\nПроверьте правильность пути и повторите попытку.",
                                Caption(), win::MB_OK | win::MB_ICONWARNING);
        return;
      }
      if (exists && d_->Options().Contains(TOpenOption::ofOverwritePrompt) &&
          Application->MessageBox(path + u" уже существует.\r\nВы хотите заменить его?", Caption(),
                                  win::MB_YESNO | win::MB_ICONWARNING) != win::IDYES)
        return;
    } else if (!exists && (d_->Options().Contains(TOpenOption::ofFileMustExist) ||
                           d_->Options().Contains(TOpenOption::ofPathMustExist))) {
      Application->MessageBox(path + u"\r\nФайл не найден.\r\nПроверьте правильность имени файла и повторите попытку.",
                              Caption(), win::MB_OK | win::MB_ICONWARNING);
      return;
    }
    result = path;
    SetModalResult(mrOk);
  }

  TOpenDialog* d_;
  fs::path dir_;
  std::vector<Entry> entries_;
  std::vector<String> masks_;
  String custom_mask_;
  TDlgLabel* folder_;
  TDlgList* list_;
  TDlgList* types_;
  TDlgEdit* edit_;
  TButton* ok_;
};

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), files_(new rtl::TStringList) {}

TOpenDialog::~TOpenDialog() { delete files_; }

bool TOpenDialog::Execute() {
  auto* form = new FileDialogForm(this);
  dialog_ = form;
  int result = mrCancel;
  {
    rtl::ScopeExit close_form([&] {
      dialog_ = nullptr;
      form->Free();
    });
    if (OnShow) OnShow(this);
    result = form->ShowModal();
    if (result == mrOk) {
      file_name_ = form->result;
      files_->Clear();
      files_->Add(file_name_);
      filter_index_ = form->FilterIndex();
    }
  }
  if (OnClose) OnClose(this);
  return result == mrOk;
}

}  // namespace forms
