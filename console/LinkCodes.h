#pragma once
// The modem link's codes, each named once: its stages (TForm2::algoritm) and the actions it sends when a data
// call connects (kod_deistviya). Every window that dials names its action here, and only the link changes its
// stage. The fields stay plain numbers holding these values, as the windows and the logs have always read them.
#include "platform/rtl/types.h"

namespace console {

// Stages of the link (TForm2::algoritm): they decide how a judged buffer is read.
namespace etap {
constexpr rtl::Integer PortZakryt = 0;      // the port was not opened by "Пуск": every buffer is dropped
constexpr rtl::Integer Inicializaciya = 1;  // the AT initialisation: an "OK" sends its next line
constexpr rtl::Integer Gotov = 2;           // the modem is initialised: dial results, calls, replies, hang-up
}  // namespace etap

// Queued actions (kod_deistviya): what the link sends once the data call is up, and again when a reply asks for
// the command once more. Code 6 is not used; a code not named here sends nothing.
namespace deistviya {
constexpr rtl::Integer Nichego = 0;              // an answered incoming call: the controller speaks first
constexpr rtl::Integer ChtenieKonfiguracii = 1;  // "!LTRc"
constexpr rtl::Integer Komanda = 2;              // podgotovlennaya_komanda
constexpr rtl::Integer Opros = 3;                // "!LTRT", the status request
constexpr rtl::Integer Vremya = 4;               // "!LTRt" + the workstation's time
constexpr rtl::Integer UstavkaDK7 = 5;           // the Дилок 7Т window's next queued setting
constexpr rtl::Integer UstavkaCIRN16 = 7;        // the ЦИРН16 window's next queued setting
constexpr rtl::Integer DataIVremya = 8;          // "!LTVD" + the workstation's date and time
constexpr rtl::Integer Nomera = 9;               // the next slot of the telephone list
constexpr rtl::Integer Sbros = 10;               // "!LTVbAT+CFUN=1,1"
constexpr rtl::Integer KadrDK7_2 = 11;           // the Дилок 7Т2 window's next queued frame
constexpr rtl::Integer SbrosNovyi = 12;          // "!LTRI"
}  // namespace deistviya

}  // namespace console
