#include "devices/CIRN16.h"

#include <vector>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/OknaVidov.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Obshchee.h"
#include "platform/rtl/strings.h"

namespace devices {

using namespace console;

TF_CIRN16* F_CIRN16 = nullptr;

const std::array<const char16_t*, 17> podpisi_CIRN16{
    u"Время",     u"Канал №1",  u"Канал №2",  u"Канал №3",  u"Канал №4",  u"Канал №5",
    u"Канал №6",  u"Канал №7",  u"Канал №8",  u"Канал №9",  u"Канал №10", u"Канал №11",
    u"Канал №12", u"Канал №13", u"Канал №14", u"Канал №15", u"Канал №16"};

void SozdatCIR16(const String& s) { sozdatUstroistvo(kind::CIRN16, s); }
void TablCIRN16(rtl::Integer id) { tablUstroistva(kind::CIRN16, id); }

void SostoiynCIRN16(const String& s, const String& vr) {
  const rtl::Integer id = nachaloStrokiSostoyaniya(kind::CIRN16, s, vr);
  if (id < 0) return;
  if (const char16_t* o = oshibka_bloka(bukva(s, 5))) return vse_stroki(id, 17, o);
  for (int k = 1; k <= 16; ++k) zapisat_parametr(id, k, zamknut(bukva(s, 6 + 2 * (k - 1))), 0);
}

TF_CIRN16::TF_CIRN16(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"ЦИРН16");
  // Opened from a tile of the main window: centred on it, clear of its caption and buttons.
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(420, 470);
  ne_menshe_proekta(this);
  for (int k = 0; k < 16; ++k) {
    const int left = 8 + (k / 8) * 200, top = 8 + (k % 8) * 48;
    nadpis(this, u"Канал " + rtl::IntToStr(k + 1), left, top, 180);
    kanaly[k] = vybor(this, left, top + 20, 180, {u"Пассивный", u"Активный"});
  }
  bProchitat = knopka(this, u"Прочитать", 8, 400, kShirinaKnopki, kVysotaKnopki, [this] { Prochitat(); });
  bUstanovit = knopka(this, u"Установить", 116, 400, kShirinaKnopki, kVysotaKnopki, [this] { Ustanovit(); });
  bVykhod = knopka_vykhod(this, 224, 400);
  forms::KeepDesignCentred(this);
  OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };

  DeviceKind& k = *deviceKind(kind::CIRN16);
  k.podpisi = podpisi_CIRN16;
  k.Sozdat = SozdatCIR16;
  k.Tabl = TablCIRN16;
  k.Sostoyanie = SostoiynCIRN16;
  zaregistrirovat(static_cast<OknoCIRN16*>(this));
  zaregistrirovatOknoVida(kind::CIRN16, this);
  F_CIRN16 = this;
}

TF_CIRN16::~TF_CIRN16() {
  zaregistrirovatOknoVida(kind::CIRN16, nullptr);
  if (okna().F_CIRN16 == this) zaregistrirovat(static_cast<OknoCIRN16*>(nullptr));
  if (F_CIRN16 == this) F_CIRN16 = nullptr;
}

void TF_CIRN16::ochistit() {
  for (auto* c : kanaly) c->SetItemIndex(-1);
}

void TF_CIRN16::FormShow(rtl::TObject*) {
  const String nomer = nomer_vybrannogo();
  // Choices made for one block are not offered for writing to another.
  if (nomer != nomer_) ochistit();
  nomer_ = nomer;
  // A call under way keeps routing its replies to the window that placed it.
  if (!link_zanyat()) tip_adresata = kind::CIRN16;
}

void TF_CIRN16::Prochitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon_kontrollera().empty()) return;
  tip_adresata = kind::CIRN16;
  otpravit(komanda(u"CRN", nomer_, u"u"));
}

void TF_CIRN16::poluchili_otvet_CIRN16(const String& s) {
  v_zhurnal(u"Получены уставки для ЦИРН16 № " + pole(s, 2, 3));
  for (int k = 1; k <= 16; ++k) kanaly[k - 1]->SetItemIndex(bukva(s, 5 + k) == u'0' ? 0 : 1);
}

void TF_CIRN16::Ustanovit() {
  std::vector<String> zapisi;
  for (int k = 1; k <= 16; ++k)
    if (const int i = kanaly[k - 1]->ItemIndex(); i >= 0)
      zapisi.push_back(
          kontr_summa_cr(u"#CRN" + nomer_ + u"U" + (k < 10 ? u"0" : u"") + rtl::IntToStr(k) + rtl::IntToStr(i)));
  if (zapisi.empty()) return;  // nothing chosen: no call for an empty queue
  // Deliberate: with no telephone nothing is sent: the queue and the routing stay as the last call left them.
  const String telefon = telefon_kontrollera();
  if (telefon.empty()) return;
  // While a call is under way the link refuses (with its message); the queue it sends from stays as it is.
  if (link_zanyat()) {
    nabrat(telefon, deistviya::UstavkaCIRN16);
    return;
  }
  nachat_ochered(kind::CIRN16);
  for (const String& z : zapisi) v_ochered(z);
  nabrat(telefon, deistviya::UstavkaCIRN16);
}

void TF_CIRN16::Peredacha_ustavok_CIRN16() { peredat_iz_ocheredi(); }

void TF_CIRN16::Povtor_CIRN16() { v_zvonok(komanda(u"CRN", nomer_, u"u")); }

}  // namespace devices
