// The message handlers of a skinned form, by group. Until a group's handling is built its messages reach the
// form's previous window method unchanged, so the form keeps the platform's own behaviour for them.
#include "skin/forms/sSkinProvider.h"

#include "platform/win/winuser.h"

namespace skin {

void TsSkinProvider::CommandMessage(forms::TMessage& Message) {
  if (Message.Msg == SM_ALPHACMD && SkinnedCommand(Message)) return;
  // The title bar changed: with 1 its items are measured and given their sections again.
  if (Message.Msg == SM_ALPHACMD && ((Message.WParam >> 16) & 0xFFFF) == skcTitleChanged) {
    if (Message.LParam == 1) {
      FCommonData->BGChanged = true;
      InitTitleItems();
    }
    RepaintFormFrame();
    return;
  }
  PassOn(Message);
}
void TsSkinProvider::MenuMessage(forms::TMessage& Message) {
  if (!MDIMenuMessage(Message) && !FormMenuMessage(Message)) PassOn(Message);
}
void TsSkinProvider::WheelMessage(forms::TMessage& Message) { PassOn(Message); }
void TsSkinProvider::AfterWindowPosChanged(forms::TMessage&) {}
void TsSkinProvider::AfterNCDestroy(forms::TMessage&) {}
bool TsSkinProvider::NotSkinnedCommand(forms::TMessage& Message) {
  if (UnskinnedCommand(Message)) return true;
  // Without the skin the form draws its own frame again: the border window that drew it goes.
  if (((Message.WParam >> 16) & 0xFFFF) == skcSkinRemoved && BorderForm)
    if (auto& f = ProviderServices().FreeExBorders) f(this);
  return false;
}

// The answers every provider gives, skinned or not: itself to the question for the form's provider, and the
// frame widths the measures of the non-client area are built on.
bool TsSkinProvider::PreFilterCommand(forms::TMessage& Message) {
  const int code = static_cast<int>((Message.WParam >> 16) & 0xFFFF);
  if (code == skcSkinLoaded && FCommonData) SkinLoadedCommand(Message);
  if (code == skcSkinRemoved && FCommonData) SkinRemovedCommand(Message);
  if (code == skcGetProvider) {
    if (RTEmpty) return false;
    Message.Result = reinterpret_cast<win::LRESULT>(static_cast<TacSkinnedFormProvider*>(this));
    return true;
  }
  if (code == skcGetFormMetric && FForm && FForm->HandleAllocated()) {
    const int ppi = FCommonData ? FCommonData->CurrentPPI : 96;
    switch (Message.LParam) {
      case 1:
        CXSizeFrame = GetSysMetricsForPPI(win::SM_CXFRAME, ppi);
        Message.Result = CXSizeFrame + PaddedBorder();
        return true;
      case 2:
        CXFixedFrame = GetSysMetricsForPPI(win::SM_CXFIXEDFRAME, ppi);
        Message.Result = CXFixedFrame + PaddedBorder();
        return true;
      case 3:
        Message.Result = (GetWindowWidth(FForm->Handle()) - GetClientWidth(FForm->Handle())) / 2;
        return true;
      default: break;
    }
  }
  return false;
}

}  // namespace skin
