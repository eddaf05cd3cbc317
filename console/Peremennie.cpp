#include "console/Peremennie.h"

#include "console/Upravlenie_Spiskom.h"

namespace console {

TtdRecordList spisok_parametrov(sizeof(zapis_parametra));
TtdRecordList spisok_ustroistv(sizeof(zapis_ustroistva));
TtdRecordList spisok_plitki(sizeof(Pr_par));
rtl::Integer schetchik_ustroistv = 0;
rtl::Integer vybrannoe_ustroistvo = -1;

ShortString<6> imya_porta{};
rtl::String tekst_ustroistva;
rtl::Integer shag_nomerov = 0;
rtl::Integer tip_adresata = 0;
rtl::Integer nomer_v_ocheredi = 0;
rtl::Integer posledni_v_ocheredi = -1;
std::array<rtl::String, 22> ochered_ustavok;
bool ustanovit_vremya = false;
rtl::String vremya_kontrollera;
rtl::String podgotovlennaya_komanda;
rtl::AnsiString tekushchaya_stroka;
rtl::Integer ostalos_povtorov = 0;
rtl::String teg_faila;
rtl::Integer kod_deistviya = 0;
rtl::String vtoraya_komanda, tretya_komanda;
rtl::Byte kod_stranitsy = 0;
rtl::Integer sostoyanie_gelta = -1;

void resetProcessState() {
  ochistit_model();
  spisok_plitki.Clear();
  schetchik_ustroistv = 0;
  vybrannoe_ustroistvo = -1;
  imya_porta = {};
  tekst_ustroistva.clear();
  shag_nomerov = 0;
  tip_adresata = 0;
  nomer_v_ocheredi = 0;
  posledni_v_ocheredi = -1;
  ochered_ustavok = {};
  ustanovit_vremya = false;
  vremya_kontrollera.clear();
  podgotovlennaya_komanda.clear();
  tekushchaya_stroka.clear();
  ostalos_povtorov = 0;
  teg_faila.clear();
  kod_deistviya = 0;
  vtoraya_komanda.clear();
  tretya_komanda.clear();
  kod_stranitsy = 0;
  sostoyanie_gelta = -1;
}

}  // namespace console
