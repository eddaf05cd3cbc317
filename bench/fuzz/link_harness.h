#pragma once
// What the fuzz targets of the modem link's readers share: the link window on a pseudo-terminal (what it sends is
// read back and dropped) with every message box answered, and the feeding of an input cut at 0xFF bytes into
// received buffers, each judged by the link's 300 ms timer or handed to the reply assembly directly.
#include <functional>
#include <string>

#include "bench/fuzz/fuzz_check.h"
#include "console/Port.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/dialog.h"
#include "platform/win/winuser.h"
#include "tools/pty_peer.h"

namespace fuzz {

// The headless display on the virtual clock, with message boxes and dialogs answered OK.
inline void QuietDesktop() {
  display::Headless();
  rtl::clock::UseVirtualTime(true);
  win::SetMessageBoxHook([](const win::MessageBoxRequest&) { return win::IDOK; });
  forms::SetMessageDlgHook(
      [](forms::TForm*, const rtl::String&, forms::TMsgDlgType, forms::TMsgDlgButtons) { return forms::mrOk; });
}

// The link window with its port open on Peer's side of the pseudo-terminal.
inline void OpenLink(tools::PtyPeer& Peer) {
  tools::UsePorts({Peer.SlavePath()});
  console::Form2 = new console::TForm2(nullptr);
  console::Form2->AfterConstruction();
  console::Form2->BComPort1->SetPort(u"COM1");
  console::Form2->BComPort1->Open();
  // Each timer makes its hidden window when first enabled; do that here, outside the inputs' leak checks.
  for (forms::TTimer* t : {console::Form2->Timer1, console::Form2->Timer2, console::Form2->Timer3,
                           console::Form2->Timer4, console::Form2->Timer5}) {
    t->SetEnabled(true);
    t->SetEnabled(false);
  }
}

inline void Pump() {
  win::MSG m;
  while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&m);
}

// Rest cut at 0xFF bytes into up to 16 received buffers (Buffer makes each piece the link's buffer), each judged
// by the link's timer when ByTimer says so for its step (1, 2, ...), else handed to the reply assembly, which must
// empty the buffer. Only the conversion error of a non-numeric field may escape. Afterwards whatever the timers
// still hold (time-out, hang-up) runs out too.
inline void FeedBuffers(tools::PtyPeer& Peer, const std::string& Rest,
                        const std::function<std::string(const std::string&)>& Buffer,
                        const std::function<bool(int)>& ByTimer) {
  using console::Form2;
  std::size_t from = 0;
  int step = 0;
  while (from <= Rest.size() && step++ < 16) {
    std::size_t to = Rest.find('\xFF', from);
    if (to == std::string::npos) to = Rest.size();
    Form2->buf = Buffer(Rest.substr(from, to - from));
    try {
      if (ByTimer(step)) {
        Form2->Timer3->SetEnabled(true);
        rtl::clock::Advance(300);
        Pump();
      } else {
        Form2->razbor_otveta();
        check(Form2->buf.empty());
      }
    } catch (const rtl::EConvertError&) {
    }
    Peer.Read();
    // The initialisation's answer time-out closes the port after four rounds; that is not what is fuzzed.
    Form2->Timer1->SetEnabled(false);
    from = to + 1;
  }
  rtl::clock::Advance(35000);
  Pump();
  Peer.Read();
  for (forms::TTimer* t : {Form2->Timer1, Form2->Timer2, Form2->Timer4, Form2->Timer5}) t->SetEnabled(false);
}

}  // namespace fuzz
