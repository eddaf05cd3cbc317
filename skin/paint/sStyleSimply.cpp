#include "skin/paint/sStyleSimply.h"

#include "platform/rtl/files.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/GeneralHelpers.h"

namespace skin {

using forms::TCustomForm;
using forms::TFormStyle;
using forms::TWindowState;

const std::array<String, kSectionCount> SectionNames{
    u"MENUITEM",    u"CHECKBOX",    u"SPEEDBUTTON", u"SPEEDBUTTON_SMALL",
    u"TOOLBUTTON",  u"TRANSPARENT", u"GROUPBOX",    u"DIVIDER",
    u"WEBBUTTON",   u"BUTTON",      u"COMBONOEDIT", u"BUTTON_HUGE",
    u"TOOLBAR",     u"EDIT",        u"GAUGE",       u"SELECTION",
    u"STATUSBAR",   u"PANEL",       u"PANEL_LOW",   u"TRACKBAR",
    u"PROGRESSV",   u"DRAGBAR",     u"GRIPH",       u"GRIPV",
    u"PROGRESSH",   u"TABSHEET",    u"UPDOWNBTN",   u"COMBOBOX",
    u"CAPTION",     u"MAINMENU",    u"SPLITTER",    u"COMBOBTN",
    u"FORMTITLE",   u"HINT",        u"DIVIDERV",    u"PAGECONTROL",
    u"TABTOP",      u"BARPANEL",    u"BARTITLE",    u"MENUCAPTION",
    u"DIALOGTITLE", u"MENUBTN",     u"MENULINE",    u"FORMHEADER",
    u"TB_BTN",      u"TB_MENUBTN",  u"TB_TAB",      u"COLHEADER",
    u"COLHEADERA",  u"COLHEADERL",  u"COLHEADERR",  u"SLIDER_OFF",
    u"SLIDER_ON"};

namespace {
constexpr std::array<TacSection, kSectionCount> MakeFallbacks() {
  std::array<TacSection, kSectionCount> f{};
  for (int i = 0; i < kSectionCount; ++i) f[i] = static_cast<TacSection>(i);
  auto set = [&f](TacSection s, TacSection to) { f[static_cast<int>(s)] = to; };
  using enum TacSection;
  set(ssMenuCaption, ssToolBar);
  set(ssDialogTitle, ssFormTitle);
  set(ssMenuButton, ssSpeedButton);
  set(ssTBBtn, ssToolButton);
  set(ssTBTab, ssTabTop);
  set(ssColHeader, ssButton);
  set(ssColHeaderA, ssColHeader);
  set(ssColHeaderL, ssColHeader);
  set(ssColHeaderR, ssColHeader);
  set(ssSlider_Off, ssPanelLow);
  set(ssSlider_On, ssPanelLow);
  return f;
}
}  // namespace

const std::array<TacSection, kSectionCount> SectionFallbacks = MakeFallbacks();

void ApplySectionFallbacks(std::array<int, kSectionCount>& Sections) {
  for (int i = static_cast<int>(kFirstFallbackSection); i < kSectionCount; ++i)
    if (Sections[i] < 0) Sections[i] = Sections[static_cast<int>(SectionFallbacks[i])];
}

const std::array<String, 13> TitleGlyphNames{u"BICLOSEALONE", u"BICONCLOSE",  u"BICONMAX", u"BICONMIN", u"BICONNORM",
                                             u"BICONHELP",    u"SICONCLOSE",  u"SICONMAX", u"SICONMIN", u"SICONNORM",
                                             u"SICONHELP",    u"TITLEBUTTON", u""};
const std::array<std::array<String, 4>, 4> TabImageNames{{
    {u"TABLEFTFIRST", u"TABTOPFIRST", u"TABRIGHTFIRST", u"TABBOTTOMFIRST"},
    {u"TABLEFTLAST", u"TABTOPLAST", u"TABRIGHTLAST", u"TABBOTTOMLAST"},
    {u"TABLEFTMIDDLE", u"TABTOPMIDDLE", u"TABRIGHTMIDDLE", u"TABBOTTOMMIDDLE"},
    {u"TABLEFT", u"TABTOP", u"TABRIGHT", u"TABBOTTOM"},
}};
const std::array<String, 4> ScrollBtnImageNames{u"SCROLLBTNLEFT", u"SCROLLBTNTOP", u"SCROLLBTNRIGHT",
                                                u"SCROLLBTNBOTTOM"};
const std::array<String, 4> ScrollBarImageNames{u"SCROLLBAR1H", u"SCROLLBAR1V", u"SCROLLBAR2H", u"SCROLLBAR2V"};
const std::array<String, 4> UpDownBtnImageNames{u"UPDOWNBTN_LEFT", u"UPDOWNBTN_TOP", u"UPDOWNBTNRIGHT",
                                                u"UPDOWNBTN_BOTTOM"};
const std::array<String, 2> SliderImageNames{u"SCROLLSLIDERH", u"SCROLLSLIDERV"};
const std::array<String, 2> RadioImageNames{u"RADIOUNCHECKED", u"RADIOCHECKED"};
const std::array<String, 3> CheckImageNames{u"BOXUNCHECKED", u"BOXCHECKED", u"BOXGRAYED"};
const std::array<String, 3> SmallCheckImageNames{u"SMALLUNCHECKED", u"SMALLCHECKED", u"SMALLGRAYED"};
const std::array<String, 2> ProgressImageNames{u"PROGVERT", u"PROGHORZ"};
const std::array<String, 2> TickImageNames{u"TICKVERT", u"TICKHORZ"};

// ---- Registry of skinned forms ----------------------------------------------------------------------------------

std::vector<TCustomForm*> SkinnedForms;
bool WindowAnimationActive = false;
forms::TIcon* AppIconSmall = nullptr;
forms::TIcon* AppIconLarge = nullptr;

TacFormRegistryServices& FormRegistryServices() {
  static TacFormRegistryServices services;
  return services;
}

namespace {

// Minimising the application minimises its main form (the application window itself stays as it is on this
// platform); either counts.
bool ApplicationMinimized() {
  if (!forms::Application) return false;
  forms::TCustomForm* main = forms::Application->MainForm();
  return win::IsIconic(forms::Application->Handle()) || (main && main->WindowState() == TWindowState::wsMinimized);
}

bool Service(const std::function<bool(TsSkinManager*)>& fn, TsSkinManager* Manager) { return fn && fn(Manager); }

// The providers of Manager's eligible forms, collected first so that a form leaving the registry meanwhile does
// not disturb the walk.
std::vector<TacSkinnedFormProvider*> EligibleProviders(TsSkinManager* Manager) {
  std::vector<TacSkinnedFormProvider*> list;
  EnumSkinnedForms(
      Manager, [&list](TacSkinnedFormProvider* p, std::intptr_t) { list.push_back(p); }, 0);
  return list;
}

void SetRedraw(TCustomForm* Form, bool On) { win::SendMessageW(Form->Handle(), win::WM_SETREDRAW, On ? 1 : 0, 0); }

void SetStateBit(TacSkinnedFormProvider* p, int Bit, bool On) {
  p->SetFormState(On ? p->FormState() | Bit : p->FormState() & ~Bit);
}

// The message to a form, its controls and, for an MDI main form, its client window.
void SendToForm(TCustomForm* Form, forms::TMessage& Message) {
  win::SendMessageW(Form->Handle(), Message.Msg, Message.WParam, Message.LParam);
  if (auto& children = FormRegistryServices().BroadcastToChildControls) children(Form, Message);
  if (Form->FormStyle() == TFormStyle::fsMDIForm && Form->ClientHandle())
    win::SendMessageW(Form->ClientHandle(), Message.Msg, Message.WParam, Message.LParam);
}

}  // namespace

void AddSkinnedForm(TCustomForm* Form) { SkinnedForms.push_back(Form); }

void RemoveSkinnedForm(TCustomForm* Form) {
  // Each entry of Form takes the last entry's place; the order of the registry does not matter.
  for (std::size_t i = 0; i < SkinnedForms.size();) {
    if (SkinnedForms[i] == Form) {
      SkinnedForms[i] = SkinnedForms.back();
      SkinnedForms.pop_back();
    } else {
      ++i;
    }
  }
}

TacSkinnedFormProvider* FormProviderOf(TCustomForm* Form) {
  auto& get = FormRegistryServices().GetProvider;
  return get ? get(Form) : reinterpret_cast<TacSkinnedFormProvider*>(SendSkinCommandToControl(Form, skcGetProvider, 0));
}

void EnumSkinnedForms(TsSkinManager* Manager, const TacFormProc& Proc, std::intptr_t Value) {
  for (std::size_t i = 0; i < SkinnedForms.size(); ++i) {
    TCustomForm* form = SkinnedForms[i];
    if (!form || form->WindowState() == TWindowState::wsMinimized || form->FormStyle() == TFormStyle::fsMDIChild ||
        form->Parent() || !form->HandleAllocated() || !form->Visible())
      continue;
    TacSkinnedFormProvider* provider = FormProviderOf(form);
    if (provider && provider->SkinManager() == Manager) Proc(provider, Value);
  }
}

void CaptureSkinnedForms(TsSkinManager* Manager) {
  auto& s = FormRegistryServices();
  if (ApplicationMinimized() || Service(s.ManagerBusy, Manager)) return;
  if (Service(s.IsDefaultManager, Manager) && Service(s.SkinChangeAnimated, Manager)) WindowAnimationActive = true;
  for (TacSkinnedFormProvider* p : EligibleProviders(Manager)) {
    p->CaptureCover();
    p->SetInAnimation(true);
  }
}

void LockSkinnedForms(TsSkinManager* Manager) {
  auto& s = FormRegistryServices();
  if (ApplicationMinimized()) return;
  if (Service(s.IsDefaultManager, Manager) && Service(s.SkinChangeAnimated, Manager)) WindowAnimationActive = true;
  for (TacSkinnedFormProvider* p : EligibleProviders(Manager)) {
    p->SetInAnimation(true);
    SetStateBit(p, kFormStateLocked, true);
    p->ShowCover();
    if (p->Form()->BorderStyle() != forms::TFormBorderStyle::bsNone) SetRedraw(p->Form(), false);
  }
}

void UnlockSkinnedForms(TsSkinManager* Manager, int Animate) {
  if (ApplicationMinimized()) return;
  if (Service(FormRegistryServices().IsDefaultManager, Manager)) WindowAnimationActive = false;
  std::vector<TacSkinnedFormProvider*> providers = EligibleProviders(Manager);
  // Every locked form draws again before any of them shows its new look.
  for (TacSkinnedFormProvider* p : providers)
    if (p->FormState() & kFormStateLocked) SetRedraw(p->Form(), true);
  for (TacSkinnedFormProvider* p : providers) {
    if (p->Form()->ParentWindow() || !(p->FormState() & kFormStateLocked)) continue;
    p->SetInAnimation(false);
    if (Animate == 1) {
      p->ShowNewSkin();
    } else {
      SetStateBit(p, kFormStateCapturing, false);
      SetRedraw(p->Form(), true);
    }
    SetStateBit(p, kFormStateLocked, false);
  }
}

void BroadcastToAppForms(forms::TMessage& Message) {
  auto& s = FormRegistryServices();
  if (forms::Application) {
    // The forms are taken first, last to first; a form that a handler frees meanwhile is passed over, and the
    // skinned forms still get the message afterwards.
    std::vector<rtl::TComponent*> forms;
    for (int i = forms::Application->ComponentCount() - 1; i >= 0; --i)
      forms.push_back(forms::Application->Components(i));
    auto stillThere = [](rtl::TComponent* c) {
      for (int i = 0; i < forms::Application->ComponentCount(); ++i)
        if (forms::Application->Components(i) == c) return true;
      return false;
    };
    for (rtl::TComponent* c : forms) {
      if (!stillThere(c)) continue;
      auto* form = dynamic_cast<forms::TForm*>(c);
      if (!form || form->FormStyle() == TFormStyle::fsMDIChild ||
          (form->ComponentState() & (rtl::csLoading | rtl::csDestroying)))
        continue;
      if (s.WndIsSkinned && s.WndIsSkinned(form->Handle())) continue;
      SendToForm(form, Message);
    }
  }
  BroadcastToSkinnedForms(Message);
}

void BroadcastToSkinnedForms(forms::TMessage& Message) {
  for (std::size_t i = 0; i < SkinnedForms.size(); ++i) {
    TCustomForm* form = SkinnedForms[i];
    if (form && !(form->ComponentState() & rtl::csDestroying)) SendToForm(form, Message);
  }
  if (auto& foreign = FormRegistryServices().BroadcastToForeignWindows) foreign(Message);
}

bool IntInArrayRange(const TacIntArray& Values, int Value, std::uint8_t Low, std::uint8_t High) {
  if (High < Low || Values.empty()) return false;
  std::size_t last = std::min<std::size_t>(High, Values.size() - 1);
  for (std::size_t i = Low; i <= last; ++i)
    if (Values[i] == Value) return true;
  return false;
}

void StartStyleSimply() {
  String program = rtl::ParamStr(0);
  AppIconSmall = GetShellIcon(program, 1);
  AppIconLarge = GetShellIcon(program, 0);
}

void StopStyleSimply() {
  for (forms::TIcon** icon : {&AppIconSmall, &AppIconLarge}) {
    if (*icon) (*icon)->Free();
    *icon = nullptr;
  }
  SkinnedForms.clear();
}

}  // namespace skin
