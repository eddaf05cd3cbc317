#pragma once
// Access routines of the in-memory model. Windows read and write the model only through these; lookups
// return -1 or an empty text and never raise. They alone add and delete records: they keep beside the lists
// where each record stands, so that a lookup costs the same however many devices the model holds.
#include <string_view>

#include "console/Peremennie.h"

namespace console {

rtl::Integer naiti_po_id(rtl::Integer id);                                  // device index or -1
rtl::Integer naiti_ustroistvo(const rtl::String& nomer, rtl::Integer tip);  // device id or -1
rtl::Integer naiti_parametr(rtl::Integer id, rtl::Integer parametr);        // parameter index or -1
rtl::String poluchit_parametr(rtl::Integer id, rtl::Integer parametr);      // "" when absent
void zapisat_parametr(rtl::Integer id, rtl::Integer parametr, std::u16string_view tekst, rtl::Byte sostoyanie);
// The same with the value already in the code page (one value written to many rows is converted once).
void zapisat_parametr(rtl::Integer id, rtl::Integer parametr, const ShortString<20>& znachenie, rtl::Byte sostoyanie);
// Rows 0..strok-1 of a device written with one value, as zapisat_parametr writes each in turn.
void zapisat_stroki(rtl::Integer id, int strok, const ShortString<20>& znachenie, rtl::Byte sostoyanie);
// Empties both lists of the model.
void ochistit_model();
// Kind 9 starts a new model: both lists emptied and ids counted from 1 again. The new id is schetchik_ustroistv.
void dobavit_ustroistvo(rtl::Integer tip, const rtl::String& nomer);
void udalit_parametry(rtl::Integer id);
void udalit_ustroistva();                 // every device but the controller at index 0, with its parameters
rtl::Integer chislo_polevyh_ustroistv();  // devices but the controller at index 0

// Typed element access; the index must be valid (the record list's error otherwise).
inline zapis_ustroistva& ustroistvo(rtl::Integer index) { return spisok_ustroistv.Item<zapis_ustroistva>(index); }
inline zapis_parametra& parametr(rtl::Integer index) { return spisok_parametrov.Item<zapis_parametra>(index); }
inline Pr_par& stroka_plitki(rtl::Integer index) { return spisok_plitki.Item<Pr_par>(index); }

rtl::String nazvanie_ustroistva(rtl::Integer index);  // tile caption: kind name, " - ", number
void zapolnit_plitku(rtl::Integer index);             // spisok_plitki := the tile rows of that device

rtl::String stroka_do_cr(const rtl::String& tekst, int poz);  // from 1-based poz up to the next CR or the end

// Helpers for the fixed positions of status lines and replies, which may arrive cut short.
rtl::String bez_cr(const rtl::String& stroka);   // the line without a closing CR
char16_t simvol(const rtl::String& s, int poz);  // character at 1-based poz, 0 when the text is shorter
rtl::String v_dvoichnyi_kod(rtl::Integer v);     // binary digits, at least 16
bool tolko_cifry(std::u16string_view s);         // every character is 0-9 (an empty text too)
// "hh:mm:ss" of the six digits hhmmss at 1-based poz; empty when those six characters are not all digits, so
// that a damaged time field is never shown as a time.
rtl::String vremya_iz_cifr(const rtl::String& s, int poz);

}  // namespace console
