#include "platform/forms/stdpaint.h"

#include "platform/rtl/charcase.h"

namespace forms::stdpaint {

Char AccelOf(const String& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return rtl::UpperChar(caption[i + 1]);
  }
  return 0;
}

bool IsAccel(win::WPARAM ch, const String& caption) {
  Char a = AccelOf(caption);
  if (!a) return false;
  String one(1, static_cast<Char>(ch));
  return AccelOf(u"&" + one) == a;
}

win::HGDIOBJ SelectFont(win::HDC dc, TControl* control) { return win::SelectObject(dc, control->Font()->Handle()); }

TSize TextSizeOf(TControl* control, const String& text, win::UINT format, int maxWidth) {
  return control->Font()->TextSize(text, format, maxWidth);
}

int TextHeightOf(TControl* control) { return control->Font()->LineHeight(); }

void Glyph(win::HDC dc, TBitmap* glyph, int numGlyphs, int index, int x, int y) {
  if (!glyph || glyph->Empty()) return;
  int n = numGlyphs < 1 ? 1 : numGlyphs;
  int w = glyph->Width() / n, h = glyph->Height();
  if (index >= n) index = 0;
  win::HDC mem = win::CreateCompatibleDC(dc);
  win::HGDIOBJ old = win::SelectObject(mem, glyph->Handle());
  win::COLORREF key = win::GetPixel(mem, index * w, h - 1);
  win::TransparentBlt(dc, x, y, w, h, mem, index * w, 0, w, h, key);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
}

win::LRESULT ControlColors(TWinControl* control, win::WPARAM dc) {
  auto h = reinterpret_cast<win::HDC>(dc);
  win::SetTextColor(h, ColorToRGB(control->Font()->Color()));
  win::SetBkColor(h, ColorToRGB(control->Brush()->Color()));
  return reinterpret_cast<win::LRESULT>(control->Brush()->Handle());
}

win::DWORD TextAlign(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: return win::DT_LEFT;
    case TAlignment::taRightJustify: return win::DT_RIGHT;
    case TAlignment::taCenter: return win::DT_CENTER;
  }
  return win::DT_LEFT;
}

}  // namespace forms::stdpaint
