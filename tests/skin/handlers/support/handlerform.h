#pragma once
// Fixture of the handler tests on a skinned form: the handlers a test attaches are freed after it. And colours
// and pixels of a handler's cache read back as 0xRRGGBB.
#include <cstdint>
#include <vector>

#include "platform/forms/graphics.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

namespace handlertest {

// 0xRRGGBB of a colour, system colours resolved.
inline std::uint32_t Rgb(forms::TColor c) {
  c = forms::ColorToRGB(c);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
// 0xRRGGBB of a pixel of the handler's cache bitmap.
inline std::uint32_t CachePixel(skin::TacMainWnd* h, int x, int y) {
  return skin::GetPixel32(h->SkinData->FCacheBmp, x, y) & 0xFFFFFF;
}

class HandlerForm : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    for (skin::TacMainWnd*& h : handlers) skin::FreeWndHandler(h);
    controltest::SkinnedForm::TearDown();
  }

  std::vector<skin::TacMainWnd*> handlers;  // freed after the test
};

}  // namespace handlertest
