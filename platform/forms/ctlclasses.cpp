// One registration for the window classes of the standard controls, text-input and common controls alike.
#include "platform/forms/comctl_internal.h"
#include "platform/forms/controls.h"
#include "platform/forms/stdctl_internal.h"

namespace forms {

void RegisterControlClasses() {
  static const bool done = [] {
    struct Cls {
      const char16_t* name;
      win::WNDPROC proc;
      win::UINT style;
      win::UINT_PTR cursor;
      int background;  // a system colour index, or -1 for none
    };
    constexpr win::UINT kRedraw = win::CS_HREDRAW | win::CS_VREDRAW;
    // The combo box's drop-down list is a list box in a popup window.
    for (const Cls& c :
         {Cls{u"Edit", stdctl::EditProc, win::CS_DBLCLKS, win::IDC_IBEAM, win::COLOR_WINDOW},
          Cls{u"RichEdit20W", stdctl::RichEditProc, win::CS_DBLCLKS, win::IDC_IBEAM, win::COLOR_WINDOW},
          Cls{u"ListBox", stdctl::ListBoxProc, win::CS_DBLCLKS, win::IDC_ARROW, win::COLOR_WINDOW},
          Cls{u"ComboLBox", stdctl::ListBoxProc, win::CS_DBLCLKS | win::CS_SAVEBITS, win::IDC_ARROW, win::COLOR_WINDOW},
          Cls{u"ComboBox", stdctl::ComboBoxProc, win::CS_DBLCLKS | kRedraw, win::IDC_ARROW, win::COLOR_WINDOW},
          Cls{u"msctls_updown32", stdctl::UpDownProc, kRedraw, win::IDC_ARROW, win::COLOR_BTNFACE},
          Cls{u"SysTabControl32", comctl::TabProc, win::CS_DBLCLKS | kRedraw, win::IDC_ARROW, -1},
          Cls{u"msctls_statusbar32", comctl::StatusProc, win::CS_DBLCLKS | kRedraw, win::IDC_ARROW, -1},
          Cls{u"msctls_trackbar32", comctl::TrackProc, win::CS_DBLCLKS | kRedraw, win::IDC_ARROW, -1}}) {
      win::WNDCLASSW wc;
      wc.style = c.style | win::CS_GLOBALCLASS;
      wc.lpfnWndProc = c.proc;
      wc.hCursor = win::LoadCursorW(nullptr, win::MAKEINTRESOURCEW(c.cursor));
      if (c.background >= 0)
        wc.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<win::UINT_PTR>(c.background + 1));
      wc.lpszClassName = c.name;
      win::RegisterClassW(&wc);
    }
    return true;
  }();
  (void)done;
}

}  // namespace forms
