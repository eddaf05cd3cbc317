#include "platform/forms/dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/forms/buttons.h"
#include "platform/forms/edits.h"
#include "platform/forms/lists.h"
#include "platform/forms/menus.h"
#include "platform/rtl/charcase.h"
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

// The picture of the dialog's kind.
class TMsgIcon : public TGraphicControl {
 public:
  TMsgIcon(TComponent* owner, win::HICON icon) : TGraphicControl(owner), icon_(icon) {}

 protected:
  void Paint() override {
    win::DrawIconEx(Canvas()->Handle(), 0, 0, icon_, Width(), Height(), 0, nullptr, win::DI_NORMAL);
  }

 private:
  win::HICON icon_;
};

// The message text.
class TMsgText : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
    TRect r{0, 0, Width(), Height()};
    String text = Caption();
    Canvas()->TextRect(r, text, TTextFormat{TTextFormats::tfLeft, TTextFormats::tfWordBreak, TTextFormats::tfNoPrefix});
  }
};

}  // namespace

String MsgDlgButtonCaption(TMsgDlgBtn Button) { return kButtonCaptions[static_cast<int>(Button)]; }
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button) { return kButtonResults[static_cast<int>(Button)]; }

String MsgDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case TMsgDlgType::mtWarning: return u"Warning";
    case TMsgDlgType::mtError: return u"Error";
    case TMsgDlgType::mtInformation: return u"Information";
    case TMsgDlgType::mtConfirmation: return u"Confirm";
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
  form->SetParentFont(false);  // its own, even where the message font is the one it had
  // The desktop's message font is told for 96 pixels per inch; on a denser screen the box is drawn as much larger,
  // as every form is, and its layout below follows the font.
  form->ScaleWindowTo(ScreenPixelsPerInch());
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
  const int icon_side = win::GetSystemMetrics(win::SM_CXICON);
  int icon_w = icon ? icon_side + spacing_x : 0;
  int text_w = text_rect.right - text_rect.left,
      text_h = std::max<int>(text_rect.bottom - text_rect.top, icon ? icon_side : 0);
  int buttons_w = count * button_w + std::max(0, count - 1) * gap;
  int client_h = margin_y + text_h + spacing_y + button_h + margin_y;
  form->SetClientSize(std::max(icon_w + text_w, buttons_w) + 2 * margin_x, client_h);
  // Wide enough for the caption too, the text keeping its place at the left.
  if (form->Width() < form->CaptionWidth()) form->SetWidth(form->CaptionWidth());
  const int client_w = form->ClientWidth();

  if (icon) {
    auto* image = new TMsgIcon(form, icon);
    image->SetName(u"Image");
    image->SetParent(form);
    image->SetBounds(margin_x, margin_y, icon_side, icon_side);
  }
  // The text's row is as tall as the icon at least: the buttons keep their place under both.
  auto* label = new TMsgText(form);
  label->SetName(u"Message");
  label->SetParent(form);
  label->SetCaption(Msg);
  label->SetBounds(margin_x + icon_w, margin_y, text_w, text_h);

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

bool MatchOne(const String& name, std::size_t n, const String& mask, std::size_t m) {
  while (m < mask.size()) {
    if (mask[m] == u'*') {
      for (std::size_t k = n; k <= name.size(); ++k)
        if (MatchOne(name, k, mask, m + 1)) return true;
      return false;
    }
    if (n >= name.size() || (mask[m] != u'?' && rtl::UpperChar(mask[m]) != rtl::UpperChar(name[n]))) return false;
    ++n, ++m;
  }
  return n == name.size();
}

fs::path ToPath(const String& s) { return fs::path(rtl::StringToUtf8(s)); }
String FromPath(const fs::path& p) { return rtl::Utf8ToString(p.string()); }

// A one-line label that shortens a long path in its middle.
class TDlgLabel : public TGraphicControl {
 public:
  explicit TDlgLabel(TComponent* owner) : TGraphicControl(owner) {}
  void Dispatch(TMessage& m) override {
    TGraphicControl::Dispatch(m);
    if (m.Msg == CM_TEXTCHANGED) Invalidate();
  }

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
// show them there; the program gives only its title and filters. The list, the name field and the filter chooser are
// the class library's own list box, edit and combo box, so they scroll, take the wheel, place a caret and select as
// every other field does. The file chosen is always the name in the field, in the folder shown: the list only fills
// the field (a click on a file) or moves between folders.
class FileDialogForm : public TForm {
 public:
  FileDialogForm(TOpenDialog* owner_dialog) : TForm(nullptr), d_(owner_dialog) {
    AfterConstruction();
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetCaption(!d_->Title().empty() ? d_->Title() : d_->IsSave() ? String(u"Сохранить как") : String(u"Открыть"));
    if (Screen) Font()->Assign(Screen->MessageFont());
    SetClientSize(kClientWidth, kClientHeight);
    auto label = [&](const String& text, int x, int y, int w) {
      auto* l = new TDlgLabel(this);
      l->SetParent(this);
      l->SetCaption(text);
      l->SetBounds(x, y, w, 18);
      return l;
    };
    label(u"Папка:", 8, 10, 70);
    folder_ = label(u"", 80, 10, 350);
    folder_->SetName(u"Folder");
    list_ = new TListBox(this);
    list_->SetName(u"FileList");
    list_->SetParent(this);
    list_->SetBounds(8, 34, 424, 180);
    label(u"Имя файла:", 8, 226, 80);
    edit_ = new TEdit(this);
    edit_->SetName(u"FileNameEdit");
    edit_->SetParent(this);
    edit_->SetBounds(92, 222, 250, 22);
    label(u"Тип файлов:", 8, 258, 80);
    types_ = new TComboBox(this);
    types_->SetName(u"FilterList");
    types_->SetStyle(TComboBoxStyle::csDropDownList);
    types_->SetParent(this);
    types_->SetBounds(92, 254, 250, 22);
    ok_ = new TButton(this);
    ok_->SetName(u"OK");
    ok_->SetCaption(d_->IsSave() ? u"&Сохранить" : u"&Открыть");
    ok_->SetDefault(true);
    ok_->SetParent(this);
    ok_->SetBounds(352, 221, 80, 25);
    ok_->OnClick = [this](TObject*) {
      // Enter in the list opens the folder highlighted there; otherwise the field names the file.
      if (list_->Focused() && OpenFolder()) return;
      Accept();
    };
    auto* cancel = new TButton(this);
    cancel->SetName(u"Cancel");
    cancel->SetCaption(u"Отмена");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetParent(this);
    cancel->SetBounds(352, 253, 80, 25);
    // Tab goes from the field to the list, the filter and the buttons.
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
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      types_->Items()->Add(parts[i]);
      masks_.push_back(parts[i + 1]);
    }
    if (masks_.empty()) {
      types_->Items()->Add(u"Все файлы");
      masks_.push_back(u"*");
    }
    types_->SetItemIndex(std::clamp(d_->FilterIndex() - 1, 0, static_cast<int>(masks_.size()) - 1));
    types_->OnChange = [this](TObject*) {
      custom_mask_.clear();
      Refresh();
    };

    list_->OnClick = [this](TObject*) {
      if (const Entry* e = Highlighted(); e && !e->dir) edit_->SetText(e->name);
    };
    list_->OnDblClick = [this](TObject*) {
      if (OpenFolder()) return;
      if (const Entry* e = Highlighted()) {
        edit_->SetText(e->name);
        Accept();
      }
    };
    list_->OnKeyDown = [this](TObject*, win::WORD& Key, TShiftState) {
      if (Key != win::VK_BACK) return;
      Navigate(dir_.parent_path());
      Key = 0;
    };

    std::error_code ec;
    fs::path start = ToPath(d_->FileName()).parent_path();
    if (!d_->InitialDir().empty()) start = ToPath(d_->InitialDir());
    if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec);
    edit_->SetText(FromPath(ToPath(d_->FileName()).filename()));
    Navigate(start);
    // The field starts focused, its name selected (the edit's AutoSelect): typing replaces it.
    OnShow = [this](TObject*) { SetActiveControl(edit_); };
    // Laid out above for 96 pixels per inch: on a denser screen it is drawn as much larger, as every window is.
    ScaleWindowTo(ScreenPixelsPerInch());
  }

  String result;
  int FilterIndex() const { return types_->ItemIndex() + 1; }

 private:
  static constexpr int kClientWidth = 440, kClientHeight = 300;
  struct Entry {
    String name;
    bool dir;
  };

  const Entry* Highlighted() const {
    int i = list_->ItemIndex();
    return i >= 0 && i < static_cast<int>(entries_.size()) ? &entries_[static_cast<std::size_t>(i)] : nullptr;
  }

  // Opens the folder highlighted in the list; false when a file (or nothing) is highlighted.
  bool OpenFolder() {
    const Entry* e = Highlighted();
    if (!e || !e->dir) return false;
    Navigate(e->name == u".." ? dir_.parent_path() : dir_ / ToPath(e->name));
    return true;
  }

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
    int filter = std::clamp(types_->ItemIndex(), 0, static_cast<int>(masks_.size()) - 1);
    String mask = !custom_mask_.empty() ? custom_mask_ : masks_[static_cast<std::size_t>(filter)];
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
    list_->Items()->BeginUpdate();
    list_->Clear();
    for (const Entry& e : entries_) list_->Items()->Add(e.dir ? u"[" + e.name + u"]" : e.name);
    list_->Items()->EndUpdate();
    list_->SetItemIndex(entries_.empty() ? -1 : 0);
  }

  // OK or Enter with the field's name: open a folder, take a pattern, or finish with a file.
  void Accept() {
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
          Application->MessageBox(u"Файл «" + FromPath(p.filename()) + u"» уже существует. Заменить его?", Caption(),
                                  win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON2) != win::IDYES)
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
  TListBox* list_;
  TComboBox* types_;
  TEdit* edit_;
  TButton* ok_;
};

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), files_(new rtl::TStringList) {}

TOpenDialog::~TOpenDialog() { delete files_; }

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  SetOptions(Options() + TOpenOptions{TOpenOption::ofOverwritePrompt});
}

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
