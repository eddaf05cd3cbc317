#pragma once
// Image lists that keep 32-bit images with alpha. Each list mirrors its items in the platform image list (so that
// controls knowing only an HIMAGELIST still see the pictures) and renders any item as a 32-bit alpha bitmap at the
// size a display density asks for. The routines at the end size and draw an image of any kind of list.
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/imglist.h"
#include "platform/rtl/streams.h"

namespace skin {

using forms::TBitmap;
using forms::TColor;
using rtl::NativeInt;
using rtl::String;

enum class TsImageFormat { ifPNG, ifICO, ifBMP32 };

// The common base of the library's image lists.
class TacImageList : public forms::TImageList {
 public:
  explicit TacImageList(rtl::TComponent* AOwner);
  ~TacImageList() override;

  // Colour for character images; the other lists ignore it. Painters set it around one drawing.
  TColor ForeColor = forms::clNone;
  // The density the list is being drawn at; painters put 96 back afterwards.
  int PixelsPerInch = 96;
  // Painters copy item bitmaps opaquely instead of blending them.
  bool IgnoreTransparency = false;

  int Count() override = 0;
  // A new 32-bit bitmap of the item owned by the caller, or nil.
  virtual TBitmap* CreateBitmap32(int Index, int aWidth, int aHeight, int GlyphHeight) = 0;
  // The item rendered into Image.
  virtual bool GetBitmap32(int Index, TBitmap* Image, int GlyphHeight) = 0;

  // Height and width of the images; once loaded they are also the design size the platform list is made from.
  void SetHeight(int Value) { SetDimension(0, Value); }
  void SetWidth(int Value) { SetDimension(1, Value); }
  // Takes the image size of another platform list.
  void SetNewDimensions(win::HIMAGELIST Value);

 protected:
  // Which: 0 height, 1 width.
  virtual void SetDimension(int Which, int Value) = 0;
  // Appends (Index -1) or replaces an image of the platform list from a 32-bit bitmap, resampled to the list's
  // size when it has another.
  void AddBitmap32(TBitmap* Bmp, int Index);
  // Taking over another list of the same kind: first the platform list is emptied and the style copied; after the
  // size was taken over, the background and blend colours.
  void AssignStyle(forms::TImageList* Source);
  void AssignColors(forms::TImageList* Source);
  // The images live in the items; a stored form keeps only an empty 1 x 1 platform list, which reading ignores.
  void ReadData(rtl::TStream* Stream) override;
  void WriteData(rtl::TStream* Stream) override;
};

// Calls Proc with every existing library image list, in the order they were created.
void EnumImageLists(const std::function<void(TacImageList* List, NativeInt Value)>& Proc, NativeInt Value);

class TsAlphaImageList;

class TsImgListItem : public rtl::TCollectionItem {
 public:
  explicit TsImgListItem(rtl::TCollection* Collection);
  ~TsImgListItem() override;  // removes image Index of the platform list, except while the list rebuilds
  void Assign(rtl::TPersistent* Source) override;

  String Text;
  String ImageName;
  TsImageFormat ImageFormat = TsImageFormat::ifPNG;
  forms::TPixelFormat PixelFormat = forms::TPixelFormat::pf32bit;
  int OrigWidth = 0, OrigHeight = 0;
  std::unique_ptr<TBitmap> CacheBmp;  // the last rendering
  rtl::TMemoryStream ImgData;         // the whole image file
  // The binary property "ImgData" of a stored form: exactly the image file's bytes.
  void ReadImgData(rtl::TStream* Stream);
  void WriteImgData(rtl::TStream* Stream);

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
  void DefineProperties(rtl::TFiler* Filer) override;

 private:
  TsAlphaImageList* List() const;
};

class TsImgListItems : public rtl::TCollection {
 public:
  explicit TsImgListItems(TsAlphaImageList* AOwner);
  TsImgListItem* Items(int Index) const { return static_cast<TsImgListItem*>(rtl::TCollection::Items(Index)); }
  TsImgListItem* Add() { return static_cast<TsImgListItem*>(rtl::TCollection::Add()); }
  TsAlphaImageList* List() const { return owner_; }

 private:
  TsAlphaImageList* owner_;
};

class TsAlphaImageList : public TacImageList {
 public:
  explicit TsAlphaImageList(rtl::TComponent* AOwner);
  ~TsAlphaImageList() override;
  void AfterConstruction() override;
  void Loaded() override;
  // Deliberate: no AssignTo of its own: a list is asked to assign itself to a destination only by a destination's
  // Assign that does not know it. An alpha list destination takes an alpha list source in its own Assign first, and
  // every other image list takes any image list in the platform's Assign (a copy of the platform list); what is left,
  // the destinations that are no image list, gets the platform's answer, the conversion error.
  void Assign(rtl::TPersistent* Source) override;

  // Adds one image from a PNG, ICO or BMP file; false for a file that is none of these. A file of one of them that
  // does not decode raises the decoder's error, and nothing is added.
  bool TryLoadFromFile(const String& FileName);
  void LoadFromFile(const String& FileName);  // tells the user when the file is of no known format
  bool TryLoadFromPngStream(rtl::TStream* Stream);
  void LoadFromPngStream(rtl::TStream* Stream);
  // Adds a bitmap as a 32-bit item (Mask is not used); the new platform index or -1.
  int Add(TBitmap* Image, TBitmap* Mask);
  void Replace(int AIndex, TBitmap* ABmp32);
  void Delete(int Index);
  void MoveItem(int CurIndex, int NewIndex);
  void Clear();
  // From another alpha list: appends a copy of its item Index and returns the new image's index, -1 for a bad index.
  int AddImage(forms::TCustomImageList* Value, int Index);
  void CopyImages(TsAlphaImageList* ImgList);
  // Rebuilds the items as icons from the platform list.
  void UpdateFromStd();
  // Rebuilds the platform list from the items.
  void GenerateStdList();
  void AcBeginUpdate() { AcChanging = true; }
  void AcEndUpdate(bool DoChange);

  int Count() override;
  TBitmap* CreateBitmap32(int Index, int aWidth, int aHeight, int GlyphHeight) override;
  bool GetBitmap32(int Index, TBitmap* Image, int GlyphHeight) override;
  void DoDraw(int Index, forms::TCanvas* Canvas, int X, int Y, win::UINT Style, bool Enabled = true) override;
  void Change() override;

  TColor BkColor() const;
  void SetBkColor(TColor Value);
  bool UseCache() const { return FUseCache; }
  void SetUseCache(bool Value);
  TsImgListItems* Items() { return &FItems; }
  // Item data is kept while DoubleData is set (or while designing).
  bool KeepsItemData() const;

  bool StdMode = false;  // the platform list is never regenerated from the items
  bool DoubleData = true;
  int SavedHeight = 0, SavedWidth = 0;

 protected:
  void DefineProperties(rtl::TFiler* Filer) override;

 private:
  friend class TsImgListItem;
  void SetDimension(int Which, int Value) override;
  void KillImgListHandle();
  bool CreateImgListHandle();
  void AppendIcon(win::HICON Icon);  // and destroys it
  bool ImageIconBitmap(int Index, TBitmap* Result, bool UseMask);
  // Decodes an item into a 32-bit bitmap of its stored size; false when its data cannot be read.
  bool DecodeItem(TsImgListItem* Item, TBitmap* Bmp);
  bool Loading() const { return (ComponentState() & rtl::csLoading) != 0; }

  bool FLoaded = false;
  bool FUseCache = true;
  bool AcChanging = false;
  bool ItemsUpdating = false;
  bool StdListIsGenerated = false;
  bool Destroying_ = false;
  TsImgListItems FItems;
  TColor FBkColor = forms::clNone;
};

// ---- Character image list -----------------------------------------------------------------------------------------
// Services of the skin engine the character list asks for. The engine sets them when it starts; the defaults serve
// a program without a skin manager.
struct TacImageListServices {
  std::function<int()> MainFormPPI;            // the main form's density
  std::function<int()> ManagerPPI;             // the skin manager's density, 0 without one (or when it scales as
                                               // the class library does)
  std::function<TColor(TColor)> ResolveColor;  // skin and system colours to RGB
};
TacImageListServices& ImageListServices();

class TsCharImageList;

// The fields AddItem takes a new character from.
struct TacCharItemData {
  int Angle = 0, OffsetY = 0, Orientation = 0;
  TColor Color = forms::clNone, SecondColor = forms::clNone;
  std::uint16_t Char = 0;
  win::HFONT Handle = nullptr;
  String FontName = u"FontAwesome";
  bool DrawContour = false;
  forms::TFontPitch Pitch = forms::TFontPitch::fpDefault;
  forms::TFontStyles Style;
  forms::TFontCharset Charset = 1;
  double ScalingFactor = 1.0;
  int AddedOffsetX = 0, AddedOffsetY = 0, AddedSize = 50;
  std::uint16_t AddedChar = 0;
  TColor AddedColor = forms::clNone;
  forms::TFontCharset AddedCharset = 1;
};

// One character image. Every setter that changes a value drops the cached rendering and tells the list.
class TacCharListItem : public rtl::TCollectionItem {
 public:
  explicit TacCharListItem(rtl::TCollection* Collection);
  void Assign(rtl::TPersistent* Source) override;

  int Angle() const { return FAngle; }
  void SetAngle(int Value) { Set(FAngle, Value); }
  int OffsetY() const { return FOffsetY; }  // vertical shift before scaling
  void SetOffsetY(int Value) { Set(FOffsetY, Value); }
  int Orientation() const { return FOrientation; }  // kept, not used in rendering
  void SetOrientation(int Value) { Set(FOrientation, Value); }
  std::uint16_t Char() const { return FChar; }
  void SetChar(std::uint16_t Value) { Set(FChar, Value); }
  const String& ImageName() const { return FImageName; }
  void SetImageName(const String& Value) { Set(FImageName, Value); }
  forms::TFontPitch Pitch() const { return FPitch; }
  void SetPitch(forms::TFontPitch Value) { Set(FPitch, Value); }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { Set(FColor, Value); }
  forms::TFontCharset Charset() const { return FCharset; }
  void SetCharset(forms::TFontCharset Value) { Set(FCharset, Value); }
  const String& FontName() const { return FFontName; }
  void SetFontName(const String& Value) { Set(FFontName, Value); }
  forms::TFontStyles Style() const { return FStyle; }
  void SetStyle(forms::TFontStyles Value) { Set(FStyle, Value); }
  double ScalingFactor() const { return FScalingFactor; }
  void SetScalingFactor(double Value) { Set(FScalingFactor, Value); }
  bool DrawContour() const { return FDrawContour; }  // the outline instead of the body
  void SetDrawContour(bool Value) { Set(FDrawContour, Value); }
  TColor SecondColor() const { return FSecondColor; }  // bottom colour of a vertical gradient
  void SetSecondColor(TColor Value) { Set(FSecondColor, Value); }
  std::uint16_t AddedChar() const { return FAddedChar; }  // a smaller character in the bottom-right corner
  void SetAddedChar(std::uint16_t Value) { Set(FAddedChar, Value); }
  TColor AddedColor() const { return FAddedColor; }
  void SetAddedColor(TColor Value) { Set(FAddedColor, Value); }
  forms::TFontCharset AddedCharset() const { return FAddedCharset; }
  void SetAddedCharset(forms::TFontCharset Value) { Set(FAddedCharset, Value); }
  int AddedOffsetX() const { return FAddedOffsetX; }
  void SetAddedOffsetX(int Value) { Set(FAddedOffsetX, Value); }
  int AddedOffsetY() const { return FAddedOffsetY; }
  void SetAddedOffsetY(int Value) { Set(FAddedOffsetY, Value); }
  const String& AddedFontName() const { return FAddedFontName; }
  void SetAddedFontName(const String& Value) { Set(FAddedFontName, Value); }
  int AddedSize() const { return FAddedSize; }  // per cent of the cell height
  void SetAddedSize(int Value) { Set(FAddedSize, Value); }

  // The image width at 96 PPI; with UseAngle, the extent of the rotated cell plus one.
  int ActualWidth(bool UseAngle) const;
  // The rendering at the list's density, in the list's colour (or the item's own); the item keeps it.
  TBitmap* CachedBitmap(int GlyphHeight);
  void Invalidate();

  std::unique_ptr<TBitmap> CacheBmp;
  TColor CacheColor = forms::clNone;  // the colour CacheBmp was rendered in
  int CacheGlyphHeight = 0;           // and the character's height

 protected:
  void DefineProperties(rtl::TFiler* Filer) override;

 private:
  template <class T>
  void Set(T& Field, const T& Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  TsCharImageList* List() const;

  int FAngle = 0, FOffsetY = 0, FOrientation = 0;
  std::uint16_t FChar = 0;
  String FImageName;
  forms::TFontPitch FPitch = forms::TFontPitch::fpDefault;
  TColor FColor = forms::clNone;
  forms::TFontCharset FCharset = 1;
  String FFontName = u"FontAwesome";
  forms::TFontStyles FStyle;
  double FScalingFactor = 1.0;
  bool FDrawContour = false;
  TColor FSecondColor = forms::clNone;
  std::uint16_t FAddedChar = 0;
  TColor FAddedColor = forms::clNone;
  forms::TFontCharset FAddedCharset = 1;
  int FAddedOffsetX = 0, FAddedOffsetY = 0;
  String FAddedFontName;
  int FAddedSize = 50;
};

class TacCharListItems : public rtl::TCollection {
 public:
  explicit TacCharListItems(TsCharImageList* AOwner);
  TacCharListItem* Items(int Index) const { return static_cast<TacCharListItem*>(rtl::TCollection::Items(Index)); }
  TacCharListItem* Add() { return static_cast<TacCharListItem*>(rtl::TCollection::Add()); }
  TsCharImageList* List() const { return owner_; }
  // Items stored without a scaling factor take their font's height ratio and lose their colour.
  void FixScalingFactors();

 private:
  TsCharImageList* owner_;
};

// A font file kept with the list and installed privately for the process.
class TacEmbeddedFont : public rtl::TCollectionItem {
 public:
  explicit TacEmbeddedFont(rtl::TCollection* Collection) : rtl::TCollectionItem(Collection) {}
  void Assign(rtl::TPersistent* Source) override;
  void LoadFont();  // no bytes: no handle
  void UnLoadFont();

  String FileName, FontName;
  win::HANDLE Handle = nullptr;
  rtl::TMemoryStream FontData;
  // The binary property "FontData" of a stored form: the font file's bytes.
  void ReadFontData(rtl::TStream* Stream);
  void WriteFontData(rtl::TStream* Stream);

 protected:
  void DefineProperties(rtl::TFiler* Filer) override;
};

class TacEmbeddedFonts : public rtl::TCollection {
 public:
  explicit TacEmbeddedFonts(rtl::TPersistent* AOwner);
  // A copy starts with the built-in icon font's empty entry unless the source already starts with one.
  void Assign(rtl::TPersistent* Source) override;
  TacEmbeddedFont* Items(int Index) const { return static_cast<TacEmbeddedFont*>(rtl::TCollection::Items(Index)); }
  TacEmbeddedFont* Add() { return static_cast<TacEmbeddedFont*>(rtl::TCollection::Add()); }
};

// The height without leading of the font of that charset and name at 96 pixels to the em, over 96: the scaling
// that makes a character fill the cell as that font's line does; 1 when the font gives no metrics.
double FontHeightRatio(forms::TFontCharset Charset, const String& FontName);

// Outline segments of a glyph: contour number and the segment's two points.
struct TacStroke {
  int Contour = 0;
  forms::TPoint P1, P2;
};

class TacStrokeCollection : public rtl::TObject {
 public:
  const TacStroke& GetFontStroke(int Idx) const;  // EListError for an index out of range
  int GetNumGlyphs() const;                       // contours
  int StartOfGlyph(int GlyphNumber) const;        // -1 for a number out of range
  int GlyphNumStrokes(int GlyphNumber) const;     // -1 for a number out of range
  forms::TRect GetBounds() const;
  // Calls Callback for every stroke in order until it answers false.
  void EnumStrokes(const std::function<bool(NativeInt UserValue, int Index, const TacStroke& Stroke)>& Callback,
                   NativeInt UserValue) const;
  int Count() const { return static_cast<int>(strokes_.size()); }
  void Add(const TacStroke& Stroke) { strokes_.push_back(Stroke); }

 private:
  std::vector<TacStroke> strokes_;
};

// The outline of Char in Canvas's font, or nil when the font has none.
std::unique_ptr<TacStrokeCollection> BuildGlyphStrokes(std::uint16_t Char, forms::TCanvas* Canvas);
// Draws the outline of Char fitted into Rect (rotated by Angle); MeasureOnly sets Rect to the fitted size instead.
void DrawCharContour(forms::TCanvas* Canvas, std::uint16_t Char, forms::TRect& Rect, bool MeasureOnly, int Angle,
                     int PenWidth);

class TsCharImageList : public TacImageList {
 public:
  explicit TsCharImageList(rtl::TComponent* AOwner);
  ~TsCharImageList() override;
  void AfterConstruction() override;
  void Loaded() override;
  // Deliberate: no AssignTo of its own, as for the alpha list: a character list destination takes a character list
  // source in its own Assign first, any other image list copies it through the platform's Assign, and a destination
  // that is no image list gets the platform's conversion error.
  void Assign(rtl::TPersistent* Source) override;

  int AddItem(const TacCharItemData& ItemData);
  bool AddEmbeddedFont(const String& FileName, const String& FontName);
  int FontIndex(const String& aFontName) const;
  // A new bitmap of the item in CharColor (clNone: the item's own colour); nil without handle or index.
  TBitmap* CreateBitmap32Color(int Index, int aWidth, int aHeight, TColor CharColor, int GlyphHeight);
  bool ItemIsCached(TacCharListItem* Item, int RequiredWidth, int RequiredHeight, int CharHeight,
                    TColor RequiredColor) const;
  // ForeColor becomes the item's own colour when it has one and IgnoreDefault is false, else AColor.
  void SetCharColor(TColor AColor, int AIndex, bool IgnoreDefault);
  void GenerateStdList();
  void KillImgList();
  void UpdateStd(int i);
  void ClearCache();
  void Clear();
  void CopyImages(TsCharImageList* ImgList);
  void AcBeginUpdate() { AcChanging = true; }
  void AcEndUpdate(bool DoChange);
  // Renders item Index into Bmp within Rect; GlyphHeight is the cell height the font is sized to.
  void RenderItem(TBitmap* Bmp, int Index, int OffsetY, int GlyphHeight, const forms::TRect& Rect);

  int Count() override { return FItems.Count(); }
  TBitmap* CreateBitmap32(int Index, int aWidth, int aHeight, int GlyphHeight) override;
  bool GetBitmap32(int Index, TBitmap* Image, int GlyphHeight) override;
  void DoDraw(int Index, forms::TCanvas* Canvas, int X, int Y, win::UINT Style, bool Enabled = true) override;
  void Change() override;

  TacCharListItems* Items() { return &FItems; }
  TacEmbeddedFonts* EmbeddedFonts() { return &FEmbeddedFonts; }
  // The design size (the current size until one is recorded).
  int DesignWidth() const { return SavedWidth ? SavedWidth : Width(); }
  int DesignHeight() const { return SavedHeight ? SavedHeight : Height(); }

  bool AllowScale = true;  // images follow the display density
  int SavedHeight = 0, SavedWidth = 0;

 protected:
  void DefineProperties(rtl::TFiler* Filer) override;

 private:
  friend class TacCharListItem;
  void SetDimension(int Which, int Value) override;
  bool CreateScaledHandle();
  int HandlePPI() const;
  void DrawAddedChar(TBitmap* Bmp, TacCharListItem* Item, const forms::TRect& Rect, std::uint32_t MainPixel);
  bool Loading() const { return (ComponentState() & rtl::csLoading) != 0; }

  bool AcChanging = false;
  bool StdListIsGenerated = false;
  bool FLoaded = false;
  TacCharListItems FItems;
  TacEmbeddedFonts FEmbeddedFonts;
};

// ---- Sizes and drawing for any kind of image list ----------------------------------------------------------------
int GetImageCount(forms::TCustomImageList* ImageList);
// Pixels of one image at PPI (value * PPI / 96, truncated); 0 without a list.
int GetImageWidth(forms::TCustomImageList* ImageList, int Index, int PPI);
int GetImageHeight(forms::TCustomImageList* ImageList, int Index, int PPI);
// The density a library list is drawn at.
void SetImagePPI(forms::TCustomImageList* ImageList, int PPI);
// Draws frame State of ImageCount side-by-side frames of image ImageIndex into the 32-bit Bmp at X, Y; Blend is a
// transparency in per cent, ColorTone a tone or clNone. Size receives the frame's size.
void PaintImageItem(forms::TCustomImageList* ImageList, TBitmap* Bmp, int X, int Y, int ImageIndex, int Blend,
                    TColor ColorTone, int State, int ImageCount, bool Reflected, int PPI, forms::TSize& Size);
void PaintImageItemToDC(forms::TCustomImageList* ImageList, win::HDC DC, int X, int Y, int ImageIndex, int Blend,
                        TColor ColorTone, int State, int ImageCount, bool Reflected, int PPI);

}  // namespace skin
