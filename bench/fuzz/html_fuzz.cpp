// Fuzz target for the HTML caption renderer. The first byte chooses the alignment, whether lines wrap inside an
// area, whether the caption is drawn or only measured, and the hot and pressed links; the rest is the caption
// (UTF-8). It is laid out onto a 32-bit bitmap as labels and hints do. Only the renderer's own errors may escape;
// a measured caption keeps a size of no negative extent and every line has one too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "bench/fuzz/fuzz_check.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sHtmlParse.h"
#include "skin/paint/sGraphUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  static skin::TBitmap* bitmap = [] {
    skin::TBitmap* b = skin::NewBitmap32(240, 120);
    b->Canvas()->Font()->SetName(u"DejaVu Sans");
    b->Canvas()->Font()->SetHeight(-12);
    return b;
  }();
  const rtl::String text =
      rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), rtl::CP_UTF8);
  skin::TsHtml html;
  static const forms::TAlignment alignments[] = {forms::TAlignment::taLeftJustify, forms::TAlignment::taRightJustify,
                                                 forms::TAlignment::taCenter, forms::TAlignment::taLeftJustify};
  html.Alignment = alignments[mode & 3];
  html.AlphaChannel = mode & 4;
  const skin::TRect area = mode & 8 ? skin::TRect{4, 4, 200, 110} : skin::TRect{};
  html.Init(bitmap, text, (mode >> 4 & 3) - 1, (mode >> 6) - 1, area);
  skin::TacLinks links;
  skin::TRect r{};
  try {
    html.HTMLText(links, true, r);
    check(r.right >= r.left && r.bottom >= r.top);
    for (const skin::TacLineData& line : html.LineSizes()) check(line.Size.cx >= 0 && line.Size.cy >= 0);
    if (mode & 0x80) html.HTMLText(links, false, r);
  } catch (const rtl::Exception&) {
  }
  return 0;
}
