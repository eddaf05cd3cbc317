#pragma once
// The controller's commands and replies as texts: what each page of the controller window (ltr40.h) sends and what
// it reads out of each reply, as plain functions over strings and values. The pages only move values between these
// and their controls; nothing here knows a window. Positions are 1-based as the protocol counts them; a reply is
// its text without the checksum, its letter at 5 and its data from 6. No function reads outside its text: a field
// that is missing or bad is reported as such, never read past the end.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rtl/types.h"

namespace console::kod {

using rtl::Char;
using rtl::Integer;
using rtl::String;

constexpr Char CR = u'\r';

// The configuration's kinds and speeds in the order of their digit; the well systems in the order of their choice.
extern const std::array<const char16_t*, 7> kTipy;
extern const std::array<const char16_t*, 4> kSkorosti;
extern const std::array<const char16_t*, 4> kSistemy;

// ---- fields ----------------------------------------------------------------------------------------------------

// Character i of s; 0 outside it.
Char sim(const String& s, std::size_t i);
// Characters from..from+n-1, all of which must be there.
std::optional<String> pole(const String& s, std::size_t from, std::size_t n);
String flag(bool b);
bool edinica(Char c);  // a flag position means "on" unless it is "0"
int cifra(Char c);     // the digit's value; -1 for anything else
// Text after the first occurrence of the tag up to the next CR or the end; nothing when the tag is absent.
std::optional<String> teg(const String& otvet, const String& t);
String padL(const String& s, std::size_t n);  // leading zeros up to n characters
// s in a field of n digits with leading zeros; nothing when it does not fit or holds anything but digits.
std::optional<String> vPole(const String& s, std::size_t n);
// A level on the wire: the integer of the digits with one "0" appended (the platform's conversion error when the
// text is not a number).
String urovenNaProvod(const String& cifry);
// A level from the wire: its last character removed, padded to three digits.
String urovenSProvoda(const String& v);
std::vector<String> razrezat(const String& s, Char by);

// ---- commands --------------------------------------------------------------------------------------------------

// The fixed read commands.
namespace zapros {
inline const String Rezhim = u"!LTVr", Period = u"!LTRe", Taimaut = u"!LTRa", Upravlenie = u"!LTRx";
inline const String Telefony = u"!LTRf";  // also the first read of the well and drainage pages
inline const String Ftp = u"!LTVf<ftp>", Upr6 = u"!LTVf<options>", Ntp = u"!LTVf<ntp>";
inline const String ToriK = u"!LTRm", ToriPC = u"!LTRp", Vyhody = u"!LTRw", Versia = u"!LTRV";
}  // namespace zapros

// A command built from the operator's fields, or the first field (numbered as each builder says) that is refused.
struct Komanda {
  String tekst;
  int plohoe = -1;
  bool postroena() const { return plohoe < 0; }
};

String komandaRezhima(const std::array<bool, 6>& rezhimy);
String komandaOhrany(bool snyat);
Komanda komandaPerioda(const String& period, const String& pauza);  // 0 the period, 1 the pause
std::optional<String> komandaTaimauta(const String& taimaut);
String komandaUpravleniya(int vybor);
String komandaVyhodov(const std::array<bool, 8>& vyhody);
String komandaKanala(bool pusk, int kanal);  // kanal 0..7
String komandaRazreshenii(int nomer);        // nomer 1..5
// A permissions line of a reply made the command that sets it: "$" and the read letter "u" become "!" and "U".
String razreshenieVKomandu(String stroka);
Komanda komandaNtp(const String& server, const String& zona);  // 0 the server, 1 the zone
// Slot k's write: ten digits beginning with 9 and the SMS and CSD flags; zeros for a number not beginning with 9.
// Nothing for one beginning with 9 that is not ten digits long.
std::optional<String> komandaNomera(int k, const String& cifry, bool sms, bool csd);

// A configuration row as the grid shows it: kind, speed, number, activity flag.
struct StrokaKonfig {
  String tip, skorost, nomer, flag;
};
Komanda komandaKonfig(const std::vector<StrokaKonfig>& stroki);  // 0 a kind not known, 1 a speed not known
// Nothing for a kind not in kTipy.
std::optional<String> komandaBlokirovki(bool zablokirovat, const String& tip, const String& nomer);
String komandaOhranyDK7(bool snyat, const String& nomer);

struct Ftp {
  bool vkl = false;
  rtl::Int64 period = 0, port = 0;
  String imya, papka, adres, profil, polzovatel, parol;
};
Komanda komandaFtp(const Ftp& f);  // 0 the name, 1 the address, 2 the user, 3 the password, 4 the profile empty

// The well, drainage and six-well blocks as the pages keep them (index 0 unused).
using Skv = std::array<String, 14>;
using Drn = std::array<String, 16>;
using Upr6 = std::array<String, 18>;
String komandaSkv(const Skv& s);
String komandaDrn(const Drn& s);
String komandaUpr6(const Upr6& s);

struct ToriK {
  bool bashnya = false, rotaciya = false, razreshena = false, diskret = false, upravlenie = false;
  String datchik;
  std::array<String, 14> urovni;  // lower 1..6, upper 1..6, lower and upper emergency
  std::array<bool, 8> tk{};
  int rezhim = 0, kanal = 0;  // the choices' indices
  String zaderzhka, maks;
};
Komanda komandaToriK(const ToriK& k);  // 0..13 a level, 14 the delay, 15 the maximum

struct ToriPC {
  bool rotaciya = false;
  std::array<String, 5> izmereniya;  // items 2..6
  int kanal = 0;                     // the choice's index
  std::array<String, 6> pravka;      // items 8..13
};
Komanda komandaToriPC(const ToriPC& p);  // 0..4 items 2..6, 5..10 items 8..13

// ---- replies ---------------------------------------------------------------------------------------------------

std::array<bool, 6> rezhimIzOtveta(const String& otvet);  // flags missing at the end are off
struct Period {
  std::optional<Integer> period, pauza;  // no pause without the period
};
Period periodIzOtveta(const String& otvet);
std::optional<Integer> taimautIzOtveta(const String& otvet);
int upravlenieIzOtveta(const String& otvet);                // the digit at 6; -1 for none
std::vector<bool> vyhodyIzOtveta(const String& otvet);      // at most 8; fewer when the reply is short
String dannyeOtveta(const String& otvet);                   // everything from 6
std::array<String, 5> nomeraIzOtveta(const String& otvet);  // each 12: ten digits, the SMS and CSD flags
std::array<String, 5> slotyIzOtveta(const String& otvet);   // the slots as they come, CR between them

struct ZapisKonfig {
  int tip, skorost;  // the digits (-1 for none)
  String nomer;
  std::optional<Char> flag;  // from the "V" part after the entries, when it carries one for this row
};
// The entries of a configuration reply; nothing when its count is negative. Only whole entries count. The count's
// conversion error is raised as the platform raises it.
std::optional<std::vector<ZapisKonfig>> razborKonfig(const String& otvet);

// A number's tag: whether it is there, whether it holds a number, and the number.
struct ChisloTega {
  bool est = false, chislo = false;
  Integer n = 0;
};
struct OtvetFtp {
  std::optional<String> vkl, imya, adres, profil, polzovatel, parol, papka;
  ChisloTega period, port;
};
OtvetFtp razborFtp(const String& otvet);

// The well reply read into s: fields 1..12 anew, 13 (the level sensor) only when the reply carries it.
void razborSkv(const String& otvet, Skv& s);
Drn razborDrn(const String& otvet);
Upr6 razborUpr6(const String& otvet);

// The well block as its choices show it (-1: no choice); nothing when a level is not a number.
struct VidSkv {
  int nasosy, rol, sistema, tip;
  std::array<int, 2> sms;  // the SMS box numbers 1..5; others are none
  int rotaciya;
};
std::optional<VidSkv> vidSkv(const Skv& s);
int datchikSkv(const Skv& s);

struct VidDrn {
  bool vkl, kanal1, rotaciya;
  std::array<std::optional<std::pair<String, String>>, 7> urovni;
  std::optional<String> avarNizh, avarVerh;
  String gidroudar, dk7;
  // The SMS box numbers: none without a ";", plokhieSms when either side is not a number.
  std::optional<std::pair<Integer, Integer>> sms;
  bool plokhieSms;
};
VidDrn vidDrn(const Drn& s);

struct VidUpr6 {
  int rezhim;
  std::vector<bool> skvazhiny;  // as many as the field holds, up to 6: fewer is a read error
  std::array<String, 2> datchiki;
  bool aktiv1, aktiv2;
  std::array<String, 6> nizhnie, verhnie;
  bool rotaciya;
  std::vector<bool> vhody;  // as many as the field holds, up to 7: fewer is a read error
  bool sms;
};
VidUpr6 vidUpr6(const Upr6& s);

// The ТОРИ replies are read field by field; a field missing or bad ends the reading with `oshibka`, the fields
// before it read. A ТОРИ-К reply without the second part ends early without an error (`korotkii`).
struct OtvetToriK {
  std::optional<bool> bashnya, rotaciya;
  std::optional<String> datchik;
  std::vector<String> urovni;
  std::optional<bool> razreshena;
  bool korotkii = false;
  std::optional<std::array<bool, 4>> tk14;
  std::optional<bool> diskret, rezhim2;
  std::optional<int> kanal;  // the channel's index; -1 for a digit naming no channel
  std::optional<bool> upravlenie;
  std::optional<String> zaderzhka;
  std::optional<std::array<bool, 4>> tk58;
  std::optional<String> maks;
  bool oshibka = false;
};
OtvetToriK razborToriK(const String& otvet);

struct OtvetToriPC {
  std::optional<bool> rotaciya;
  std::vector<String> izmereniya;
  std::optional<int> kanal;
  std::vector<String> pravka;
  bool oshibka = false;
};
OtvetToriPC razborToriPC(const String& otvet);

}  // namespace console::kod
