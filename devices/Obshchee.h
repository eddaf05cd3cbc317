#pragma once
// What the text-protocol device windows share: the relayed command frame, dialling a single command, the
// setting-transfer queue, input-error messages, fixed-position fields of status lines and replies, and the
// device record of the unit a window shows.
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "console/Elementy.h"
#include "console/LinkCodes.h"
#include "console/Okna.h"
#include "console/Peremennie.h"
#include "platform/rtl/types.h"
#include "skin/controls/sControls.h"

namespace devices {

using rtl::Integer;
using rtl::String;
using console::fokus_na;
using console::ne_menshe_proekta;
using console::knopka;
using console::kVysotaKnopki;
using console::nadpis;
using console::pole_vvoda;

// "!" + the inner frame of "#" + prefix + number + letters and data (sum and CR).
String komanda(const String& prefiks, const String& nomer, const String& tekst);
// The controller's telephone; empty: the buttons do nothing.
String telefon_kontrollera();
// podgotovlennaya_komanda := stroka and dial with deistviya::Komanda. False when there is no telephone or the link
// refused.
bool otpravit(const String& stroka);
// Dials with a queued action (deistviya::); false when the link refused or is not there.
bool nabrat(const String& telefon, Integer deistvie);
// A call is under way (or the modem is not ready): a dial would be refused. Writes check it before they touch
// the queue, which the call in progress may still be sending from.
bool link_zanyat();
// tekushchaya_stroka := stroka in the system code page; sent in the open call.
void v_zvonok(const String& stroka);

// Queue of setting writes: emptied for the kind, then filled in field order.
void nachat_ochered(Integer tip);
void v_ochered(const String& zapis);
// The current entry, "!" in front, sent in the open call.
void peredat_iz_ocheredi();

// Warning beep and a message box. With a field named, the focus then goes to it, so the operator corrects the input
// where it is wrong.
void oshibka_vvoda(const String& text, forms::TWinControl* pole = nullptr);

// Characters poz .. poz+dlina-1 (1-based) of the line without its closing CR; shorter or empty past the end.
String pole(const String& s, int poz, int dlina);
// The same field in place, for a caller that only reads it: valid while s is.
std::u16string_view pole_v(const String& s, int poz, int dlina);
// The character at 1-based poz, 0 past the end.
char16_t bukva(const String& s, int poz);

// Index in spisok_ustroistv of the device of that kind and number, -1 when the list no longer has it. Windows
// store replies by this rather than by the index of the tile that opened them, which a status message arriving
// meanwhile may have reused for another device.
Integer indeks_ustroistva(Integer tip, const String& nomer);
// Every row 0..strok-1 := text in red (the block error letters of ГЕЛТА and ЦИРН16).
void vse_stroki(Integer id, int strok, const String& text);
// Error letters of the ГЕЛТА and ЦИРН16 blocks, whose text fills every row; nullptr for any other character.
const char16_t* oshibka_bloka(char16_t c);
// "Замкнут" or "Разомкнут" as a row's value.
const console::ShortString<20>& kontakt(bool zamknut);
// A discrete input as its row's value: "0" and "2" closed, anything else open.
const console::ShortString<20>& zamknut(char16_t c);
// Row values of a table of texts, in the code page: the status parsers write them to rows at every status and take
// them converted once.
std::vector<console::ShortString<20>> v_kodirovke(std::span<const char16_t* const> teksty);
// The number of the device whose tile opened the window, "" when the index is stale.
String nomer_vybrannogo();

// Controls of the device windows, made by console's routines: a drop-down list with the items, nothing chosen.
skin::TsComboBox* vybor(forms::TWinControl* parent, int left, int top, int width,
                        std::initializer_list<const char16_t*> items);
// The device windows' buttons are this wide at 96 PPI.
constexpr int kShirinaKnopki = 100;
// "Выход", which closes the window. The windows are modal: Esc presses it, as it does the Cancel button of any
// dialog.
skin::TsButton* knopka_vykhod(forms::TCustomForm* okno, int left, int top);

}  // namespace devices
