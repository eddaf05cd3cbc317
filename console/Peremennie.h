#pragma once
// Process-wide state of the console: the three record lists of the in-memory model, their records, and the
// routing variables through which a reply finds the window that asked. Everything starts zero, empty or false
// unless noted; resetProcessState() brings it back there (the main window at creation, tests before each case).
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "console/DeviceKinds.h"
#include "console/TDRecLst.h"
#include "platform/rtl/strings.h"

namespace console {

// Short string of at most N characters in the system code page: a length byte and N bytes, trivially copyable,
// so records holding it can live inside a TtdRecordList. Longer texts keep their first N characters.
template <int N>
struct ShortString {
  rtl::Byte len;
  char s[N];

  void setAnsi(std::string_view bytes) {
    len = static_cast<rtl::Byte>(bytes.size() < std::size_t(N) ? bytes.size() : std::size_t(N));
    std::memcpy(s, bytes.data(), len);
  }
  void set(std::u16string_view text) {
    // Most values are ASCII (numbers, times), the same bytes in the code page: copied without a conversion.
    // The rest is converted straight into the record, and only as far as it fits.
    const std::size_t n = text.size() < std::size_t(N) ? text.size() : std::size_t(N);
    std::size_t i = 0;
    // Four characters a step while they are ASCII: each one's low byte, packed.
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 4 <= n; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, sizeof w);
        if (w & 0xFF80FF80FF80FF80u) break;
        w = (w | w >> 8) & 0x0000FFFF0000FFFFu;
        const auto bytes = static_cast<std::uint32_t>(w | w >> 16);
        std::memcpy(s + i, &bytes, sizeof bytes);
      }
    }
    for (; i < n; ++i) {
      if (text[i] >= 0x80) {
        len = static_cast<rtl::Byte>(i + rtl::StringToAnsiPrefix(text.substr(i), s + i, std::size_t(N) - i));
        return;
      }
      s[i] = static_cast<char>(text[i]);
    }
    len = static_cast<rtl::Byte>(n);
  }
  // A value converted once, for one written to many rows.
  static ShortString of(std::u16string_view text) {
    ShortString z{};
    z.set(text);
    return z;
  }
  rtl::AnsiString ansi() const { return rtl::AnsiString(s, len); }
  rtl::String str() const { return rtl::AnsiToString(std::string_view(s, len)); }
};

// Parameter value of one device row (element of spisok_parametrov).
struct zapis_parametra {
  rtl::Integer id;        // device id
  rtl::Integer parametr;  // row number within the device, 0 = first row
  ShortString<20> znachenie;
  rtl::Byte sostoyanie;  // colour of the value cell: 0 white, 1 red, 2 silver, 3 lime, 4 fuchsia
};
static_assert(sizeof(zapis_parametra) == 32);

// Device record (element of spisok_ustroistv).
struct zapis_ustroistva {
  rtl::Integer id;                    // schetchik_ustroistv when added; the controller is 1
  rtl::Integer tip;                   // device kind (kind::)
  ShortString<3> nomer;               // address text on the controller's device line, "" for the controller
  ShortString<100> ustavki;           // last settings reply, kept by the device windows
  rtl::Integer edinitsa1, edinitsa2;  // per-channel display units, kept by the device windows
};
static_assert(sizeof(zapis_ustroistva) == 124);

// Tile row (element of spisok_plitki). The caption points into a constant caption table of the device kind:
// the list copies records bytewise, so it cannot hold an owned string. Deliberate: the pointer makes the record 32
// bytes long here (28 with a 32-bit pointer); nothing but the list reads its size.
struct Pr_par {
  const char16_t* nazvanie;
  ShortString<20> data;
  rtl::Byte avaria;
};
static_assert(std::is_trivially_copyable_v<zapis_parametra> && std::is_trivially_copyable_v<zapis_ustroistva> &&
              std::is_trivially_copyable_v<Pr_par>);

// ---- the model --------------------------------------------------------------------------------------------
extern TtdRecordList spisok_parametrov;    // of zapis_parametra
extern TtdRecordList spisok_ustroistv;     // of zapis_ustroistva; index 0 is the controller after "Пуск"
extern TtdRecordList spisok_plitki;        // of Pr_par: rows of the tile being drawn
extern rtl::Integer schetchik_ustroistv;   // id of the last device added
extern rtl::Integer vybrannoe_ustroistvo;  // index of the device whose tile was double-clicked, -1 none

// ---- routing and settings ---------------------------------------------------------------------------------
// Deliberate: the link's action code and the Дилок 7Т sequence's texts, the controller's page code and the ГЕЛТА
// decimal point belong to the link and the controller window, but are kept here with the rest of the routing: the
// device windows and the file editor set or read them too, and resetProcessState brings all of it back to its start at
// once. Nobody resets kod_stranitsy or tip_adresata after an exchange: they keep the value of the last window that set
// them, and the link's reply assembly and dispatch rely on that.
extern ShortString<6> imya_porta;
extern rtl::String tekst_ustroistva;
extern rtl::Integer shag_nomerov;
extern rtl::Integer tip_adresata;  // kind:: of the device whose relayed replies are expected
extern rtl::Integer nomer_v_ocheredi;
extern rtl::Integer posledni_v_ocheredi;  // -1 when the queue is empty
extern std::array<rtl::String, 22> ochered_ustavok;
extern bool ustanovit_vremya;
extern rtl::String vremya_kontrollera;
extern rtl::String podgotovlennaya_komanda;
extern rtl::AnsiString tekushchaya_stroka;
extern rtl::Integer ostalos_povtorov;
extern rtl::String teg_faila;
extern rtl::Integer kod_deistviya;  // queued action sent when the data call connects (LinkCodes.h)
extern rtl::String vtoraya_komanda, tretya_komanda;
extern rtl::Byte kod_stranitsy;        // page of the controller window that asked (0..7)
extern rtl::Integer sostoyanie_gelta;  // decimal point of the ГЕЛТА channel-1 value, -1 until learnt

// Page codes of kod_stranitsy.
namespace stranitsa {
constexpr rtl::Byte Nastroiki = 0, Ftp = 1, Skvazhiny = 2, Drenazh = 3, SHestSkvazhin = 4, Tori = 5, Redaktor = 6,
                    Vremya = 7;
}

void resetProcessState();

}  // namespace console
