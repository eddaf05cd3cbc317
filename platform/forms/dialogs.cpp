#include "platform/forms/dialogs.h"

#include <algorithm>

#include "platform/forms/menus.h"

namespace forms {

namespace {

TMessageDlgHook& Hook() {
  static TMessageDlgHook hook;
  return hook;
}

constexpr const char16_t* kButtonCaptions[] = {u"&Yes",   u"&No",    u"OK",         u"Cancel",
                                               u"&Abort", u"&Retry", u"&Ignore",    u"&All",
                                               u"N&o to All", u"Yes to &All", u"&Help"};
constexpr const char16_t* kButtonNames[] = {u"Yes", u"No", u"OK", u"Cancel", u"Abort", u"Retry",
                                            u"Ignore", u"All", u"NoToAll", u"YesToAll", u"Help"};
constexpr TModalResult kButtonResults[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                           mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

// A push button of the platform's "Button" class.
class TMsgButton : public TWinControl {
 public:
  TMsgButton(TComponent* owner, TModalResult result) : TWinControl(owner), result_(result) { SetTabStop(true); }
  bool is_default = false, is_cancel = false;

  void Click() override {
    if (TCustomForm* f = GetParentForm(this); f && result_ != mrNone) f->SetModalResult(result_);
    TWinControl::Click();
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_COMMAND && ((m.WParam >> 16) & 0xFFFF) == win::BN_CLICKED) {
      Click();
      return;
    }
    if (m.Msg == CM_DIALOGKEY &&
        ((m.WParam == win::VK_RETURN && is_default) || (m.WParam == win::VK_ESCAPE && is_cancel)) && CanFocus()) {
      Click();
      m.Result = 1;
      return;
    }
    TWinControl::Dispatch(m);
  }

 protected:
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    CreateSubClass(p, u"Button");
    p.Style |= is_default ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON;
  }

 private:
  TModalResult result_;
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
  auto* form = new TForm(Application);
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

  // Measure the text (at most a third of the screen wide) and the buttons.
  const int margin = 8, spacing = 10, button_h = 25, gap = 4;
  TBitmap measure;
  measure.Canvas()->Font()->Assign(form->Font());
  TRect text_rect{0, 0, std::max(200, (Screen ? Screen->Width() : 800) / 3), 0};
  String text = Msg;
  measure.Canvas()->TextRect(text_rect, text,
                             TTextFormat{TTextFormats::tfCalcRect, TTextFormats::tfWordBreak, TTextFormats::tfNoPrefix});
  int button_w = 75;
  int count = 0;
  for (int b = 0; b <= static_cast<int>(TMsgDlgBtn::mbHelp); ++b)
    if (Buttons.Contains(static_cast<TMsgDlgBtn>(b))) {
      ++count;
      button_w = std::max(button_w, measure.Canvas()->TextWidth(StripHotkey(kButtonCaptions[b])) + 16);
    }
  int icon_w = icon ? 32 + spacing : 0;
  int text_w = text_rect.right - text_rect.left, text_h = std::max<int>(text_rect.bottom - text_rect.top, icon ? 32 : 0);
  int buttons_w = count * button_w + std::max(0, count - 1) * gap;
  int client_w = std::max(icon_w + text_w, buttons_w) + 2 * margin;
  int client_h = margin + text_h + spacing + button_h + margin;
  form->SetClientSize(client_w, client_h);

  auto* label = new TMsgText(form, icon);
  label->SetName(u"Message");
  label->SetParent(form);
  label->text_left = icon_w;
  label->SetCaption(Msg);
  label->SetBounds(margin, margin, icon_w + text_w, text_h);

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
    auto* button = new TMsgButton(form, kButtonResults[b]);
    button->SetName(kButtonNames[b]);
    button->SetCaption(kButtonCaptions[b]);
    button->is_default = kind == default_btn;
    button->is_cancel = kind == cancel_btn;
    button->SetParent(form);
    button->SetBounds(x, client_h - margin - button_h, button_w, button_h);
    x += button_w + gap;
  }
  return form;
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  TForm* dialog = CreateMessageDialog(Msg, DlgType, Buttons);
  int result = 0;
  try {
    if (Hook()) result = Hook()(dialog, Msg, DlgType, Buttons);
    if (!result) {
      for (int i = 0; i < dialog->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TMsgButton*>(dialog->Components(i)); b && b->is_default) {
          dialog->OnShow = [dialog, b](TObject*) { dialog->SetActiveControl(b); };
          break;
        }
      result = dialog->ShowModal();
    }
  } catch (...) {
    dialog->Free();
    throw;
  }
  dialog->Free();
  return result;
}

void ShowMessage(const String& Msg) {
  MessageDlg(Msg, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK});
}

}  // namespace forms
