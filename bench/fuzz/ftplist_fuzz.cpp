// Fuzz target for the FTP window's reading of a listing: the bytes as the server sent them are split into names,
// kept when they are the device's, ordered by time stamp and handed to the name loop, which starts the first fetch
// on a client that is not connected (it fails at once, as on a dropped session). A name the window asks the
// client to fetch must be one of the device's and a plain file name of the folder. The same bytes taken in blocks
// of the size the first byte gives, under a bound of a few names, must leave the same names as taken whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_check.h"
#include "console/RedFTP.h"
#include "platform/display/headless/headless.h"

namespace {

console::TForm6* Window() {
  static console::TForm6* form = [] {
    display::Headless();
    forms::Application->Initialize();
    auto* f = new console::TForm6(nullptr);
    f->AfterConstruction();
    f->Timer1->SetEnabled(false);
    console::nastroiki_ftp.imya_ustroistva.set("dev1");
    console::nastroiki_ftp.papka.set("/");
    console::nastroiki_ftp.stirat_prochitannye = true;
    return f;
  }();
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::TForm6* w = Window();
  w->FtpClient1->HostFileName.clear();
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  try {
    w->HandleListing(listing);
  } catch (rtl::Exception&) {
    // the fetch on the unconnected client
  }
  const rtl::String& name = w->FtpClient1->HostFileName;
  if (!name.empty()) check(console::TForm6::IsPlainFileName(rtl::StringToAnsi(name)) && name.starts_with(u"dev1-"));

  const auto kept = [&](std::size_t block) {
    console::TForm6::TSpisok spisok("dev1", 100);
    for (std::size_t at = 0; at < size; at += block)
      spisok.WriteBuffer(data + at, std::int64_t(std::min(block, size - at)));
    spisok.Konec();
    std::vector<std::string_view> names = spisok.Imena();
    std::sort(names.begin(), names.end());
    return std::vector<std::string>(names.begin(), names.end());
  };
  if (size > 0) check(kept(size) == kept(data[0] % 16 + 1));
  return 0;
}
