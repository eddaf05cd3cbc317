#pragma once
// Fixture of the check control tests: the engine's test skin with three-frame check and radio images and a coloured
// "GROUPBOX" section, loaded by a manager (or no manager at all), a shown form, and pixel reads. Header only: a test
// using it links the engine's test skin and manager fixture (see CMakeLists.txt).
#include <cstdint>
#include <string>

#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

namespace checktest {

constexpr forms::TColor kGroupBoxColor = 0xC00000;  // TColor of the "GROUPBOX" section

class CheckForm : public managertest::ManagerTest {
 protected:
  // Sections: more sections of the skin's options.
  void Start(bool Skin, const std::string& Sections = {}) {
    if (Skin) {
      testskin::Skin s = testskin::StandardSkin();
      testskin::AddCheckImages(s);
      s.options += "[GROUPBOX]\r\nCOLOR=" + std::to_string(static_cast<long>(kGroupBoxColor)) + "\r\n" + Sections;
      const std::u16string dir = TempFolder();
      testskin::WriteFolder(s, rtl::StringToUtf8(dir), "Checks");
      manager = NewManager();
      manager->SetSkinDirectory(dir);
      manager->SetSkinName(u"Checks");
      ASSERT_TRUE(manager->IsActive());
    }
    form = new forms::TForm(forms::Application);
    form->SetBounds(0, 0, 300, 200);
    form->Show();
  }
  // A control of class T on the form (or Parent), constructed the way the class library finishes a component.
  template <class T>
  T* New(const forms::TRect& R, forms::TWinControl* Parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(Parent ? Parent : form);
    c->AfterConstruction();
    c->SetBoundsRect(R);
    c->HandleNeeded();
    return c;
  }
  // 0xRRGGBB of a pixel of a 32-bit bitmap.
  static std::uint32_t Rgb(forms::TBitmap* Bmp, int X, int Y) { return skin::GetPixel32(Bmp, X, Y) & 0xFFFFFF; }
  // Equal colours, each channel allowed one step off: opaque pixels blended by their alpha round down by one.
  static ::testing::AssertionResult Blended(std::uint32_t Actual, std::uint32_t Expected) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((Actual >> shift) & 0xFF), e = static_cast<int>((Expected >> shift) & 0xFF);
      if (a < e - 1 || a > e + 1)
        return ::testing::AssertionFailure() << std::hex << "0x" << Actual << " is not 0x" << Expected;
    }
    return ::testing::AssertionSuccess();
  }
  // A 32-bit strip of frames W x H each, frame k of colour Colors[k].
  static forms::TBitmap* Strip(int W, int H, std::initializer_list<std::uint32_t> Colors) {
    forms::TBitmap* b = skin::NewBitmap32(W * static_cast<int>(Colors.size()), H);
    int k = 0;
    for (std::uint32_t c : Colors) {
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) skin::SetPixel32(b, k * W + x, y, 0xFF000000u | c);
      ++k;
    }
    return b;
  }
  // 0xRRGGBB of the form's image on the screen at a client point of C, after everything due is painted.
  std::uint32_t ScreenPixel(forms::TControl* C, int X, int Y) {
    Pump();
    win::UpdateWindow(form->Handle());
    win::RECT r{};
    win::GetWindowRect(form->Handle(), &r);
    auto& screen = display::Headless();
    for (auto id : screen.Surfaces())
      if (auto st = screen.State(id); st && st->config.visible && st->config.x == r.left && st->config.y == r.top) {
        const forms::TPoint p = C->ClientToScreen({X, Y});
        return screen.Pixel(id, p.x - st->config.x, p.y - st->config.y) & 0xFFFFFF;
      }
    ADD_FAILURE() << "the form shows no surface";
    return 0;
  }
  void Click(forms::TWinControl* C, int X, int Y) {
    win::SendMessageW(C->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(X, Y));
    win::SendMessageW(C->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(X, Y));
    Pump();
  }
  void Space(forms::TWinControl* C) {
    win::SendMessageW(C->Handle(), win::WM_KEYDOWN, win::VK_SPACE, 0);
    win::SendMessageW(C->Handle(), win::WM_KEYUP, win::VK_SPACE, 0);
    Pump();
  }

  skin::TsSkinManager* manager = nullptr;
  forms::TForm* form = nullptr;
};

}  // namespace checktest
