#pragma once
// Image lists that keep 32-bit images with alpha. Each list mirrors its items in the platform image list (so that
// controls knowing only an HIMAGELIST still see the pictures) and renders any item as a 32-bit alpha bitmap at the
// size a display density asks for. The routines at the end size and draw an image of any kind of list.
#include <functional>
#include <memory>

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

 protected:
  // Appends (Index -1) or replaces an image of the platform list from a 32-bit bitmap, resampled to the list's
  // size when it has another.
  void AddBitmap32(TBitmap* Bmp, int Index);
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

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;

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
  void Assign(rtl::TPersistent* Source) override;

  // Adds one image from a PNG, ICO or BMP file; false for a file that is none of these.
  bool TryLoadFromFile(const String& FileName);
  void LoadFromFile(const String& FileName);  // tells the user when the file cannot be loaded
  bool TryLoadFromPngStream(rtl::TStream* Stream);
  void LoadFromPngStream(rtl::TStream* Stream);
  // Adds a bitmap as a 32-bit item (Mask is not used); the new platform index or -1.
  int Add(TBitmap* Image, TBitmap* Mask);
  void Replace(int AIndex, TBitmap* ABmp32);
  void Delete(int Index);
  void MoveItem(int CurIndex, int NewIndex);
  void Clear();
  // From another alpha list: appends a copy of its item Index and returns the new item count, -1 for a bad index.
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

  // Height and width of the images; once loaded they are also the saved size the platform list is made at.
  void SetHeight(int Value) { SetDimension(0, Value); }
  void SetWidth(int Value) { SetDimension(1, Value); }
  TColor BkColor() const;
  void SetBkColor(TColor Value);
  bool UseCache() const { return FUseCache; }
  void SetUseCache(bool Value);
  TsImgListItems* Items() { return &FItems; }
  // Item data is kept while DoubleData is set (or while designing).
  bool KeepsItemData() const;

  bool StdMode = false;   // the platform list is never regenerated from the items
  bool DoubleData = true;
  int SavedHeight = 0, SavedWidth = 0;

 private:
  friend class TsImgListItem;
  void SetDimension(int Which, int Value);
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
