#pragma once
// What the modem link needs of the other windows: the main window's status panels, lamp, port list, "Повторы"
// spin edit and label, and the reply handlers of the controller and device windows. Each window registers its
// implementation; until it has (and in tests without one) the defaults below do nothing, so a reply for a window
// that does not exist yet is simply not shown.
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <functional>

namespace forms {
class TWinControl;
class TCustomForm;
}  // namespace forms

namespace console {

using rtl::String;

// The main window as the link sees it.
class GlavnoeOkno {
 public:
  virtual ~GlavnoeOkno() = default;
  virtual void StatusPanel(int panel, const String& text) {}  // panels 2 (link state) and 3
  virtual void LampaSvyazi(rtl::Integer color) {}             // lampa_svyazi: clRed or clLime
  virtual void SpisokPortov(rtl::TStrings* ports) {}          // the port list, replaced by these names
  virtual void SetPovtory(rtl::Integer value) {}              // the "Повторы" spin edit
  virtual void SetLabel3(const String& text) {}               // sLabel3: repeats left
};

// Controller window (TForm3): the reply handlers of its pages. `otvet` is the reply without its checksum.
class OknoKontrollera {
 public:
  virtual ~OknoKontrollera() = default;
  virtual void OtvetTaimaut(const String& otvet) {}
  virtual void OtvetPeriod(const String& otvet) {}
  virtual void OtvetRegima(const String& otvet) {}
  virtual void OtvetVersia(const String& otvet) {}
  virtual void OtvetSostOut(const String& otvet) {}
  virtual void OtvetUpravlenie(const String& otvet) {}
  virtual void ras_telefon(const String& otvet) {}
  virtual void peredaca_nomerov() {}  // next telephone slot in the open call (queued action deistviya::Nomera)
  virtual void PokOtvet(const String& otvet) {}
  virtual void obrabotka_konf(const String& otvet) {}
  virtual void OtvetKonfig(const String& otvet) {}
  virtual void RasUpr(const String& otvet) {}
  virtual void Telefon(const String& otvet) {}
  virtual void RasDrn(const String& otvet) {}
  virtual void TelefonDR(const String& otvet) {}
  virtual void RasUpr6(const String& otvet) {}
  virtual void RasK(const String& otvet) {}
  virtual void RasPC(const String& otvet) {}
  virtual void RasNTP(const String& otvet) {}
};

// Controller file editor (TForm7).
class OknoRedaktora {
 public:
  virtual ~OknoRedaktora() = default;
  virtual void RasTexSMS(const String& otvet) {}
};

// Дилок 7Т window (TForm5). Its status-line parser Rszbor_DK7 is reached through the device-kind registry.
class OknoDK7 {
 public:
  virtual ~OknoDK7() = default;
  virtual void poluchili_otvet_DK7(const String& otvet) {}
  virtual void Povtor() {}
  virtual void Peredacha_ustavok_DK7_ltr() {}  // queued action deistviya::UstavkaDK7
};

// Дилок ВЛ1 window (TForm8).
class OknoVL {
 public:
  virtual ~OknoVL() = default;
  virtual void poluchili_otvet_VL(const String& otvet) {}
  virtual void Povtor() {}
  virtual String stroka_dlia_vtoroi_peredachi() { return {}; }  // second line of a channel write
};

// ЦИРН16 window (TF_CIRN16).
class OknoCIRN16 {
 public:
  virtual ~OknoCIRN16() = default;
  virtual void poluchili_otvet_CIRN16(const String& otvet) {}
  virtual void Povtor_CIRN16() {}
  virtual void Peredacha_ustavok_CIRN16() {}  // queued action deistviya::UstavkaCIRN16
};

// ГЕЛТА window (TForm4).
class OknoGELTA {
 public:
  virtual ~OknoGELTA() = default;
  virtual void poluchili_otvet_GELTA(const String& otvet) {}
  virtual void Povtor() {}  // reads back, in the open call, the channel or group just written
};

// Дилок 7Т2 window (TForm9): relayed Modbus replies and its frame queue.
class OknoDK72 {
 public:
  virtual ~OknoDK72() = default;
  virtual void RazbotOtveta(const String& otvet) {}
  virtual void Peredacha_ustavok_DK7_2() {}  // queued action deistviya::KadrDK7_2
};

// The registered windows; a null pointer in a setter unregisters (the defaults take over).
struct Okna {
  GlavnoeOkno* Form1;
  OknoKontrollera* Form3;
  OknoRedaktora* Form7;
  OknoDK7* Form5;
  OknoVL* Form8;
  OknoCIRN16* F_CIRN16;
  OknoGELTA* Form4;
  OknoDK72* Form9;
};
const Okna& okna();
void zaregistrirovat(GlavnoeOkno* w);
void zaregistrirovat(OknoKontrollera* w);
void zaregistrirovat(OknoRedaktora* w);
void zaregistrirovat(OknoDK7* w);
void zaregistrirovat(OknoVL* w);
void zaregistrirovat(OknoCIRN16* w);
void zaregistrirovat(OknoGELTA* w);
void zaregistrirovat(OknoDK72* w);
void sbrositOkna();  // every window back to its default

// The caret to the field the operator is to mend after a refused input, where its window shows it and it can take
// the focus (a hidden page or window is left as it is).
void fokus_na(forms::TWinControl* pole);

// Esc (without Shift, Ctrl or Alt) closes the window through `zakryt`, as its closing button does, wherever the
// focus is: the window sees the key before its controls, so a multi-line text, which keeps Esc, does not hold it
// back and no cancel button has to be the one that hears it. A drop-down list open in a combo box is closed first.
// Every other key goes on to the window's own key handler set before, if any.
void esc_zakryvaet(forms::TCustomForm* okno, std::function<void()> zakryt);

// Enter (without Shift, Ctrl or Alt) on the control does what its double-click does: the keyboard's way to what the
// mouse reaches by a double-click (a tile's window, a line taken into an edit).
void enter_kak_dvoinoi_shchelchok(forms::TWinControl* element);

// The window is not dragged (nor sized by the window manager) smaller than it is now, its design size: its controls
// stand where they fill that size, and any smaller would hide some the operator needs. Fitting the window to a
// smaller work area still lowers that least size.
void ne_menshe_proekta(forms::TCustomForm* okno);

}  // namespace console
