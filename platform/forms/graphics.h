#pragma once
// The class library's graphics objects: colours, fonts, pens, brushes, the canvas over a device context, and the
// graphic classes (bitmap, icon, picture). Properties are getter methods with a Set... counterpart; every change
// of a property fires OnChange. GDI handles are made on first use and dropped when a property changes.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/forms/sets.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace forms {

using rtl::String;
using rtl::TNotifyEvent;
using rtl::TObject;
using rtl::TPersistent;
using rtl::TStream;

using rtl::Exception;
LTR_EXCEPTION_CLASS(EInvalidGraphic, Exception);
LTR_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception);
using rtl::EOutOfMemory;
LTR_EXCEPTION_CLASS(EOutOfResources, EOutOfMemory);

using TRect = win::RECT;
using TPoint = win::POINT;
using TSize = win::SIZE;

// ---- Colours -------------------------------------------------------------------------------------------------------
// 0x00BBGGRR; values with the top byte 0xFF name a system colour by its COLOR_ index in the low byte.
using TColor = std::int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor SysColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index)); }

constexpr TColor clScrollBar = SysColor(win::COLOR_SCROLLBAR), clBackground = SysColor(win::COLOR_BACKGROUND),
                 clActiveCaption = SysColor(win::COLOR_ACTIVECAPTION),
                 clInactiveCaption = SysColor(win::COLOR_INACTIVECAPTION), clMenu = SysColor(win::COLOR_MENU),
                 clWindow = SysColor(win::COLOR_WINDOW), clWindowFrame = SysColor(win::COLOR_WINDOWFRAME),
                 clMenuText = SysColor(win::COLOR_MENUTEXT), clWindowText = SysColor(win::COLOR_WINDOWTEXT),
                 clCaptionText = SysColor(win::COLOR_CAPTIONTEXT), clActiveBorder = SysColor(win::COLOR_ACTIVEBORDER),
                 clInactiveBorder = SysColor(win::COLOR_INACTIVEBORDER),
                 clAppWorkSpace = SysColor(win::COLOR_APPWORKSPACE), clHighlight = SysColor(win::COLOR_HIGHLIGHT),
                 clHighlightText = SysColor(win::COLOR_HIGHLIGHTTEXT), clBtnFace = SysColor(win::COLOR_BTNFACE),
                 clBtnShadow = SysColor(win::COLOR_BTNSHADOW), clGrayText = SysColor(win::COLOR_GRAYTEXT),
                 clBtnText = SysColor(win::COLOR_BTNTEXT),
                 clInactiveCaptionText = SysColor(win::COLOR_INACTIVECAPTIONTEXT),
                 clBtnHighlight = SysColor(win::COLOR_BTNHIGHLIGHT), cl3DDkShadow = SysColor(win::COLOR_3DDKSHADOW),
                 cl3DLight = SysColor(win::COLOR_3DLIGHT), clInfoText = SysColor(win::COLOR_INFOTEXT),
                 clInfoBk = SysColor(win::COLOR_INFOBK), clHotLight = SysColor(win::COLOR_HOTLIGHT),
                 clGradientActiveCaption = SysColor(win::COLOR_GRADIENTACTIVECAPTION),
                 clGradientInactiveCaption = SysColor(win::COLOR_GRADIENTINACTIVECAPTION),
                 clMenuHighlight = SysColor(win::COLOR_MENUHILIGHT), clMenuBar = SysColor(win::COLOR_MENUBAR);

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080, clWhite = 0xFFFFFF, clMoneyGreen = 0xC0DCC0,
                 clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0, clNone = 0x1FFFFFFF,
                 clDefault = 0x20000000;

// System colours become their current RGB value; every other value is returned as it is.
win::COLORREF ColorToRGB(TColor Color);
// The screen's density (pixels per inch) now: the one answer the library gives, asked afresh each time, since the
// desktop's setting can change while the program runs. Neither the density a form was designed at
// (TCustomForm::PixelsPerInch) nor the one a control is laid out for (TControl::CurrentPPI).
int ScreenPixelsPerInch();
// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// Lengths a window's code gives at the design density (96 pixels per inch), in pixels at PPI, rounded as MulDiv
// rounds: `const TDesignScale px{control->CurrentPPI()}; px(8)`.
struct TDesignScale {
  int PPI;
  int operator()(int Value) const { return MulDiv(Value, PPI, 96); }
};

class TCanvas;
class TBitmap;

// ---- Graphics objects ----------------------------------------------------------------------------------------------
class TGraphicsObject : public TPersistent {
 public:
  ~TGraphicsObject() override;
  TNotifyEvent OnChange;
  // True while a GDI handle for the current properties exists.
  bool HandleAllocated() const { return handle_ != nullptr; }

 protected:
  // Drops the handle (a DC that still holds it keeps it until it lets go) and fires OnChange.
  virtual void Changed();
  // Releases the handle without telling anyone.
  void FreeHandle();
  // The owned handle; a subclass creates it on first use.
  win::HGDIOBJ handle_ = nullptr;
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
enum class TFontQuality {
  fqDefault,
  fqDraft,
  fqProof,
  fqNonAntialiased,
  fqAntialiased,
  fqClearType,
  fqClearTypeNatural
};
using TFontCharset = std::uint8_t;
using TFontName = String;

class TFont : public TGraphicsObject {
 public:
  TFont();
  void Assign(TPersistent* Source) override;

  // The font's handle, made from its properties on first use. Setting a handle adopts the font's attributes
  // and hands its ownership to this object.
  win::HFONT Handle();
  void SetHandle(win::HFONT Value);

  const TFontName& Name() const { return name_; }
  void SetName(const TFontName& Value);
  // Negative: em height in pixels; positive: cell height; 0: the default size.
  int Height() const { return height_; }
  void SetHeight(int Value);
  // Points: -Height * 72 / PixelsPerInch, rounded; 0 stays 0 both ways.
  int Size() const;
  void SetSize(int Value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch Value);
  TFontQuality Quality() const { return quality_; }
  void SetQuality(TFontQuality Value);
  // Tenths of a degree, counter-clockwise.
  int Orientation() const { return orientation_; }
  void SetOrientation(int Value);
  // Size and Height convert through this resolution; changing it keeps Height.
  int PixelsPerInch() const { return ppi_; }
  void SetPixelsPerInch(int Value) { ppi_ = Value; }

  // The LOGFONTW the handle is made from.
  win::LOGFONTW LogFont() const;

  // The size Text takes on the screen in this font, as DrawText lays it out with Format (DT_CALCRECT is added;
  // MaxWidth bounds wrapped text). An empty text measures as one space.
  TSize TextSize(const String& Text, win::UINT Format, int MaxWidth = 0);
  // The height of one line of text in this font on the screen, measured once until the font changes: layouts
  // ask for it each time they place their children.
  int LineHeight();

 protected:
  void Changed() override;

 private:
  int line_height_ = -1;
  TFontName name_;
  int height_;
  TFontStyles style_;
  TColor color_ = clWindowText;
  TFontCharset charset_ = win::DEFAULT_CHARSET;
  TFontPitch pitch_ = TFontPitch::fpDefault;
  TFontQuality quality_ = TFontQuality::fqDefault;
  int orientation_ = 0;
  int ppi_;
};

enum class TPenStyle {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
  psUserStyle,
  psAlternate
};
enum class TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
// The binary raster operation (R2_*) of a pen mode.
int PenModeToRop2(TPenMode Mode);

class TPen : public TGraphicsObject {
 public:
  void Assign(TPersistent* Source) override;
  win::HPEN Handle();
  void SetHandle(win::HPEN Value);  // adopts colour, width and style; takes ownership

  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  int Width() const { return width_; }
  void SetWidth(int Value);  // negative values are ignored
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle Value);
  // Applied by the canvas with SetROP2 when it selects the pen; not part of the handle.
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode Value);

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
  TPenMode mode_ = TPenMode::pmCopy;
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
 public:
  void Assign(TPersistent* Source) override;
  win::HBRUSH Handle();
  void SetHandle(win::HBRUSH Value);  // adopts colour and style; takes ownership

  TColor Color() const { return color_; }
  // A clear brush becomes solid when given a colour.
  void SetColor(TColor Value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle Value);
  // A pattern brush from the bitmap (not owned; the caller keeps it alive while the brush uses it).
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* Value);

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
  TBitmap* bitmap_ = nullptr;
};

// ---- Canvas --------------------------------------------------------------------------------------------------------
enum class TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStates>;

using TCopyMode = std::int32_t;
constexpr TCopyMode cmBlackness = win::BLACKNESS, cmDstInvert = win::DSTINVERT, cmMergeCopy = win::MERGECOPY,
                    cmMergePaint = win::MERGEPAINT, cmNotSrcCopy = win::NOTSRCCOPY, cmNotSrcErase = win::NOTSRCERASE,
                    cmPatCopy = win::PATCOPY, cmPatInvert = win::PATINVERT, cmPatPaint = win::PATPAINT,
                    cmSrcAnd = win::SRCAND, cmSrcCopy = win::SRCCOPY, cmSrcErase = win::SRCERASE,
                    cmSrcInvert = win::SRCINVERT, cmSrcPaint = win::SRCPAINT, cmWhiteness = win::WHITENESS;

enum class TTextFormats {
  tfBottom,
  tfCalcRect,
  tfCenter,
  tfEditControl,
  tfEndEllipsis,
  tfPathEllipsis,
  tfExpandTabs,
  tfExternalLeading,
  tfLeft,
  tfModifyString,
  tfNoClip,
  tfNoPrefix,
  tfRight,
  tfRtlReading,
  tfSingleLine,
  tfTop,
  tfVerticalCenter,
  tfWordBreak,
  tfHidePrefix,
  tfNoFullWidthCharBreak,
  tfPrefixOnly,
  tfTabStop,
  tfWordEllipsis,
  tfComposited
};
using TTextFormat = TSet<TTextFormats>;
// The DrawText flags of a text format.
win::UINT TextFormatFlags(TTextFormat Format);

class TGraphic;

// Drawing on a device context. The font, pen and brush are selected into the DC only when a drawing call needs
// them, and deselected when they change or the handle goes.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  // Getting the handle makes one when the canvas has none (CreateHandle); drawing without one raises
  // EInvalidOperation "Холст не допускает рисования".
  win::HDC Handle();
  void SetHandle(win::HDC Value);
  bool HandleAllocated() const { return handle_ != nullptr; }

  // Lock is re-entrant and per canvas; code painting from another thread takes it around its drawing.
  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return lock_count_; }

  TFont* Font() const { return font_; }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  TPen* Pen() const { return pen_; }
  void SetPen(TPen* Value) { pen_->Assign(Value); }
  TBrush* Brush() const { return brush_; }
  void SetBrush(TBrush* Value) { brush_->Assign(Value); }
  TCopyMode CopyMode() const { return copy_mode_; }
  void SetCopyMode(TCopyMode Value) { copy_mode_ = Value; }
  // ETO_ options TextOut and TextRect pass on.
  int TextFlags() const { return text_flags_; }
  void SetTextFlags(int Value) { text_flags_ = Value; }

  TPoint PenPos();
  void SetPenPos(TPoint Value) { MoveTo(Value.x, Value.y); }
  TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Value);
  TRect ClipRect();

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& Rect) { Rectangle(Rect.left, Rect.top, Rect.right, Rect.bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& Rect) { Ellipse(Rect.left, Rect.top, Rect.right, Rect.bottom); }
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void FillRect(const TRect& Rect);
  void FrameRect(const TRect& Rect);
  void DrawFocusRect(const TRect& Rect);
  // Moves PenPos to the end of the text.
  void TextOut(int X, int Y, const String& Text);
  // Text at (X, Y) clipped to Rect, over the brush unless it is clear.
  void TextRect(const TRect& Rect, int X, int Y, const String& Text);
  // DrawText with the format; tfCalcRect returns the measured rectangle in Rect, tfModifyString the shown text.
  void TextRect(TRect& Rect, String& Text, TTextFormat TextFormat);
  TSize TextExtent(const String& Text);
  int TextWidth(const String& Text) { return TextExtent(Text).cx; }
  int TextHeight(const String& Text) { return TextExtent(Text).cy; }
  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  // StretchBlt from the other canvas with CopyMode.
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Deselects font, pen and brush so that the next drawing call selects them afresh.
  void Refresh();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Makes the handle when one is asked for and none is set; the default has nothing to give.
  virtual void CreateHandle() {}
  // Makes sure the listed parts of the state are valid, selecting objects as needed.
  void RequiredState(TCanvasState State);
  virtual void Changing();
  virtual void Changed();
  void DeselectHandles();
  TCanvasState state() const { return state_; }

 private:
  void ObjectChanged(TCanvasStates part);

  win::HDC handle_ = nullptr;
  TCanvasState state_;
  TFont* font_;
  TPen* pen_;
  TBrush* brush_;
  TPoint pen_pos_;
  TCopyMode copy_mode_ = cmSrcCopy;
  int text_flags_ = 0;
  std::recursive_mutex lock_;
  int lock_count_ = 0;
};

class TControl;

// The canvas of a control: it gets the control's DC in CreateHandle and gives it back in FreeHandle. Its members
// are defined with the controls (they need TControl), not in the graphics units.
// A DC lent to a canvas for one paint: the canvas is locked and draws on the DC until the end of the scope, also
// when the painting throws.
class CanvasOnDC {
 public:
  CanvasOnDC(TCanvas* canvas, win::HDC dc) : canvas_(canvas) {
    canvas_->Lock();
    canvas_->SetHandle(dc);
  }
  ~CanvasOnDC() {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
  }
  CanvasOnDC(const CanvasOnDC&) = delete;
  CanvasOnDC& operator=(const CanvasOnDC&) = delete;

 private:
  TCanvas* canvas_;
};

class TControlCanvas : public TCanvas {
 public:
  ~TControlCanvas() override;
  TControl* Control() const { return control_; }
  void SetControl(TControl* Value);
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl* control_ = nullptr;
  win::HDC device_context_ = nullptr;
};

// ---- Graphics --------------------------------------------------------------------------------------------------
class TGraphic;
using TGraphicClass = TGraphic* (*)();
// Image data read from a stream at one go is refused beyond this (the painting stand-in's own limit is lower).
constexpr std::int64_t kMaxImageStreamBytes = std::int64_t{1} << 30;

template <class T>
TGraphic* NewGraphic() {
  return new T();
}

enum class TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                                          bool RedrawNow, const TRect& R, const String& Msg)>;

class TGraphic : public TPersistent {
 public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual void SetWidth(int Value) = 0;
  virtual int Height() const = 0;
  virtual void SetHeight(int Value) = 0;
  virtual void SetSize(int AWidth, int AHeight);
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool Value);
  bool Modified() const { return modified_; }
  void SetModified(bool Value);

  // Raise EInvalidGraphic for data that is not a valid image of the class; the graphic is left unchanged then.
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  // Makes an empty graphic of this one's class (the class reference of the platform).
  virtual TGraphic* NewOfSameClass() const = 0;
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);

  TNotifyEvent OnChange;
  // Long loads report their progress through this.
  TProgressEvent OnProgress;

 protected:
  friend class TCanvas;
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  virtual void Progress(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone, bool RedrawNow, const TRect& R,
                        const String& Msg);
  // Marks the graphic modified and fires OnChange.
  virtual void Changed(TObject* Sender);

 private:
  bool transparent_ = false;
  bool modified_ = false;
};

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TBitmapHandleType { bmDIB, bmDDB };
enum class TTransparentMode { tmAuto, tmFixed };
enum class TAlphaFormat { afIgnored, afDefined, afPremultiplied };

class TBitmapCanvas;

// An image held as a GDI bitmap: a device bitmap (pfDevice, the screen's depth) until a DIB format is asked for.
// Resizing and format changes keep the picture; new area is white. A size the platform cannot hold raises
// EOutOfResources "Недостаточно системных ресурсов" and leaves the bitmap as it was.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int AWidth, int AHeight);
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;

  bool Empty() const override;
  int Width() const override { return width_; }
  void SetWidth(int Value) override { SetSize(Value, height_); }
  int Height() const override { return height_; }
  void SetHeight(int Value) override { SetSize(width_, Value); }
  void SetSize(int AWidth, int AHeight) override;
  // Also the library's own: the size for a caller that writes each pixel before it reads any. The old picture is not
  // kept and the new pixels are not made white: they hold whatever their storage held.
  void SetSizeToPaintWhole(int AWidth, int AHeight);

  TPixelFormat PixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat Value);
  TBitmapHandleType HandleType() const {
    return format_ == TPixelFormat::pfDevice ? TBitmapHandleType::bmDDB : TBitmapHandleType::bmDIB;
  }
  void SetHandleType(TBitmapHandleType Value);
  bool Monochrome() const;
  void SetMonochrome(bool Value);
  // Indexed bitmaps: a palette of the colour table (kept by the bitmap). Setting one hands it to the bitmap and,
  // for an indexed bitmap, puts its colours in the table (the indexes stay).
  win::HPALETTE Palette();
  void SetPalette(win::HPALETTE Value);
  // Only a palette-based screen would use the palette; the flag is kept for code that sets it.
  bool IgnorePalette() const { return ignore_palette_; }
  void SetIgnorePalette(bool Value) { ignore_palette_ = Value; }
  TAlphaFormat AlphaFormat() const { return alpha_format_; }
  // afDefined to afPremultiplied premultiplies the pixels; back again divides them.
  void SetAlphaFormat(TAlphaFormat Value);

  // The bitmap; null while empty. The bitmap keeps ownership. Getting it lets the canvas's DC go, so that the
  // caller may select it into another DC. Setting a handle replaces the image and takes ownership of it.
  win::HBITMAP Handle();
  void SetHandle(win::HBITMAP Value);
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Hands the handle to the caller; the bitmap becomes empty.
  win::HBITMAP ReleaseHandle();
  // First byte of picture row Row (0 = top) of the DIB; a device bitmap becomes a DIB first.
  // Raises EInvalidGraphicOperation "Индекс строки растра вне допустимого диапазона" for rows outside the picture.
  void* ScanLine(int Row);

  TCanvas* Canvas();
  bool Transparent() const override { return TGraphic::Transparent(); }
  // Default (TransparentMode tmAuto): the bottom-left pixel, white for monochrome bitmaps. The result carries
  // 0x02000000 in its top byte, as the platform's.
  TColor TransparentColor();
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return transparent_mode_; }
  void SetTransparentMode(TTransparentMode Value);

  // Keeps the picture in memory only and frees the GDI bitmap and DC; the next use makes them again.
  void Dormant();
  // Frees the canvas DC; the picture stays.
  void FreeImage();

  // BMP, read from the stream's position (the file header's size says how far) and written in the bitmap's
  // own depth. An empty bitmap writes nothing, and nothing to read makes it empty.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  TGraphic* NewOfSameClass() const override { return new TBitmap; }

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  friend class TBitmapCanvas;
  void HandleNeeded();
  void FreeContext();
  void Adopt(win::HBITMAP bmp);
  // Replaces the image by a new bitmap of this size and format holding the picture of `source` (may be the
  // current handle) at its top left, white elsewhere; unless not `fill`: then it holds whatever its storage held.
  void Rebuild(int width, int height, TPixelFormat format, int bits, win::HBITMAP source,
               const std::vector<win::RGBQUAD>& colors, bool fill = true);
  void Resize(int AWidth, int AHeight, bool keep);  // SetSize, or (not `keep`) SetSizeToPaintWhole
  void Convert(TPixelFormat format, int bits);
  void Clear();

  win::HBITMAP handle_ = nullptr;
  int width_ = 0, height_ = 0;
  TPixelFormat format_ = TPixelFormat::pfDevice;  // pfDevice: a device bitmap
  int bits_ = 32;                                 // bits per pixel of the bitmap (or of its dormant copy)
  std::vector<std::uint8_t> dormant_;             // BMP of a dormant bitmap
  win::HPALETTE palette_ = nullptr;
  bool ignore_palette_ = false;
  TBitmapCanvas* canvas_ = nullptr;
  TColor transparent_color_ = clDefault;
  TTransparentMode transparent_mode_ = TTransparentMode::tmAuto;
  TAlphaFormat alpha_format_ = TAlphaFormat::afIgnored;
};

class TIcon : public TGraphic {
 public:
  ~TIcon() override;
  void Assign(TPersistent* Source) override;
  bool Empty() const override { return handle_ == nullptr; }
  int Width() const override;
  int Height() const override;
  // Raise EInvalidGraphicOperation "Невозможно изменить размер значка".
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  bool Transparent() const override { return true; }

  // The icon keeps ownership; setting a handle takes ownership of it.
  win::HICON Handle() const { return handle_; }
  void SetHandle(win::HICON Value);
  win::HICON ReleaseHandle();

  // ICO: all bytes from the stream's position; the first image is taken.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  TGraphic* NewOfSameClass() const override { return new TIcon; }

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  win::HICON handle_ = nullptr;
};

// Holds one graphic of any registered kind.
class TPicture : public TPersistent {
 public:
  ~TPicture() override;
  void Assign(TPersistent* Source) override;  // a TPicture, a TGraphic or nil

  TGraphic* Graphic() const { return graphic_; }
  void SetGraphic(TGraphic* Value);  // copies Value
  // These replace a graphic of another kind with an empty one of theirs.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value) { SetGraphic(Value); }
  TIcon* Icon();
  void SetIcon(TIcon* Value) { SetGraphic(Value); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // The kind is chosen by the file's extension (bmp, ico and registered ones); EInvalidGraphic
  // "Неизвестное расширение файла изображения (.xxx)" for others.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  // The kind is chosen by the data's signature (BMP or ICO).
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);

  static void RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass GraphicClass);
  static void UnregisterGraphicClass(TGraphicClass GraphicClass);

  TNotifyEvent OnChange;
  // The progress of the graphic's loads.
  TProgressEvent OnProgress;

 protected:
  virtual void Changed(TObject* Sender);

 private:
  void Hook(TGraphic* g);
  void Replace(TGraphic* g);
  TGraphic* graphic_ = nullptr;
};

}  // namespace forms
