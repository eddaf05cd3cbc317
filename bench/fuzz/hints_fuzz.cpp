// Fuzz target for the hint template stream ("AShh"). The input is read as a template stream; a stream read whole
// adds one template, anything else shows the format message and adds nothing (a picture that does not decode
// raises the image reader's error instead, and adds nothing either). A template that was read is
// written out again and that stream must read back whole, so a hostile stream cannot leave a template behind that
// the component itself could not store.
#include <cstddef>
#include <cstdint>

#include "bench/fuzz/fuzz_check.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/winuser.h"
#include "skin/controls/acAlphaHints.h"

namespace {

int messages = 0;

skin::TsAlphaHints& hints() {
  static skin::TsAlphaHints* h = [] {
    display::Headless();
    rtl::clock::UseVirtualTime(true);
    win::SetMessageBoxHook([](const win::MessageBoxRequest&) {
      ++messages;
      return win::IDOK;
    });
    skin::StartHintTemplates();
    return new skin::TsAlphaHints(nullptr);
  }();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skin::TsAlphaHints& h = hints();
  h.Templates()->Clear();
  messages = 0;
  rtl::TMemoryStream stream;
  if (size) stream.WriteBuffer(data, static_cast<rtl::Int64>(size));
  skin::TacHintTemplate* t = nullptr;
  try {
    t = h.LoadFromStream(&stream);
  } catch (const rtl::Exception&) {
    check(h.Templates()->Count() == 0 && messages == 0);
    return 0;
  }
  check((t != nullptr) == (h.Templates()->Count() == 1));
  check((t == nullptr) == (messages == 1));
  if (!t) return 0;
  h.SetTemplateIndex(t->Index());
  rtl::TMemoryStream again;
  h.SaveToStream(&again);
  check(h.LoadFromStream(&again) != nullptr);
  check(h.Templates()->Count() == 2 && messages == 0);
  return 0;
}
