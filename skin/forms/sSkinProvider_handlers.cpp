// The message handlers of a skinned form, by group. Until a group's handling is built its messages reach the
// form's previous window method unchanged, so the form keeps the platform's own behaviour for them.
#include "skin/forms/sSkinProvider.h"

#include "platform/win/winuser.h"

namespace skin {

void TsSkinProvider::CommandMessage(forms::TMessage& Message) {
  switch (Message.Msg) {
    case SM_ALPHAFORM: FormMessage(Message); return;
    case win::WM_COPYDATA: CopyDataMessage(Message); return;
    default: break;
  }
  if (SkinnedCommand(Message) || SkinnedFormCommand(Message)) return;
  // The title bar changed: with 1 its items are measured and given their sections again.
  if (((Message.WParam >> 16) & 0xFFFF) == skcTitleChanged) {
    if (Message.LParam == 1) {
      FCommonData->BGChanged = true;
      InitTitleItems();
    }
    RepaintFormFrame();
  }
  // The skinned form answers its commands itself; the form's own code hears only those passed on above.
}
void TsSkinProvider::MenuMessage(forms::TMessage& Message) {
  if (!MDIMenuMessage(Message) && !FormMenuMessage(Message)) PassOn(Message);
}
void TsSkinProvider::WheelMessage(forms::TMessage& Message) { PassOn(Message); }
// Without the skin no animation plays a hide snapshot, and a destroyed form keeps none.
void TsSkinProvider::AfterWindowPosChanged(forms::TMessage&) { FreeHideCover(); }
void TsSkinProvider::AfterNCDestroy(forms::TMessage&) { FreeHideCover(); }
bool TsSkinProvider::NotSkinnedCommand(forms::TMessage& Message) {
  if (UnskinnedCommand(Message)) return true;
  if (((Message.WParam >> 16) & 0xFFFF) == skcPrepareCache) {
    FCommonData->BGChanged = false;
    return true;
  }
  return false;
}

// Every provider reports itself as the form's provider, skinned or not; a duplicate stays silent.
bool TsSkinProvider::PreFilterCommand(forms::TMessage& Message) {
  if (((Message.WParam >> 16) & 0xFFFF) == skcGetProvider) {
    if (RTEmpty) return false;
    Message.Result = reinterpret_cast<win::LRESULT>(static_cast<TacSkinnedFormProvider*>(this));
    return true;
  }
  return FCommonData && FForm && CommonCommand(Message);
}

}  // namespace skin
