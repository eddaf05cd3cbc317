#pragma once
// The link's handlers of the controller's reply letters that belong to a page of the controller window, each
// defined in the source of its page and found by its letter in the link's table (TForm2::po_bukve). A pair of
// letters is a write's reply (upper case, which the handler also logs) and a read's (lower case). `otvet` is the
// reply without its sum, its letter at 5.
#include "platform/rtl/types.h"

namespace console {

class TForm2;

namespace otvetyLtr {

using Obrabotchik = void (*)(TForm2& port, const rtl::AnsiString& otvet);

// "Настройка ЛТР40" (ltr40Nastroiki.cpp)
void Taimaut(TForm2& port, const rtl::AnsiString& otvet);        // 'A', 'a'
void Konfiguraciya(TForm2& port, const rtl::AnsiString& otvet);  // 'C', 'c'
void Period(TForm2& port, const rtl::AnsiString& otvet);         // 'E', 'e'
void OhranaLTR(TForm2& port, const rtl::AnsiString& otvet);      // 'O'
void Ustroistvo(TForm2& port, const rtl::AnsiString& otvet);     // 'o' a Дилок 7Т's guard, 'b' a device blocked
void Rezhim(TForm2& port, const rtl::AnsiString& otvet);         // 'R', 'r'
void Upravlenie(TForm2& port, const rtl::AnsiString& otvet);     // 'X', 'x'
// "Служебное" (ltr40Sluzhebnoe.cpp)
void Razresheniya(TForm2& port, const rtl::AnsiString& otvet);  // 'U', 'u'
void Versia(TForm2& port, const rtl::AnsiString& otvet);        // 'V'
void Vyhody(TForm2& port, const rtl::AnsiString& otvet);        // 'W' outputs set or a channel command, 'w'
// "ТОРИ-К", "ТОРИ-ПЧ" (ltr40Tori.cpp)
void ToriK(TForm2& port, const rtl::AnsiString& otvet);   // 'M', 'm'
void ToriPC(TForm2& port, const rtl::AnsiString& otvet);  // 'P', 'p'

}  // namespace otvetyLtr
}  // namespace console
