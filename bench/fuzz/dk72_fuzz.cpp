// Fuzz target for the Дилок 7Т2 page's Modbus reply parsing. The first byte chooses the pending request and the
// register map; the rest is the reply text as the link hands it over (each byte one character of code page
// 1251). The same text also goes through the status-line decoder and the reply-file check. Nothing may raise
// except the status decoder's conversion error for an address that is not hexadecimal, and every stored value
// must stay in its register's range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_check.h"
#include "console/DeviceKinds.h"
#include "console/Kontroller.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Dilok7t2.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace {

struct NoLink : devices::Svyaz7t2 {
  bool nabor_nomera(const rtl::String&, rtl::Integer) override { return true; }
  void pered_com() override {}
  void otboi() override {}
} link;

devices::TForm9* form() {
  static devices::TForm9* f = [] {
    display::Headless();
    rtl::clock::UseVirtualTime(true);
    forms::SetMessageDlgHook(
        [](forms::TForm*, const rtl::String&, forms::TMsgDlgType, forms::TMsgDlgButtons) { return forms::mrOk; });
    devices::ustanovit_svyaz(&link);
    auto* form = new devices::TForm9(nullptr);
    form->AfterConstruction();
    console::SozdatLTR(u"89001234567");
    devices::SozdatDK7_2(u"17");
    form->nomer = u"17";
    return form;
  }();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  form();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  devices::TForm9* f = form();
  f->Komanda = data[0] % 24;
  f->versia_DK72 = data[0] & 0x80 ? 27 : 26;
  console::nomer_v_ocheredi = 0;
  console::posledni_v_ocheredi = 1;
  const rtl::String text = rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  f->RazbotOtveta(text);
  for (const rtl::String& u : devices::ustavki_DK72) {
    rtl::Integer v = 0;
    check(rtl::TryStrToInt(u, v) && v >= -32768 && v <= 32767);
  }
  for (rtl::Integer k : devices::koef_yustirovki) check(k >= 0 && k <= 65535);
  for (rtl::Integer b : devices::statistika_DK72.bufer) check(b >= 0 && b <= 255);
  check(devices::statistika_DK72.oshibki_mladshie.size() == 16 &&
        devices::statistika_DK72.oshibki_starshie.size() == 16);
  for (int n : {1, 10, 36, 39}) devices::modbus::polnyi_otvet_chteniya(text, n);
  try {
    devices::Rszbor_DK7_2(text, u"");
  } catch (const rtl::EConvertError&) {
  }
  win::MSG m;  // what the controls posted, so that nothing piles up between inputs
  while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&m);
  check(console::spisok_parametrov.Count() < 100000);
  if (console::spisok_ustroistv.Count() > 200) {  // keep the model small across runs
    console::SozdatLTR(u"89001234567");
    devices::SozdatDK7_2(u"17");
  }
  return 0;
}
