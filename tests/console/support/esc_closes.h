#pragma once
// Esc in a window that closes on it: from a field of each of its pages the window's modal loop ends with mrCancel,
// and a list dropped down takes the first Esc and only closes.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/forms/forms.h"
#include "platform/forms/lists.h"
#include "platform/win/winuser.h"
#include "skin/controls/sPageControl.h"

namespace console::test {

template <class Form>
struct EscCase {
  const char* what;
  skin::TsTabSheet* Form::*page;
  forms::TWinControl* (*field)(Form&);
  bool dropped;  // the field is a list, dropped down first
};

template <class Form, std::size_t N>
void ExpectEscClosesFromEach(Form& f, const EscCase<Form> (&cases)[N]) {
  const auto key = [](int vk) {
    win::PostMessageW(win::GetFocus(), win::WM_KEYDOWN, win::WPARAM(vk), 1);
    win::PostMessageW(win::GetFocus(), win::WM_KEYUP, win::WPARAM(vk), win::LPARAM(0xC0000001u));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int idle = 0;
    bool stillOpen = false;
    forms::Application->OnIdle = [&](rtl::TObject*, bool& done) {
      done = false;
      ++idle;
      if (idle == 1) {
        f.sPageControl1->SetActivePage(f.*c.page);
        c.field(f)->SetFocus();
        if (c.dropped) static_cast<forms::TCustomComboBox*>(c.field(f))->SetDroppedDown(true);
        key(win::VK_ESCAPE);
      } else if (idle == 2 && c.dropped) {
        stillOpen = f.Visible();
        key(win::VK_ESCAPE);
      } else if (idle > 2 || !c.dropped) {
        f.SetModalResult(forms::mrAbort);  // the key was handled and the window is still open
      }
    };
    EXPECT_EQ(f.ShowModal(), forms::mrCancel);
    forms::Application->OnIdle = nullptr;
    EXPECT_EQ(stillOpen, c.dropped) << "the first Esc in a dropped list only closes the list";
  }
}

}  // namespace console::test
