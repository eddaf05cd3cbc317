// TGraphic and TBitmap: pixel formats, resizing and BMP streams over the painting stand-in's bitmaps.
#include <algorithm>
#include <cstring>
#include <span>

#include "platform/forms/graphics.h"
#include "platform/gdi/bitmap_format.h"
#include "platform/gdi/image_file.h"
#include "platform/rtl/files.h"

namespace forms {

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;  // what new area of a bitmap holds

// A BITMAPINFO with room for a full colour table (or the three 16-bit masks).
struct BitmapInfo {
  win::BITMAPINFOHEADER header;
  win::RGBQUAD colors[256];
  win::BITMAPINFO* get() { return reinterpret_cast<win::BITMAPINFO*>(this); }
};

int BitsOf(TPixelFormat f, int current) {
  switch (f) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
    case TPixelFormat::pfDevice: return current == 1 ? 1 : 32;
    case TPixelFormat::pfCustom: break;
  }
  return current;
}

using win::gdi::BitmapObject;

BitmapObject* Object(win::HBITMAP h) { return h ? win::gdi::Find<BitmapObject>(h) : nullptr; }

// Whether the rows of `from` are already in the stored format of `to`: then a byte copy converts nothing away.
// Indexed depths are left to the colour matching (their tables may differ).
bool SameStoredFormat(const BitmapObject& from, const BitmapObject& to) {
  return from.bitCount == to.bitCount && to.bitCount >= 16 &&
         (to.bitCount != 16 || std::equal(std::begin(from.masks), std::end(from.masks), std::begin(to.masks)));
}

// Puts the top-left picture of `source` (none: nothing) into the new bitmap `to`, white elsewhere: rows of one
// format as bytes, others through working pixels a row at a time; indexed targets as a whole, so that one colour
// matching serves every row and the area beyond the old picture matches white as well.
void CopyInto(const BitmapObject* source, BitmapObject& to) {
  if (!source) {
    // Indexed and monochrome storage starts at index 0: white is matched in the table.
    if (to.bitCount < 16) {
      const std::vector<std::uint32_t> px(std::size_t(to.width) * to.height, kWhite);
      win::gdi::WriteBitmapPixels(to, px.data());
    }
    return;
  }
  const BitmapObject& from = *source;
  const int w = std::min(from.width, to.width), h = std::min(from.height, to.height);
  if (SameStoredFormat(from, to)) {
    const std::size_t bytes = std::size_t(w) * (to.bitCount / 8);
    for (int y = 0; y < h; ++y) std::memcpy(to.Row(y), from.Row(y), bytes);
    return;
  }
  if (to.bitCount >= 16) {
    std::vector<std::uint32_t> row(std::max(from.width, to.width), kWhite);
    for (int y = 0; y < h; ++y) {
      win::gdi::ReadBitmapPixels(from, row.data(), y, 1);
      std::fill(row.begin() + w, row.end(), kWhite);
      win::gdi::WriteBitmapPixels(to, row.data(), y, 1);
    }
    return;
  }
  std::vector<std::uint32_t> px(std::size_t(to.width) * to.height, kWhite);
  std::vector<std::uint32_t> row(from.width);
  for (int y = 0; y < h; ++y) {
    win::gdi::ReadBitmapPixels(from, row.data(), y, 1);
    std::copy_n(row.begin(), w, px.begin() + std::size_t(y) * to.width);
  }
  win::gdi::WriteBitmapPixels(to, px.data());
}

// The colour table an indexed conversion of `h` uses: its own when it is indexed at no more bits, else the
// platform's default table for that depth.
std::vector<win::RGBQUAD> ColorTable(win::HBITMAP h, int bits) {
  if (bits > 8) return {};
  if (!h) return win::gdi::DefaultColorTable(bits);
  BitmapInfo bi{};
  bi.header.biBitCount = static_cast<win::WORD>(bits);
  bi.header.biWidth = 1;
  bi.header.biHeight = 1;
  win::GetDIBits(nullptr, h, 0, 0, nullptr, bi.get(), win::DIB_RGB_COLORS);
  return {bi.colors, bi.colors + (1 << bits)};
}

// The painting stand-in refuses bitmaps beyond 512 MB; the working pixels are refused before they are allocated.
void CheckArea(int w, int h) {
  if (static_cast<std::int64_t>(w) * h > (std::int64_t{512} << 20) / 4)
    throw EOutOfResources(u"Недостаточно системных ресурсов");
}

// A new bitmap, white unless not `fill` (its pixels are then whatever its storage held).
win::HBITMAP MakeBitmap(int w, int h, TPixelFormat format, int bits, const std::vector<win::RGBQUAD>& colors,
                        bool fill) {
  if (format == TPixelFormat::pfDevice) return win::CreateBitmap(w, h, 1, bits == 1 ? 1 : 32, nullptr);
  BitmapInfo bi{};
  bi.header.biWidth = w;
  bi.header.biHeight = h;  // bottom-up rows, as the class library makes them
  bi.header.biBitCount = static_cast<win::WORD>(bits);
  if (format == TPixelFormat::pf16bit) {
    bi.header.biCompression = win::BI_BITFIELDS;
    const win::DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(bi.colors, masks, sizeof masks);
  }
  const std::size_t n = std::min<std::size_t>(colors.size(), 256);
  std::copy_n(colors.begin(), n, bi.colors);
  bi.header.biClrUsed = static_cast<win::DWORD>(n);
  void* data = nullptr;
  return fill ? win::CreateDIBSection(nullptr, bi.get(), win::DIB_RGB_COLORS, &data, nullptr, 0)
              : win::CreateDIBSectionToPaintWhole(nullptr, bi.get(), win::DIB_RGB_COLORS, &data);
}

}  // namespace

// ---- TGraphic ------------------------------------------------------------------------------------------------------
void TGraphic::SetSize(int AWidth, int AHeight) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

void TGraphic::SetTransparent(bool Value) {
  if (transparent_ == Value) return;
  transparent_ = Value;
  Changed(this);
}

void TGraphic::SetModified(bool Value) {
  if (Value)
    Changed(this);
  else
    modified_ = false;
}

void TGraphic::Changed(TObject* Sender) {
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone, bool RedrawNow, const TRect& R,
                        const String& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TGraphic::LoadFromFile(const String& FileName) {
  rtl::TFileStream s(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(&s);
}

void TGraphic::SaveToFile(const String& FileName) {
  rtl::TFileStream s(FileName, rtl::fmCreate);
  SaveToStream(&s);
}

// ---- TBitmapCanvas -------------------------------------------------------------------------------------------------
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }

  void FreeContext() {
    if (!HandleAllocated()) return;
    win::HDC dc = Handle();
    SetHandle(nullptr);
    if (old_) win::SelectObject(dc, old_);
    old_ = nullptr;
    win::DeleteDC(dc);
  }

 protected:
  void CreateHandle() override {
    bitmap_->HandleNeeded();
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    if (bitmap_->handle_) old_ = win::SelectObject(dc, bitmap_->handle_);
    SetHandle(dc);
  }
  void Changing() override {
    bitmap_->HandleNeeded();
    TCanvas::Changing();
  }

 private:
  TBitmap* bitmap_;
  win::HGDIOBJ old_ = nullptr;
};

// ---- TBitmap -------------------------------------------------------------------------------------------------------
TBitmap::TBitmap() = default;

TBitmap::TBitmap(int AWidth, int AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  delete canvas_;
  if (handle_) win::DeleteObject(handle_);
  if (palette_) win::DeleteObject(palette_);
}

bool TBitmap::Empty() const { return !handle_ && dormant_.empty(); }

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = new TBitmapCanvas(this);
    canvas_->OnChange = [this](TObject*) { Changed(this); };
  }
  return canvas_;
}

void TBitmap::FreeContext() {
  if (canvas_) canvas_->FreeContext();
}

void TBitmap::FreeImage() { FreeContext(); }

void TBitmap::Clear() {
  FreeContext();
  if (handle_) win::DeleteObject(handle_);
  if (palette_) win::DeleteObject(palette_);
  handle_ = nullptr;
  palette_ = nullptr;
  dormant_.clear();
  width_ = height_ = 0;
}

// Takes ownership of a bitmap and describes the image from it.
void TBitmap::Adopt(win::HBITMAP bmp) {
  win::DIBSECTION ds;
  const int n = win::GetObjectW(bmp, sizeof ds, &ds);
  Clear();
  if (n <= 0) return;
  handle_ = bmp;
  width_ = ds.dsBm.bmWidth;
  height_ = ds.dsBm.bmHeight;
  bits_ = ds.dsBm.bmBitsPixel;
  if (n != static_cast<int>(sizeof ds)) {
    format_ = TPixelFormat::pfDevice;
    return;
  }
  switch (bits_) {
    case 1: format_ = TPixelFormat::pf1bit; break;
    case 4: format_ = TPixelFormat::pf4bit; break;
    case 8: format_ = TPixelFormat::pf8bit; break;
    case 16:
      format_ = ds.dsBitfields[0] == 0xF800 && ds.dsBitfields[1] == 0x07E0   ? TPixelFormat::pf16bit
                : ds.dsBitfields[0] == 0x7C00 && ds.dsBitfields[1] == 0x03E0 ? TPixelFormat::pf15bit
                                                                             : TPixelFormat::pfCustom;
      break;
    case 24: format_ = TPixelFormat::pf24bit; break;
    case 32: format_ = TPixelFormat::pf32bit; break;
    default: format_ = TPixelFormat::pfCustom;
  }
}

void TBitmap::Rebuild(int width, int height, TPixelFormat format, int bits, win::HBITMAP source,
                      const std::vector<win::RGBQUAD>& colors, bool fill) {
  win::HBITMAP h = MakeBitmap(width, height, format, bits, colors, fill);
  if (!h) throw EOutOfResources(u"Недостаточно системных ресурсов");
  if (fill) CopyInto(Object(source), *Object(h));
  Clear();
  handle_ = h;
  width_ = width, height_ = height, format_ = format, bits_ = bits;
}

void TBitmap::HandleNeeded() {
  if (handle_ || dormant_.empty()) return;
  const TPixelFormat format = format_;
  const int w = width_, h = height_, bits = bits_;
  win::HBITMAP bmp = win::gdi::ReadBmp(dormant_);
  dormant_.clear();
  if (!bmp) return;
  Adopt(bmp);
  // The file keeps device bitmaps as DIBs; they come back as device bitmaps.
  if (format == TPixelFormat::pfDevice) Rebuild(w, h, format, bits, bmp, {});
}

void TBitmap::Convert(TPixelFormat format, int bits) {
  HandleNeeded();
  if (format == format_ && bits == bits_) return;
  if (handle_) {
    // Rows are copied as 32-bit pixels: colours are kept, indexed targets take the nearest table entry.
    Rebuild(width_, height_, format, bits, handle_, ColorTable(handle_, bits));
  } else {
    format_ = format, bits_ = bits;
  }
  Changed(this);
}

void TBitmap::SetSize(int AWidth, int AHeight) { Resize(AWidth, AHeight, true); }

void TBitmap::SetSizeToPaintWhole(int AWidth, int AHeight) { Resize(AWidth, AHeight, false); }

void TBitmap::Resize(int AWidth, int AHeight, bool keep) {
  AWidth = std::max(AWidth, 0), AHeight = std::max(AHeight, 0);
  HandleNeeded();
  if (AWidth == width_ && AHeight == height_) return;
  if (AWidth == 0 || AHeight == 0) {
    Clear();
    width_ = AWidth, height_ = AHeight;
  } else {
    CheckArea(AWidth, AHeight);
    Rebuild(AWidth, AHeight, format_, bits_, handle_, ColorTable(handle_, bits_), keep);
  }
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value != TPixelFormat::pfCustom) Convert(Value, BitsOf(Value, bits_));
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
  if (Value == HandleType()) return;
  if (Value == TBitmapHandleType::bmDDB)
    Convert(TPixelFormat::pfDevice, bits_ == 1 ? 1 : 32);
  else
    Convert(bits_ == 1 ? TPixelFormat::pf1bit : TPixelFormat::pf32bit, bits_ == 1 ? 1 : 32);
}

bool TBitmap::Monochrome() const { return bits_ == 1; }

void TBitmap::SetMonochrome(bool Value) {
  if (Value == Monochrome()) return;
  Convert(TPixelFormat::pfDevice, Value ? 1 : 32);
}

win::HPALETTE TBitmap::Palette() {
  HandleNeeded();
  if (!palette_ && handle_ && bits_ <= 8) {
    const std::vector<win::RGBQUAD> table = ColorTable(handle_, bits_);
    std::vector<std::uint8_t> buf(sizeof(win::LOGPALETTE) + table.size() * sizeof(win::PALETTEENTRY));
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<win::WORD>(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
      lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    palette_ = win::CreatePalette(lp);
  }
  return palette_;
}

void TBitmap::SetPalette(win::HPALETTE Value) {
  if (Value == palette_) return;
  HandleNeeded();
  if (palette_) win::DeleteObject(palette_);
  palette_ = Value;
  if (Value && handle_ && bits_ <= 8 && format_ != TPixelFormat::pfDevice) {
    win::PALETTEENTRY entries[256];
    const win::UINT n = win::GetPaletteEntries(Value, 0, 256, entries);
    win::RGBQUAD table[256];
    for (win::UINT i = 0; i < n; ++i) table[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    win::SetDIBColorTable(Canvas()->Handle(), 0, n, table);
  }
  Changed(this);
}

void TBitmap::SetAlphaFormat(TAlphaFormat Value) {
  if (Value == alpha_format_) return;
  const bool premultiply = alpha_format_ == TAlphaFormat::afDefined && Value == TAlphaFormat::afPremultiplied;
  const bool unpremultiply = alpha_format_ == TAlphaFormat::afPremultiplied && Value == TAlphaFormat::afDefined;
  alpha_format_ = Value;
  HandleNeeded();
  BitmapObject* b = Object(handle_);
  if (b && b->bitCount == 32 && (premultiply || unpremultiply)) {
    // In place: 32-bit storage is the working format.
    const std::span<std::uint32_t> px(reinterpret_cast<std::uint32_t*>(b->Bits()), b->storage.size() / 4);
    for (std::uint32_t& p : px) {
      const std::uint32_t a = p >> 24;
      auto channel = [&](int shift) {
        const std::uint32_t c = (p >> shift) & 0xFF;
        const std::uint32_t v = premultiply ? (c * a + 127) / 255
                                : a         ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)
                                            : 0;
        return v << shift;
      };
      p = (a << 24) | channel(16) | channel(8) | channel(0);
    }
  }
  Changed(this);
}

win::HBITMAP TBitmap::Handle() {
  // A bitmap is selected into one DC at a time: the caller may want to select it elsewhere.
  FreeContext();
  HandleNeeded();
  return handle_;
}

void TBitmap::SetHandle(win::HBITMAP Value) {
  if (Value == handle_) return;
  if (Value)
    Adopt(Value);
  else
    Clear();
  Changed(this);
}

win::HBITMAP TBitmap::ReleaseHandle() {
  HandleNeeded();
  FreeContext();
  win::HBITMAP h = handle_;
  handle_ = nullptr;
  width_ = height_ = 0;
  return h;
}

void* TBitmap::ScanLine(int Row) {
  HandleNeeded();
  if (format_ == TPixelFormat::pfDevice) SetHandleType(TBitmapHandleType::bmDIB);
  // The stand-in draws at once (nothing to flush) and its DIBs are plain memory: the row is found directly.
  BitmapObject* b = Object(handle_);
  if (Row < 0 || Row >= height_ || !b || !b->dib || Row >= b->height)
    throw EInvalidGraphicOperation(u"Индекс строки растра вне допустимого диапазона");
  return b->Row(Row);
}

TColor TBitmap::TransparentColor() {
  TColor c;
  if (transparent_color_ == clDefault)
    c = Monochrome() ? clWhite : Canvas()->Pixels(0, height_ - 1);
  else
    c = static_cast<TColor>(ColorToRGB(transparent_color_));
  return c | 0x02000000;
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == transparent_color_) return;
  transparent_color_ = Value;
  transparent_mode_ = Value == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == transparent_mode_) return;
  SetTransparentColor(Value == TTransparentMode::tmAuto ? clDefault : TransparentColor() & 0xFFFFFF);
}

void TBitmap::Dormant() {
  if (!handle_) return;
  std::vector<std::uint8_t> bmp = win::gdi::WriteBmp(handle_);
  if (bmp.empty()) return;
  FreeContext();
  win::DeleteObject(handle_);
  handle_ = nullptr;
  dormant_ = std::move(bmp);
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    b->HandleNeeded();
    Clear();
    format_ = b->format_, bits_ = b->bits_;
    const BitmapObject* from = Object(b->handle_);
    // A bitmap already in the form a rebuild would make (a DIB stored bottom-up, a device bitmap top-down) is
    // copied as it is: one copy of its storage.
    if (from && format_ != TPixelFormat::pfCustom && from->topDown == (format_ == TPixelFormat::pfDevice)) {
      handle_ = win::gdi::CloneBitmap(*from);
      if (!handle_) throw EOutOfResources(u"Недостаточно системных ресурсов");
    } else if (from) {
      Rebuild(b->width_, b->height_, b->format_, b->bits_, b->handle_, ColorTable(b->handle_, b->bits_));
    }
    width_ = b->width_, height_ = b->height_;
    transparent_color_ = b->transparent_color_;
    transparent_mode_ = b->transparent_mode_;
    alpha_format_ = b->alpha_format_;
    TGraphic::SetTransparent(b->Transparent());
    Changed(this);
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // Other graphics are drawn onto a white bitmap of their size.
    Clear();
    SetSize(g->Width(), g->Height());
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(TRect{0, 0, width_, height_});
    Canvas()->Draw(0, 0, g);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  win::HDC src = Canvas()->Handle();
  win::HDC dst = ACanvas->Handle();
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (!Monochrome()) win::SetStretchBltMode(dst, win::COLORONCOLOR);
  if (bits_ == 32 && format_ == TPixelFormat::pf32bit && alpha_format_ != TAlphaFormat::afIgnored) {
    win::BLENDFUNCTION bf{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    if (alpha_format_ == TAlphaFormat::afPremultiplied) {
      win::AlphaBlend(dst, Rect.left, Rect.top, w, h, src, 0, 0, width_, height_, bf);
      return;
    }
    // Straight alpha: blend from a premultiplied copy.
    TBitmap copy;
    copy.Assign(this);
    copy.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    win::AlphaBlend(dst, Rect.left, Rect.top, w, h, copy.Canvas()->Handle(), 0, 0, width_, height_, bf);
  } else if (Transparent()) {
    win::TransparentBlt(dst, Rect.left, Rect.top, w, h, src, 0, 0, width_, height_,
                        ColorToRGB(TransparentColor() & 0xFFFFFF));
  } else {
    win::StretchBlt(dst, Rect.left, Rect.top, w, h, src, 0, 0, width_, height_,
                    static_cast<win::DWORD>(ACanvas->CopyMode()));
  }
}

void TBitmap::LoadFromStream(TStream* Stream) {
  const rtl::Int64 start = Stream->Position();
  const rtl::Int64 remaining = Stream->Size() - start;
  if (remaining <= 0) {
    Clear();
    Changed(this);
    return;
  }
  win::BITMAPFILEHEADER fh;
  if (remaining < static_cast<rtl::Int64>(sizeof fh)) throw EInvalidGraphic(u"Недопустимое растровое изображение");
  const rtl::Int64 limit = std::min(remaining, kMaxImageStreamBytes);
  Stream->ReadBuffer(&fh, sizeof fh);
  // The header's size tells where the bitmap ends inside a longer stream; a wrong one is not trusted.
  rtl::Int64 size = fh.bfSize;
  if (size < static_cast<rtl::Int64>(sizeof fh) || size > limit) size = limit;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  std::memcpy(data.data(), &fh, sizeof fh);
  Stream->ReadBuffer(data.data() + sizeof fh, size - static_cast<rtl::Int64>(sizeof fh));
  win::HBITMAP bmp = win::gdi::ReadBmp(data);
  if (!bmp) {
    Stream->SetPosition(start);
    throw EInvalidGraphic(u"Недопустимое растровое изображение");
  }
  Adopt(bmp);
  Changed(this);
}

void TBitmap::SaveToStream(TStream* Stream) {
  HandleNeeded();
  if (!handle_) return;
  const std::vector<std::uint8_t> data = win::gdi::WriteBmp(handle_);
  Stream->WriteBuffer(data.data(), static_cast<rtl::Int64>(data.size()));
}

}  // namespace forms
