// Fuzz target for the status-message and event-list parsers. The first byte chooses whether the model holds
// a controller and how the rest is decoded (code page 1251 bytes or UTF-16 units); the text then goes through
// both parsers and the text-message path. Afterwards the model must be whole: every parameter belongs to a
// device, every device's tile can be filled, and nothing escapes the parsers.
#include <cstddef>
#include <cstdint>

#include "bench/fuzz/fuzz_check.h"
#include "console/DeviceKinds.h"
#include "console/Kontroller.h"
#include "console/Razbor.h"
#include "console/Upravlenie_Spiskom.h"

namespace {

void checkModel() {
  using namespace console;
  for (rtl::Integer p = 0; p < spisok_parametrov.Count(); ++p) check(naiti_po_id(parametr(p).id) >= 0);
  for (rtl::Integer i = 0; i < spisok_ustroistv.Count(); ++i) {
    const zapis_ustroistva& u = ustroistvo(i);
    check(u.nomer.len <= 3 && u.id >= 1 && u.id <= schetchik_ustroistv);
    nazvanie_ustroistva(i);
    zapolnit_plitku(i);
    if (u.tip != kind::LTR40) check(spisok_plitki.Count() == deviceKind(u.tip)->strok());
    for (rtl::Integer r = 0; r < spisok_plitki.Count(); ++r) check(stroka_plitki(r).data.len <= 20);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  rtl::String text;
  if (mode & 2) {
    for (std::size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  } else {
    text = rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  console::resetProcessState();
  if (mode & 1) console::SozdatLTR(u"89001234567");
  console::razbor_sostoyaniya(text);
  checkModel();
  console::razbor_sobytii(text);
  checkModel();
  console::razobratTekstSoobshcheniya(text);
  checkModel();
  return 0;
}
