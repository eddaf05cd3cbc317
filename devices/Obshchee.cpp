#include "devices/Obshchee.h"

#include <algorithm>
#include <array>

#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace devices {

using namespace console;

String komanda(const String& prefiks, const String& nomer, const String& tekst) {
  return u"!" + kontr_summa_cr(u"#" + prefiks + nomer + tekst);
}

String telefon_kontrollera() { return poluchit_parametr(1, 0); }

bool nabrat(const String& telefon, Integer deistvie) { return Form2 && Form2->nabor_nomera(telefon, deistvie); }

bool otpravit(const String& stroka) {
  const String telefon = telefon_kontrollera();
  if (telefon.empty()) return false;
  podgotovlennaya_komanda = stroka;
  return nabrat(telefon, deistviya::Komanda);
}

bool link_zanyat() { return Form2 && Form2->zanayt; }

void v_zvonok(const String& stroka) {
  tekushchaya_stroka = rtl::StringToAnsi(stroka);
  if (Form2) Form2->pered_com();
}

void nachat_ochered(Integer tip) {
  tip_adresata = tip;
  ochered_ustavok.fill(String());
  nomer_v_ocheredi = 0;
  posledni_v_ocheredi = -1;
}

void v_ochered(const String& zapis) {
  if (posledni_v_ocheredi + 1 >= Integer(ochered_ustavok.size())) return;
  ochered_ustavok[++posledni_v_ocheredi] = zapis;
}

void peredat_iz_ocheredi() {
  if (nomer_v_ocheredi < 0 || nomer_v_ocheredi >= Integer(ochered_ustavok.size())) return;
  v_zvonok(u"!" + ochered_ustavok[nomer_v_ocheredi]);
}

void oshibka_vvoda(const String& text, forms::TWinControl* pole) {
  win::MessageBeep(0x10);
  forms::ShowMessage(text);
  fokus_na(pole);
}

namespace {
// The line's length without its closing CR. The parsers take some twenty fields of every line of every status: the
// fields are read in place rather than from a copy of the line without its CR.
std::size_t dlinaBezCr(const String& s) { return s.size() - (!s.empty() && s.back() == u'\r'); }
}  // namespace

String pole(const String& s, int poz, int dlina) { return String(pole_v(s, poz, dlina)); }

std::u16string_view pole_v(const String& s, int poz, int dlina) {
  // As Copy: a start before the first character is the first, without shortening the count.
  const std::size_t nachalo = std::size_t(std::max(poz, 1) - 1), konec = dlinaBezCr(s);
  if (nachalo >= konec || dlina <= 0) return {};
  return std::u16string_view(s).substr(nachalo, std::min(std::size_t(dlina), konec - nachalo));
}

char16_t bukva(const String& s, int poz) {
  return poz >= 1 && std::size_t(poz) <= dlinaBezCr(s) ? s[std::size_t(poz) - 1] : u'\0';
}

Integer indeks_ustroistva(Integer tip, const String& nomer) {
  const Integer id = naiti_ustroistvo(nomer, tip);
  return id < 0 ? -1 : naiti_po_id(id);
}

void vse_stroki(Integer id, int strok, const String& text) {
  for (int i = 0; i < strok; ++i) zapisat_parametr(id, i, text, 1);
}

const char16_t* oshibka_bloka(char16_t c) {
  switch (c) {
    case u'B': return u"Заблокирован";
    case u'C': return u"Неверный код команды";
    case u'K': return u"Неверный код канала";
    case u'S': return u"Ошибка связи";
    default: return nullptr;
  }
}

const console::ShortString<20>& kontakt(bool zamknut) {
  // Written to the inputs' rows of every block at every status: converted to the code page once.
  static const auto teksty = v_kodirovke(std::array{u"Разомкнут", u"Замкнут"});
  return teksty[zamknut];
}

const console::ShortString<20>& zamknut(char16_t c) { return kontakt(c == u'0' || c == u'2'); }

std::vector<console::ShortString<20>> v_kodirovke(std::span<const char16_t* const> teksty) {
  std::vector<console::ShortString<20>> v;
  for (const char16_t* t : teksty) v.push_back(console::ShortString<20>::of(t));
  return v;
}

String nomer_vybrannogo() {
  return vybrannoe_ustroistvo >= 0 && vybrannoe_ustroistvo < spisok_ustroistv.Count()
             ? ustroistvo(vybrannoe_ustroistvo).nomer.str()
             : String();
}

skin::TsComboBox* vybor(forms::TWinControl* parent, int left, int top, int width,
                        std::initializer_list<const char16_t*> items) {
  auto* c = sozdat<skin::TsComboBox>(parent, left, top, width, kVysotaPolya);
  c->SetStyle(forms::TComboBoxStyle::csDropDownList);
  for (const char16_t* i : items) c->Items()->Add(i);
  return c;
}

skin::TsButton* knopka_vykhod(forms::TCustomForm* okno, int left, int top) {
  skin::TsButton* b = knopka(okno, u"Выход", left, top, kShirinaKnopki, kVysotaKnopki, [okno] { okno->Close(); });
  b->SetCancel(true);
  return b;
}

}  // namespace devices
