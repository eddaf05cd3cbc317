// Colours, fonts, pens, brushes and the canvas.
#include "platform/forms/graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <thread>

namespace forms {
namespace {

TEST(Colors, SystemColoursResolveAndOthersPassThrough) {
  EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000F));
  EXPECT_EQ(clWindowText, static_cast<TColor>(0xFF000008));
  EXPECT_EQ(clMenuBar, static_cast<TColor>(0xFF00001E));
  EXPECT_EQ(ColorToRGB(clBtnFace), win::GetSysColor(win::COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clHighlight), win::GetSysColor(win::COLOR_HIGHLIGHT));
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);  // BGR: red is the low byte
  EXPECT_EQ(ColorToRGB(clNone), 0x1FFFFFFFu);
  EXPECT_EQ(ColorToRGB(clDefault), 0x20000000u);
}

TEST(Colors, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(8, 96, 72), 11);    // 10.67
  EXPECT_EQ(MulDiv(-11, 72, 96), -8);  // -8.25
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(Font, SizeAndHeightAt96Ppi) {
  struct Case {
    int size, height, sizeBack;
  } cases[] = {
      {8, -11, 8}, {9, -12, 9}, {10, -13, 10}, {12, -16, 12}, {0, 0, 0}, {-12, 16, -12},  // negative size: cell height
  };
  for (const Case& c : cases) {
    TFont f;
    f.SetPixelsPerInch(96);
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height) << c.size;
    EXPECT_EQ(f.Size(), c.sizeBack) << c.size;
  }
  TFont f;
  f.SetPixelsPerInch(96);
  f.SetHeight(-15);
  EXPECT_EQ(f.Size(), 11);  // 11.25
  f.SetHeight(16);
  EXPECT_EQ(f.Size(), -12);
  f.SetHeight(0);
  EXPECT_EQ(f.Size(), 0);
}

TEST(Font, AssignAcrossResolutionsKeepsPoints) {
  TFont a, b;
  a.SetPixelsPerInch(96);
  b.SetPixelsPerInch(144);
  a.SetSize(10);
  a.SetName(u"Verdana");
  a.SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic});
  a.SetColor(clRed);
  b.Assign(&a);
  EXPECT_EQ(b.Size(), 10);
  EXPECT_EQ(b.Height(), -20);
  EXPECT_EQ(b.Name(), u"Verdana");
  EXPECT_TRUE(b.Style().Contains(TFontStyle::fsItalic));
  EXPECT_EQ(b.Color(), clRed);
}

TEST(Font, HandleCarriesPropertiesAndAdoptedHandleSetsThem) {
  TFont f;
  f.SetName(u"Arial");
  f.SetHeight(-20);
  f.SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
  f.SetCharset(win::RUSSIAN_CHARSET);
  f.SetOrientation(900);
  f.SetQuality(TFontQuality::fqAntialiased);
  win::LOGFONTW lf;
  ASSERT_EQ(win::GetObjectW(f.Handle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfWeight, win::FW_BOLD);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfCharSet, win::RUSSIAN_CHARSET);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfQuality, win::ANTIALIASED_QUALITY);
  EXPECT_EQ(String(lf.lfFaceName), u"Arial");

  win::LOGFONTW other;
  other.lfHeight = 14;
  other.lfItalic = 1;
  std::memcpy(other.lfFaceName, u"Courier New", sizeof u"Courier New");
  win::HFONT h = win::CreateFontIndirectW(&other);
  TFont g;
  g.SetHandle(h);
  EXPECT_EQ(g.Handle(), h);
  EXPECT_EQ(g.Name(), u"Courier New");
  EXPECT_EQ(g.Height(), 14);
  EXPECT_EQ(g.Style(), TFontStyles{TFontStyle::fsItalic});
}

// The line height is the font's, and follows every way the font can change.
TEST(Font, LineHeightFollowsTheFont) {
  auto measured = [](TFont& f) {
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, f.Handle());
    win::RECT r{0, 0, 0, 0};
    win::DrawTextW(dc, u"Wg", 2, &r, win::DT_SINGLELINE | win::DT_CALCRECT);
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return r.bottom - r.top;
  };
  TFont f;
  const int small = f.LineHeight();
  EXPECT_GT(small, 0);
  EXPECT_EQ(small, measured(f));
  f.SetSize(f.Size() * 2);
  EXPECT_GT(f.LineHeight(), small);
  EXPECT_EQ(f.LineHeight(), measured(f));
  TFont g;
  f.Assign(&g);
  EXPECT_EQ(f.LineHeight(), small);
  win::LOGFONTW big = g.LogFont();
  big.lfHeight = -40;
  f.SetHandle(win::CreateFontIndirectW(&big));
  EXPECT_GT(f.LineHeight(), small * 2);
  EXPECT_EQ(f.LineHeight(), measured(f));
}

// OnChange fires once per real change, never for a value that is already set.
TEST(GraphicsObjects, OnChangeCounts) {
  struct Case {
    const char* what;
    std::function<void(TFont&, TPen&, TBrush&)> act;
    int font, pen, brush;
  } cases[] = {
      {"font name", [](TFont& f, TPen&, TBrush&) { f.SetName(u"Verdana"); }, 1, 0, 0},
      {"font same name", [](TFont& f, TPen&, TBrush&) { f.SetName(f.Name()); }, 0, 0, 0},
      {"font size", [](TFont& f, TPen&, TBrush&) { f.SetSize(14); }, 1, 0, 0},
      {"font colour", [](TFont& f, TPen&, TBrush&) { f.SetColor(clRed); }, 1, 0, 0},
      {"font style twice",
       [](TFont& f, TPen&, TBrush&) {
         f.SetStyle({TFontStyle::fsBold});
         f.SetStyle({TFontStyle::fsBold});
       },
       1, 0, 0},
      {"font pitch, charset",
       [](TFont& f, TPen&, TBrush&) {
         f.SetPitch(TFontPitch::fpFixed);
         f.SetCharset(204);
       },
       2, 0, 0},
      {"pen colour, width",
       [](TFont&, TPen& p, TBrush&) {
         p.SetColor(clRed);
         p.SetWidth(3);
       },
       0, 2, 0},
      {"pen same width", [](TFont&, TPen& p, TBrush&) { p.SetWidth(1); }, 0, 0, 0},
      {"pen negative width", [](TFont&, TPen& p, TBrush&) { p.SetWidth(-2); }, 0, 0, 0},
      {"pen style, mode",
       [](TFont&, TPen& p, TBrush&) {
         p.SetStyle(TPenStyle::psDot);
         p.SetMode(TPenMode::pmXor);
       },
       0, 2, 0},
      {"brush colour", [](TFont&, TPen&, TBrush& b) { b.SetColor(clBlue); }, 0, 0, 1},
      {"brush same colour", [](TFont&, TPen&, TBrush& b) { b.SetColor(clWhite); }, 0, 0, 0},
      {"brush clear, same colour",
       [](TFont&, TPen&, TBrush& b) {
         b.SetStyle(TBrushStyle::bsClear);
         b.SetColor(clWhite);
       },
       0, 0, 2},
      {"assign",
       [](TFont& f, TPen& p, TBrush& b) {
         TFont f2;
         f.Assign(&f2);
         TPen p2;
         p.Assign(&p2);
         TBrush b2;
         b.Assign(&b2);
       },
       0, 1, 1},
      {"font assign, other size and colour",
       [](TFont& f, TPen&, TBrush&) {
         TFont f2;
         f2.SetSize(f.Size() + 4);
         f2.SetColor(clRed);
         f.Assign(&f2);
       },
       1, 0, 0},
      {"font assign, other colour",
       [](TFont& f, TPen&, TBrush&) {
         TFont f2;
         f2.SetColor(clRed);
         f.Assign(&f2);
       },
       1, 0, 0},
  };
  for (const Case& c : cases) {
    TFont f;
    TPen p;
    TBrush b;
    int nf = 0, np = 0, nb = 0;
    f.OnChange = [&](TObject* s) {
      ++nf;
      EXPECT_EQ(s, &f);
    };
    p.OnChange = [&](TObject*) { ++np; };
    b.OnChange = [&](TObject*) { ++nb; };
    c.act(f, p, b);
    EXPECT_EQ(nf, c.font) << c.what;
    EXPECT_EQ(np, c.pen) << c.what;
    EXPECT_EQ(nb, c.brush) << c.what;
  }
}

TEST(GraphicsObjects, ClearBrushTurnsSolidWithAColour) {
  TBrush b;
  b.SetStyle(TBrushStyle::bsClear);
  b.SetColor(clRed);
  EXPECT_EQ(b.Style(), TBrushStyle::bsSolid);
  win::LOGBRUSH lb;
  win::GetObjectW(b.Handle(), sizeof lb, &lb);
  EXPECT_EQ(lb.lbStyle, win::BS_SOLID);
  EXPECT_EQ(lb.lbColor, 0x0000FFu);
  b.SetStyle(TBrushStyle::bsDiagCross);
  win::GetObjectW(b.Handle(), sizeof lb, &lb);
  EXPECT_EQ(lb.lbStyle, win::BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, static_cast<win::ULONG_PTR>(win::HS_DIAGCROSS));
}

TEST(GraphicsObjects, PenHandleAndAdoption) {
  TPen p;
  p.SetColor(clBtnShadow);
  p.SetWidth(2);
  p.SetStyle(TPenStyle::psDash);
  win::LOGPEN lp;
  win::GetObjectW(p.Handle(), sizeof lp, &lp);
  EXPECT_EQ(lp.lopnStyle, win::PS_DASH);
  EXPECT_EQ(lp.lopnWidth.x, 2);
  EXPECT_EQ(lp.lopnColor, win::GetSysColor(win::COLOR_BTNSHADOW));
  TPen q;
  q.SetHandle(win::CreatePen(win::PS_DOT, 1, 0x00FF00));
  EXPECT_EQ(q.Style(), TPenStyle::psDot);
  EXPECT_EQ(q.Color(), clLime);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// A 32-bit top-down DIB in its own memory DC, drawn on with plain platform calls.
struct RawSurface {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bmp = nullptr;
  std::uint32_t* bits = nullptr;
  int w, h;
  RawSurface(int width, int height) : w(width), h(height) {
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bmp = win::CreateDIBSection(nullptr, &bi, win::DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    win::SelectObject(dc, bmp);
  }
  ~RawSurface() {
    win::DeleteDC(dc);
    win::DeleteObject(bmp);
  }
};

std::vector<std::uint32_t> PixelsOf(TBitmap& b) {
  std::vector<std::uint32_t> px;
  for (int y = 0; y < b.Height(); ++y) {
    auto* row = static_cast<std::uint32_t*>(b.ScanLine(y));
    px.insert(px.end(), row, row + b.Width());
  }
  return px;
}

TEST(Canvas, DrawsTheSamePixelsAsThePlatformCalls) {
  constexpr int W = 90, H = 70;
  const std::vector<TPoint> tri{{5, 60}, {30, 40}, {50, 65}};
  const std::vector<TPoint> zig{{60, 5}, {70, 20}, {80, 5}, {88, 20}};

  TBitmap bmp;
  bmp.SetPixelFormat(TPixelFormat::pf32bit);
  bmp.SetSize(W, H);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clYellow);
  c->Pen()->SetColor(clNavy);
  c->Pen()->SetWidth(2);
  c->Rectangle(2, 2, 30, 20);
  c->Brush()->SetColor(clBtnFace);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(clRed);
  c->Ellipse(32, 2, 58, 22);
  c->RoundRect(2, 22, 30, 38, 8, 8);
  c->Polygon(tri);
  c->Polyline(zig);
  c->MoveTo(60, 30);
  c->LineTo(88, 45);
  c->Brush()->SetStyle(TBrushStyle::bsCross);
  c->Brush()->SetColor(clGreen);  // the hatch keeps its style: only a clear brush turns solid
  c->FillRect(TRect{60, 48, 88, 68});
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(clMaroon);
  c->FrameRect(TRect{32, 24, 58, 38});
  c->SetPixels(1, 68, clFuchsia);
  c->Font()->SetName(u"DejaVu Sans");
  c->Font()->SetHeight(-12);
  c->Font()->SetColor(clBlue);
  c->Brush()->SetColor(clWhite);
  c->TextOut(32, 40, u"Ab");
  c->TextRect(TRect{32, 55, 56, 66}, 33, 54, u"Wide text");

  RawSurface raw(W, H);
  win::HDC dc = raw.dc;
  auto brush = [&](win::HBRUSH b) { win::DeleteObject(win::SelectObject(dc, b)); };
  auto pen = [&](win::HPEN p) { win::DeleteObject(win::SelectObject(dc, p)); };
  brush(win::CreateSolidBrush(0x00FFFF));
  pen(win::CreatePen(win::PS_SOLID, 2, 0x800000));
  win::Rectangle(dc, 2, 2, 30, 20);
  brush(win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNFACE)));
  pen(win::CreatePen(win::PS_SOLID, 1, 0x0000FF));
  win::Ellipse(dc, 32, 2, 58, 22);
  win::RoundRect(dc, 2, 22, 30, 38, 8, 8);
  win::Polygon(dc, tri.data(), 3);
  win::Polyline(dc, zig.data(), 4);
  win::MoveToEx(dc, 60, 30, nullptr);
  win::LineTo(dc, 88, 45);
  win::HBRUSH hatch = win::CreateHatchBrush(win::HS_CROSS, 0x008000);
  win::SetBkMode(dc, win::TRANSPARENT);
  win::RECT r{60, 48, 88, 68};
  win::FillRect(dc, &r, hatch);
  win::DeleteObject(hatch);
  win::SetBkMode(dc, win::OPAQUE);
  win::HBRUSH maroon = win::CreateSolidBrush(0x000080);
  r = {32, 24, 58, 38};
  win::FrameRect(dc, &r, maroon);
  win::DeleteObject(maroon);
  win::SetPixel(dc, 1, 68, 0xFF00FF);
  win::LOGFONTW lf;
  lf.lfHeight = -12;
  lf.lfWeight = win::FW_NORMAL;
  lf.lfCharSet = win::DEFAULT_CHARSET;
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", sizeof u"DejaVu Sans");
  win::HFONT font = win::CreateFontIndirectW(&lf);
  win::HGDIOBJ oldFont = win::SelectObject(dc, font);
  win::SetTextColor(dc, 0xFF0000);
  win::SetBkColor(dc, 0xFFFFFF);
  win::TextOutW(dc, 32, 40, u"Ab", 2);
  r = {32, 55, 56, 66};
  win::ExtTextOutW(dc, 33, 54, win::ETO_CLIPPED | win::ETO_OPAQUE, &r, u"Wide text", 9, nullptr);
  win::SelectObject(dc, oldFont);
  win::DeleteObject(font);

  const auto got = PixelsOf(bmp);
  int differing = 0, inked = 0;
  for (int i = 0; i < W * H; ++i) {
    differing += got[i] != raw.bits[i];
    inked += raw.bits[i] != 0x00FFFFFF;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 1000);
  EXPECT_EQ(c->PenPos().x, 32 + c->TextWidth(u"Ab"));  // TextOut leaves the pen after the text
}

TEST(Canvas, ObjectsAreSelectedLazilyAndLetGoOnChange) {
  RawSurface raw(10, 10);
  TCanvas c;
  c.SetHandle(raw.dc);
  EXPECT_EQ(win::GetCurrentObject(raw.dc, win::OBJ_BRUSH), win::GetStockObject(win::WHITE_BRUSH));
  c.Brush()->SetColor(clRed);
  EXPECT_FALSE(c.Brush()->HandleAllocated());  // nothing drawn yet
  c.FillRect(TRect{0, 0, 5, 5});
  EXPECT_EQ(win::GetCurrentObject(raw.dc, win::OBJ_BRUSH), c.Brush()->Handle());
  EXPECT_EQ(raw.bits[0], 0x00FF0000u);
  c.Brush()->SetColor(clBlue);  // the old brush goes out of the DC, the new one comes with the next call
  EXPECT_NE(win::GetCurrentObject(raw.dc, win::OBJ_BRUSH), c.Brush()->Handle());
  c.FillRect(TRect{0, 0, 5, 5});
  EXPECT_EQ(raw.bits[0], 0x000000FFu);
  c.SetHandle(nullptr);
  EXPECT_EQ(win::GetCurrentObject(raw.dc, win::OBJ_BRUSH), win::GetStockObject(win::HOLLOW_BRUSH));
}

// Code that draws through the handle (DrawText on a tab, an edge) draws with the canvas's font, pen and brush, also
// after they changed: a caption measured with the font is drawn in the same width.
TEST(Canvas, TheHandleCarriesTheCanvasObjects) {
  RawSurface raw(10, 10);
  TCanvas c;
  c.SetHandle(raw.dc);
  c.Font()->SetName(u"Tahoma");
  c.Font()->SetHeight(-15);
  c.Pen()->SetColor(clRed);
  c.Brush()->SetColor(clBlue);
  win::HDC dc = c.Handle();
  EXPECT_EQ(win::GetCurrentObject(dc, win::OBJ_FONT), c.Font()->Handle());
  EXPECT_EQ(win::GetCurrentObject(dc, win::OBJ_PEN), c.Pen()->Handle());
  EXPECT_EQ(win::GetCurrentObject(dc, win::OBJ_BRUSH), c.Brush()->Handle());
  c.Font()->SetStyle({TFontStyle::fsBold});
  const String caption = u"Настройка ЛТР40";
  win::SIZE drawn{};
  win::GetTextExtentPoint32W(c.Handle(), caption.c_str(), static_cast<int>(caption.size()), &drawn);
  EXPECT_EQ(drawn.cx, c.TextWidth(caption));
  c.SetHandle(nullptr);
}

TEST(Canvas, PenModeAppliesFromTheNextCall) {
  RawSurface raw(10, 3);
  std::fill(raw.bits, raw.bits + 30, 0x00123456u);
  TCanvas c;
  c.SetHandle(raw.dc);
  c.Pen()->SetColor(clWhite);
  c.MoveTo(0, 1);
  c.LineTo(10, 1);
  EXPECT_EQ(raw.bits[15] & 0xFFFFFF, 0xFFFFFFu);
  c.Pen()->SetMode(TPenMode::pmXor);
  for (int i = 0; i < 2; ++i) {  // XOR twice restores the picture
    c.MoveTo(0, 0);
    c.LineTo(10, 0);
    EXPECT_EQ(raw.bits[5] & 0xFFFFFF, i == 0 ? 0xEDCBA9u : 0x123456u);
  }
}

TEST(Canvas, LockIsHeldAgainstOtherThreads) {
  TCanvas c;
  c.Lock();
  c.Lock();
  EXPECT_EQ(c.LockCount(), 2);
  bool other = true;
  std::thread([&] { other = c.TryLock(); }).join();
  EXPECT_FALSE(other);
  c.Unlock();
  c.Unlock();
  std::thread([&] {
    other = c.TryLock();
    if (other) c.Unlock();
  }).join();
  EXPECT_TRUE(other);
  EXPECT_EQ(c.LockCount(), 0);
}

TEST(Canvas, WithoutAHandleDrawingRaises) {
  TCanvas c;
  EXPECT_THROW(c.FillRect(TRect{0, 0, 1, 1}), rtl::EInvalidOperation);
  EXPECT_THROW(c.TextWidth(u"x"), rtl::EInvalidOperation);
}

TEST(Canvas, NotifiesAroundDrawingAndKeepsPenPosAcrossHandles) {
  RawSurface a(20, 20), b(20, 20);
  TCanvas c;
  std::string log;
  c.OnChanging = [&](TObject*) { log += "<"; };
  c.OnChange = [&](TObject*) { log += ">"; };
  c.SetHandle(a.dc);
  c.MoveTo(7, 9);  // moving draws nothing
  c.LineTo(10, 9);
  c.TextExtent(u"x");
  c.Rectangle(0, 0, 3, 3);
  EXPECT_EQ(log, "<><>");
  c.SetHandle(b.dc);
  EXPECT_EQ(c.PenPos().x, 10);
  EXPECT_EQ(c.PenPos().y, 9);
}

TEST(Canvas, TextRectWithFormatMeasuresAndCuts) {
  RawSurface raw(200, 40);
  TCanvas c;
  c.SetHandle(raw.dc);
  c.Font()->SetName(u"DejaVu Sans");
  c.Font()->SetHeight(-12);
  TRect r{0, 0, 200, 40};
  String text = u"Hello";
  c.TextRect(r, text, {TTextFormats::tfCalcRect, TTextFormats::tfSingleLine});
  EXPECT_EQ(r.right, c.TextWidth(u"Hello"));
  EXPECT_EQ(r.bottom, c.TextHeight(u"Hello"));
  TRect narrow{0, 0, c.TextWidth(u"Hel"), 20};
  String longText = u"Hello world";
  c.TextRect(narrow, longText, {TTextFormats::tfEndEllipsis, TTextFormats::tfModifyString, TTextFormats::tfSingleLine});
  EXPECT_NE(longText, u"Hello world");
  EXPECT_NE(longText.find(u"..."), String::npos);
  EXPECT_EQ(TextFormatFlags({TTextFormats::tfCenter, TTextFormats::tfVerticalCenter, TTextFormats::tfWordBreak}),
            win::DT_CENTER | win::DT_VCENTER | win::DT_WORDBREAK);
}

TEST(Canvas, CopyRectStretchesWithTheCopyMode) {
  TBitmap src(2, 2), dst(4, 4);
  src.SetPixelFormat(TPixelFormat::pf32bit);
  dst.SetPixelFormat(TPixelFormat::pf32bit);
  src.Canvas()->SetPixels(0, 0, clRed);
  dst.Canvas()->CopyRect(TRect{0, 0, 4, 4}, src.Canvas(), TRect{0, 0, 2, 2});
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 2), clWhite);
  dst.Canvas()->SetCopyMode(cmNotSrcCopy);
  dst.Canvas()->CopyRect(TRect{0, 0, 4, 4}, src.Canvas(), TRect{0, 0, 2, 2});
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), 0xFFFF00);
  EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clBlack);
}

}  // namespace
}  // namespace forms
