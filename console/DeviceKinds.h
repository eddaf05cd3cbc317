#pragma once
// Registry of device kinds. The model and its parsers reach the device windows' routines (creating a device
// with its rows, a tile's rows, the status-line parser) through it; the device windows register their own
// routines and row captions into it. Until a window has registered, its kind uses the common routines below,
// which follow the device-page contract: every row "н/д" on creation, rows in caption order on a tile, and a
// status line that finds (or adds) its device and stamps row 0 with the time.
#include <functional>
#include <span>

#include "platform/rtl/types.h"

namespace console {

// Device kind codes: the kind of a device record, of a device line in a status reply, of tip_adresata.
namespace kind {
constexpr int Dilok7T = 0, DilokVL1 = 1, Dilok6Zh = 2, CIRN16 = 3, DilokKRE = 4, GELTA = 5, Dilok7T2 = 6, LTR40 = 9;
// Not a kind of its own: tip_adresata while the Дилок 7Т window runs a command sequence (start, stop, reset,
// compressor), whose replies the link answers with the sequence's next line.
constexpr int Dilok7TKomandy = -1;
}  // namespace kind

struct DeviceKind {
  int kod = -1;
  const char16_t* nazvanie = u"";            // tile caption name
  std::span<const char16_t* const> podpisi;  // one caption per parameter row; none for kinds without a window
  std::function<void(const rtl::String& nomer)> Sozdat;  // adds a device, all rows "н/д"
  std::function<void(rtl::Integer id)> Tabl;             // appends rows to spisok_plitki
  std::function<void(const rtl::String& stroka, const rtl::String& vremya)> Sostoyanie;  // status-line parser

  int strok() const { return static_cast<int>(podpisi.size()); }  // parameter rows of a device
};

// The entry of a kind code 0..9; nullptr for any other code. Device windows assign their routines here.
DeviceKind* deviceKind(int kod);
// Puts every kind back to its start entry (the common routines and placeholder captions).
void resetDeviceKinds();

// Common routines of the device-page contract, for the kind's own rows.
void sozdatUstroistvo(int kod, const rtl::String& nomer);
void tablUstroistva(int kod, rtl::Integer id);
// Steps shared by every status-line parser: the device's number from the line, its id (the device is added
// when missing, except for kind 1), row 0 := the time or vremya_kontrollera. Returns the id, -1 when the line
// is empty or the device is unknown and not added. Raises EConvertError for a kind-6 address that is not hex.
rtl::Integer nachaloStrokiSostoyaniya(int kod, const rtl::String& stroka, const rtl::String& vremya);
// Number text of a device line: characters 2-4, or for kind 6 characters 2-3 read as hexadecimal and written
// in decimal ("0A" gives "10"; anything but two hexadecimal digits raises EConvertError).
rtl::String nomerIzStroki(int kod, const rtl::String& stroka);

}  // namespace console
