#include "skin/paint/acAlphaImageList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/forms/dialogs.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acPNG.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

using forms::TPixelFormat;
using forms::TRect;

constexpr int kMitchell = 6;

std::vector<TacImageList*>& Registry() {
  static std::vector<TacImageList*> lists;
  return lists;
}

// The format of an image file by its first bytes; files of two zero bytes count as icons only by extension.
bool DetectImageFormat(const String& FileName, TsImageFormat& Format) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  try {
    rtl::TFileStream f(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    const Int64 size = f.Size();
    std::uint8_t head[8]{};
    f.Read(head, 8);
    if (size > 8 && std::memcmp(head, kPng, 8) == 0) {
      Format = TsImageFormat::ifPNG;
      return true;
    }
    if (size > 2 && head[0] == 0 && head[1] == 0) {
      if (rtl::LowerCase(rtl::ExtractFileExt(FileName)) != u".ico") return false;
      Format = TsImageFormat::ifICO;
      return true;
    }
    if (size > 2 && head[0] == 'B' && head[1] == 'M') {
      Format = TsImageFormat::ifBMP32;
      return true;
    }
  } catch (const rtl::Exception&) {
  }
  return false;
}

std::unique_ptr<TBitmap> CopyOf(TBitmap* Bmp) {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(Bmp);
  return copy;
}

// A 32-bit bitmap takes the alpha it lacks: opaque everywhere but on the colour of its bottom-left pixel.
void MakeBitmap32WithCornerKey(TBitmap* Bmp) {
  if (Bmp->PixelFormat() == TPixelFormat::pf32bit) return;
  MakeBitmap32(Bmp);
  SetAlphaFromCornerKey(Bmp);
}

// True when some pixel of a 32-bit colour bitmap has a non-zero alpha byte.
bool HasAlpha(TBitmap* Bmp) {
  for (int y = 0; y < Bmp->Height(); ++y) {
    const auto* row = static_cast<const std::uint8_t*>(Bmp->ScanLine(y));
    for (int x = 0; x < Bmp->Width(); ++x)
      if (row[x * 4 + 3] != 0) return true;
  }
  return false;
}

// The icon's colour bitmap as a 32-bit DIB (the mask too when asked); false without an icon.
bool IconBitmaps(win::HICON Icon, TBitmap* Colour, TBitmap* Mask) {
  win::ICONINFO ii;
  if (!Icon || !win::GetIconInfo(Icon, &ii)) return false;
  Colour->SetHandle(ii.hbmColor);
  Colour->SetPixelFormat(TPixelFormat::pf32bit);
  if (Mask && ii.hbmMask) {
    Mask->SetHandle(ii.hbmMask);
    Mask->SetPixelFormat(TPixelFormat::pf32bit);
  } else if (ii.hbmMask) {
    win::DeleteObject(ii.hbmMask);
  }
  return true;
}

win::COLORREF ColorRefOf(TColor Color) {
  return Color == forms::clNone ? win::CLR_NONE : static_cast<win::COLORREF>(forms::ColorToRGB(Color));
}

TColor ColorRefToColor(win::COLORREF Value) {
  if (Value == win::CLR_NONE) return forms::clNone;
  if (Value == win::CLR_DEFAULT) return forms::clDefault;
  return static_cast<TColor>(Value);
}

}  // namespace

// ---- TacImageList --------------------------------------------------------------------------------------------------
TacImageList::TacImageList(rtl::TComponent* AOwner) : forms::TImageList(AOwner) {
  SetColorDepth(forms::TColorDepth::cd32Bit);
  Registry().push_back(this);
}

TacImageList::~TacImageList() {
  auto& lists = Registry();
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void TacImageList::ReadData(rtl::TStream*) {}

void TacImageList::WriteData(rtl::TStream* Stream) {
  // The platform's extended writer is not offered here, so the plain one writes the placeholder.
  const win::HIMAGELIST dummy = win::ImageList_Create(1, 1, win::ILC_COLOR4, 0, AllocBy());
  const bool written = win::ImageList_Write(dummy, Stream);
  win::ImageList_Destroy(dummy);
  if (!written) throw rtl::EWriteError(u"Failed to write ImageList data to stream");
}

void TacImageList::SetNewDimensions(win::HIMAGELIST Value) {
  int cx = 0, cy = 0;
  if (!Value || !win::ImageList_GetIconSize(Value, &cx, &cy)) return;
  SetDimension(1, cx);
  SetDimension(0, cy);
}

void EnumImageLists(const std::function<void(TacImageList*, NativeInt)>& Proc, NativeInt Value) {
  const std::vector<TacImageList*> lists = Registry();  // a callback may create or free lists
  for (TacImageList* list : lists)
    if (std::find(Registry().begin(), Registry().end(), list) != Registry().end()) Proc(list, Value);
}

void TacImageList::AssignStyle(forms::TImageList* Source) {
  if (HandleAllocated()) win::ImageList_RemoveAll(Handle());
  SetMasked(Source->Masked());
  SetImageType(Source->ImageType());
  SetDrawingStyle(Source->DrawingStyle());
  SetShareImages(Source->ShareImages());
}

void TacImageList::AssignColors(forms::TImageList* Source) {
  if (Source->HandleAllocated()) SetBkColor(ColorRefToColor(win::ImageList_GetBkColor(Source->Handle())));
  SetBlendColor(Source->BlendColor());
}

void TacImageList::AddBitmap32(TBitmap* Bmp, int Index) {
  if (!Bmp || Bmp->Empty()) return;
  TBitmap* image = Bmp;
  std::unique_ptr<TBitmap> work;
  if (Bmp->Width() != Width() || Bmp->Height() != Height()) {
    const int s = std::max(Width(), Height());
    work.reset(NewBitmap32(s, s));
    if (Bmp->Width() < 2 || Bmp->Height() < 2) {
      FillColorRect(work.get(), TRect{0, 0, s, s}, 0, 1);
    } else {
      FillColorRect(work.get(), TRect{0, 0, s, s}, 0, 0);
      MakeBitmap32(Bmp);
      SmoothStretchBitmap(Bmp, work.get(), s * s / Width(), kMitchell, s * s / Height());
    }
    image = work.get();
  }
  // Deliberate: always the alpha icon: the other way (the bitmap over an empty mask) is for the class library's visual
  // styles, which are off on this platform.
  const win::HICON icon = CreateIconFromBitmap32(image);
  if (!icon) return;
  win::ImageList_ReplaceIcon(Handle(), Index, icon);
  win::DestroyIcon(icon);
}

// ---- Items ---------------------------------------------------------------------------------------------------------
TsImgListItem::TsImgListItem(rtl::TCollection* Collection) : rtl::TCollectionItem(Collection) {}

TsImgListItem::~TsImgListItem() {
  TsAlphaImageList* list = List();
  if (list && !list->Destroying_ && !list->ItemsUpdating && list->HandleAllocated())
    win::ImageList_Remove(list->Handle(), Index());
}

TsAlphaImageList* TsImgListItem::List() const {
  auto* items = dynamic_cast<TsImgListItems*>(Collection());
  return items ? items->List() : nullptr;
}

void TsImgListItem::Assign(rtl::TPersistent* Source) {
  auto* src = dynamic_cast<TsImgListItem*>(Source);
  if (!src) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  ImageFormat = src->ImageFormat;
  ImageName = src->ImageName;
  PixelFormat = src->PixelFormat;
  OrigWidth = src->OrigWidth;
  OrigHeight = src->OrigHeight;
  Text = src->Text;
  ImgData.Clear();
  ImgData.LoadFromStream(&src->ImgData);
  ImgData.SetPosition(0);
  src->ImgData.SetPosition(0);
}

void TsImgListItem::AssignTo(rtl::TPersistent* Dest) {
  if (auto* item = dynamic_cast<TsImgListItem*>(Dest))
    item->Assign(this);
  else
    rtl::TCollectionItem::AssignTo(Dest);
}

void TsImgListItem::ReadImgData(rtl::TStream* Stream) {
  ImgData.Clear();
  ImgData.CopyFrom(Stream, 0);
  ImgData.SetPosition(0);
}

void TsImgListItem::WriteImgData(rtl::TStream* Stream) { Stream->WriteBuffer(ImgData.Memory(), ImgData.Size()); }

void TsImgListItem::DefineProperties(rtl::TFiler* Filer) {
  static constexpr const char16_t* kImageFormats[] = {u"ifPNG", u"ifICO", u"ifBMP32"};
  static constexpr const char16_t* kPixelFormats[] = {u"pfDevice", u"pf1bit",  u"pf4bit",  u"pf8bit",  u"pf15bit",
                                                      u"pf16bit",  u"pf24bit", u"pf32bit", u"pfCustom"};
  rtl::TCollectionItem::DefineProperties(Filer);
  Filer->DefineProperty(
      u"Text", [this](rtl::TReader* r) { Text = r->ReadString(); }, [this](rtl::TWriter* w) { w->WriteString(Text); },
      !Text.empty());
  Filer->DefineProperty(
      u"ImageName", [this](rtl::TReader* r) { ImageName = r->ReadString(); },
      [this](rtl::TWriter* w) { w->WriteString(ImageName); }, !ImageName.empty());
  Filer->DefineProperty(
      u"ImageFormat", [this](rtl::TReader* r) { ImageFormat = static_cast<TsImageFormat>(r->ReadEnum(kImageFormats)); },
      [this](rtl::TWriter* w) { w->WriteEnum(static_cast<int>(ImageFormat), kImageFormats); }, true);
  Filer->DefineProperty(
      u"PixelFormat", [this](rtl::TReader* r) { PixelFormat = static_cast<TPixelFormat>(r->ReadEnum(kPixelFormats)); },
      [this](rtl::TWriter* w) { w->WriteEnum(static_cast<int>(PixelFormat), kPixelFormats); },
      PixelFormat != TPixelFormat::pf32bit);
  Filer->DefineBinaryProperty(
      u"ImgData", [this](rtl::TStream* s) { ReadImgData(s); }, [this](rtl::TStream* s) { WriteImgData(s); }, true);
}

TsImgListItems::TsImgListItems(TsAlphaImageList* AOwner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TsImgListItem>(), AOwner), owner_(AOwner) {}

// ---- TsAlphaImageList ----------------------------------------------------------------------------------------------
TsAlphaImageList::TsAlphaImageList(rtl::TComponent* AOwner) : TacImageList(AOwner), FItems(this) {}

TsAlphaImageList::~TsAlphaImageList() {
  Destroying_ = true;
  FItems.Clear();
}

void TsAlphaImageList::AfterConstruction() {
  TacImageList::AfterConstruction();
  if (!Loading()) FLoaded = true;
}

bool TsAlphaImageList::KeepsItemData() const { return DoubleData || (ComponentState() & rtl::csDesigning) != 0; }

void TsAlphaImageList::Loaded() {
  TacImageList::Loaded();
  FLoaded = true;
  if (SavedWidth != 0) {
    KillImgListHandle();
  } else if (Width() == 16 && Height() == 16) {
    AcChanging = true;
    SetDimension(0, 16), SetDimension(1, 16);
    AcChanging = false;
  }
  if (SavedWidth == 0) SavedWidth = Width();
  if (SavedHeight == 0) SavedHeight = Height();
  GenerateStdList();
  StdListIsGenerated = true;
  Change();
}

void TsAlphaImageList::SetDimension(int Which, int Value) {
  if (Which == 0) {
    forms::TImageList::SetHeight(Value);
    if (FLoaded) SavedHeight = Value;
  } else {
    forms::TImageList::SetWidth(Value);
    if (FLoaded) SavedWidth = Value;
  }
  // Deliberate: generated again from the items only when they hold every image: a new size empties the platform's list,
  // and the items (Count first rebuilds them from the images when they are fewer) put the images back; the same size
  // leaves the images in place, and a list that keeps no items (DoubleData off) would lose them all if generated.
  const int items = FItems.Count();
  if (!Loading() && FLoaded && HandleAllocated() && !AcChanging && items >= Count()) {
    GenerateStdList();
    Change();
  }
}

void TsAlphaImageList::DefineProperties(rtl::TFiler* Filer) {
  TacImageList::DefineProperties(Filer);
  Filer->DefineProperty(
      u"BkColor", [this](rtl::TReader* r) { SetBkColor(static_cast<TColor>(r->ReadInteger())); },
      [this](rtl::TWriter* w) { w->WriteInteger(FBkColor); }, FBkColor != forms::clNone);
  Filer->DefineProperty(
      u"Height", [this](rtl::TReader* r) { SetDimension(0, r->ReadInteger(1, kMaxImageSize)); },
      [this](rtl::TWriter* w) { w->WriteInteger(Height()); }, Height() != 16);
  Filer->DefineProperty(
      u"Width", [this](rtl::TReader* r) { SetDimension(1, r->ReadInteger(1, kMaxImageSize)); },
      [this](rtl::TWriter* w) { w->WriteInteger(Width()); }, Width() != 16);
  Filer->DefineProperty(
      u"Items", [this](rtl::TReader* r) { r->ReadCollection(&FItems); },
      [this](rtl::TWriter* w) { w->WriteCollection(&FItems); }, FItems.Count() > 0);
  Filer->DefineProperty(
      u"UseCache", [this](rtl::TReader* r) { SetUseCache(r->ReadBoolean()); },
      [this](rtl::TWriter* w) { w->WriteBoolean(FUseCache); }, !FUseCache);
}

TColor TsAlphaImageList::BkColor() const { return FBkColor != forms::clNone ? FBkColor : forms::TImageList::BkColor(); }

void TsAlphaImageList::SetBkColor(TColor Value) {
  FBkColor = Value;
  forms::TImageList::SetBkColor(Value);
  if (HandleAllocated()) win::ImageList_SetBkColor(Handle(), ColorRefOf(Value));
}

void TsAlphaImageList::SetUseCache(bool Value) {
  FUseCache = Value;
  for (int i = 0; i < FItems.Count(); ++i) FItems.Items(i)->CacheBmp.reset();
}

// The platform list frees the handle unless it shares its images, and signals the change.
void TsAlphaImageList::KillImgListHandle() { SetHandle(nullptr); }

bool TsAlphaImageList::CreateImgListHandle() {
  if (FLoaded && !Loading()) {
    if (SavedWidth == 0) SavedWidth = Width();
    if (SavedHeight == 0) SavedHeight = Height();
  }
  if (SavedWidth <= 0 || SavedHeight <= 0) return false;
  const win::HIMAGELIST h =
      win::ImageList_Create(SavedWidth, SavedHeight, win::ILC_COLOR32 | (Masked() ? win::ILC_MASK : 0), 0, AllocBy());
  if (!h) return false;
  SetHandle(h);
  return true;
}

void TsAlphaImageList::AcEndUpdate(bool DoChange) {
  AcChanging = false;
  if (DoChange) {
    GenerateStdList();
    Change();
  }
}

bool TsAlphaImageList::DecodeItem(TsImgListItem* Item, TBitmap* Bmp) {
  Item->ImgData.SetPosition(0);
  try {
    if (Item->ImageFormat == TsImageFormat::ifPNG) {
      LoadBitmapFromPngStream(Bmp, &Item->ImgData);
    } else {
      Bmp->LoadFromStream(&Item->ImgData);
      // Deliberate: keyed by its bottom-left colour, as it was when its file was added: a list generated again (at
      // another size) would otherwise show the key colour it did not show before.
      MakeBitmap32WithCornerKey(Bmp);
    }
  } catch (const rtl::Exception&) {
    Item->ImgData.SetPosition(0);
    return false;
  }
  Item->ImgData.SetPosition(0);
  if (Bmp->Empty()) return false;
  Item->OrigWidth = Bmp->Width();
  Item->OrigHeight = Bmp->Height();
  return true;
}

void TsAlphaImageList::GenerateStdList() {
  if (StdMode) return;
  if (SavedHeight == 0 && Width() == 16 && Height() == 16 && !AcChanging) {
    AcChanging = true;
    KillImgListHandle();
    SetDimension(0, 16), SetDimension(1, 16);
  }
  if (FLoaded && !Loading()) {  // a size given before any image was added
    if (SavedWidth == 0) SavedWidth = Width();
    if (SavedHeight == 0) SavedHeight = Height();
  }
  if (SavedHeight == 0) return;  // still loading: Loaded generates the list
  if (!HandleAllocated() && !CreateImgListHandle()) {
    AcChanging = false;
    return;
  }
  AcChanging = true;
  win::ImageList_RemoveAll(Handle());
  for (int i = 0; i < FItems.Count(); ++i) {
    TsImgListItem* item = FItems.Items(i);
    bool added = false;
    if (item->ImageFormat == TsImageFormat::ifICO) {
      forms::TIcon icon;
      item->ImgData.SetPosition(0);
      try {
        icon.LoadFromStream(&item->ImgData);
        item->OrigWidth = icon.Width(), item->OrigHeight = icon.Height();
        added = win::ImageList_ReplaceIcon(Handle(), -1, icon.Handle()) >= 0;
      } catch (const rtl::Exception&) {
      }
      item->ImgData.SetPosition(0);
    } else {
      TBitmap bmp;
      if (DecodeItem(item, &bmp)) {
        const int before = win::ImageList_GetImageCount(Handle());
        AddBitmap32(&bmp, -1);
        added = win::ImageList_GetImageCount(Handle()) > before;
      }
    }
    // A damaged item keeps its place with an empty image, so that later items keep their indexes.
    if (!added) {
      std::unique_ptr<TBitmap> empty(NewBitmap32(Width(), Height()));
      FillColorRect(empty.get(), TRect{0, 0, Width(), Height()}, 0, 0);
      AddBitmap32(empty.get(), -1);
    }
  }
  if (FItems.Count() > 0) {
    StdListIsGenerated = true;
    if (!KeepsItemData()) {
      ItemsUpdating = true;
      FItems.Clear();
      ItemsUpdating = false;
    }
  }
  AcChanging = false;
}

void TsAlphaImageList::AppendIcon(win::HICON Icon) {
  if (Icon) {
    win::ImageList_ReplaceIcon(Handle(), -1, Icon);
    win::DestroyIcon(Icon);
  }
}

bool TsAlphaImageList::TryLoadFromFile(const String& FileName) {
  if (!HandleAllocated()) GenerateStdList();
  TsImageFormat format;
  if (!HandleAllocated() || !DetectImageFormat(FileName, format)) return false;
  rtl::TMemoryStream data;
  win::HICON icon = nullptr;
  int width = 0, height = 0;
  TPixelFormat pixelFormat = TPixelFormat::pf32bit;
  try {
    data.LoadFromFile(FileName);
    if (format == TsImageFormat::ifICO) {
      forms::TIcon ico;
      // A file that holds no icon gives none, as a failed extraction does: false, nothing added. Only the other
      // formats' decoders tell the caller what is wrong with the file.
      try {
        ico.LoadFromStream(&data);
      } catch (const rtl::Exception&) {
        Change();
        return false;
      }
      width = ico.Width(), height = ico.Height();
      TBitmap colour;
      if (IconBitmaps(ico.Handle(), &colour, nullptr) && !HasAlpha(&colour)) pixelFormat = TPixelFormat::pf24bit;
      icon = ico.ReleaseHandle();
    } else {
      TBitmap bmp;
      data.SetPosition(0);
      if (format == TsImageFormat::ifPNG) {
        LoadBitmapFromPngStream(&bmp, &data);
      } else {
        bmp.LoadFromStream(&data);
      }
      width = bmp.Width(), height = bmp.Height();
      if (format == TsImageFormat::ifBMP32 && !KeepsItemData()) {
        // The bitmap goes in unchanged, under an empty mask; Change gives it its alpha.
        icon = BitmapToIcon(&bmp);
      } else {
        if (format == TsImageFormat::ifBMP32) MakeBitmap32WithCornerKey(&bmp);
        icon = CreateIconFromBitmap32(&bmp);
      }
    }
  } catch (const rtl::Exception&) {
    // A file of a format it has that does not decode raises the decoder's error, which tells what is wrong with it;
    // only a file of no known format answers false. Nothing was added, so the items and the images stay in step.
    if (icon) win::DestroyIcon(icon);
    Change();
    throw;
  }
  const int index = icon ? win::ImageList_ReplaceIcon(Handle(), -1, icon) : -1;
  if (icon) win::DestroyIcon(icon);
  // The item is appended once its image is in the platform's list, not before the file is decoded: a file that
  // does not decode would leave an item without an image, and every later index would name the wrong image.
  if (index >= 0 && KeepsItemData()) {
    ItemsUpdating = true;  // the image is in place already
    TsImgListItem* item = FItems.Add();
    ItemsUpdating = false;
    data.SetPosition(0);
    item->ImgData.LoadFromStream(&data);
    item->ImgData.SetPosition(0);
    item->ImageFormat = format;
    const String name = rtl::ExtractFileName(FileName);
    item->ImageName = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
    item->PixelFormat = pixelFormat;
    item->OrigWidth = width, item->OrigHeight = height;
  }
  // The platform list now matches the items: change notifications may go out.
  if (index >= 0) StdListIsGenerated = true;
  Change();
  return index >= 0;
}

void TsAlphaImageList::LoadFromFile(const String& FileName) {
  if (!TryLoadFromFile(FileName))
    forms::MessageDlg(u"Cannot load " + FileName + u"\r\nInvalid or unexpected image format.",
                      forms::TMsgDlgType::mtError, forms::TMsgDlgButtons{forms::TMsgDlgBtn::mbOK});
}

bool TsAlphaImageList::TryLoadFromPngStream(rtl::TStream* Stream) {
  if (!HandleAllocated()) GenerateStdList();
  if (!HandleAllocated() || !Stream) return false;
  try {
    rtl::TMemoryStream data;
    data.CopyFrom(Stream, Stream->Size() - Stream->Position());
    data.SetPosition(0);
    TBitmap bmp;
    LoadBitmapFromPngStream(&bmp, &data);
    const win::HICON icon = CreateIconFromBitmap32(&bmp);
    const int index = icon ? win::ImageList_ReplaceIcon(Handle(), -1, icon) : -1;
    if (icon) win::DestroyIcon(icon);
    if (index >= 0 && KeepsItemData()) {  // appended once its image is in, as a file's is
      ItemsUpdating = true;
      TsImgListItem* item = FItems.Add();
      ItemsUpdating = false;
      data.SetPosition(0);
      item->ImgData.LoadFromStream(&data);
      item->ImgData.SetPosition(0);
      item->ImageFormat = TsImageFormat::ifPNG;
      item->PixelFormat = TPixelFormat::pf32bit;
    }
    if (index >= 0) StdListIsGenerated = true;
    Change();
    return index >= 0;
  } catch (const rtl::Exception&) {
    return false;
  }
}

void TsAlphaImageList::LoadFromPngStream(rtl::TStream* Stream) {
  if (!TryLoadFromPngStream(Stream))
    forms::MessageDlg(u"Cannot load from stream\r\nInvalid or unexpected image format.", forms::TMsgDlgType::mtError,
                      forms::TMsgDlgButtons{forms::TMsgDlgBtn::mbOK});
}

int TsAlphaImageList::Add(TBitmap* Image, TBitmap*) {
  if (!Image || Image->Empty()) return -1;
  if (!HandleAllocated()) GenerateStdList();
  if (!HandleAllocated()) return -1;
  std::unique_ptr<TBitmap> bmp = CopyOf(Image);
  if (bmp->PixelFormat() != TPixelFormat::pf32bit) {
    const bool keyed = Image->Transparent();
    const std::uint32_t key = static_cast<std::uint32_t>(forms::ColorToRGB(Image->TransparentColor())) & 0xFFFFFF;
    const std::uint32_t keyPixel = (key & 0xFF) << 16 | (key & 0xFF00) | (key >> 16);
    MakeBitmap32(bmp.get());
    for (int y = 0; y < bmp->Height(); ++y) {
      auto* row = static_cast<std::uint32_t*>(bmp->ScanLine(y));
      for (int x = 0; x < bmp->Width(); ++x)
        row[x] = (row[x] & 0xFFFFFF) | (keyed && (row[x] & 0xFFFFFF) == keyPixel ? 0u : 0xFF000000u);
    }
  }
  const win::HICON icon = CreateIconFromBitmap32(bmp.get());
  const int index = icon ? win::ImageList_ReplaceIcon(Handle(), -1, icon) : -1;
  if (icon) win::DestroyIcon(icon);
  if (index >= 0 && KeepsItemData()) {  // appended once its image is in, as a file's is
    ItemsUpdating = true;
    TsImgListItem* item = FItems.Add();
    ItemsUpdating = false;
    bmp->SaveToStream(&item->ImgData);
    item->ImgData.SetPosition(0);
    item->ImageFormat = TsImageFormat::ifBMP32;
    item->PixelFormat = TPixelFormat::pf32bit;
    item->OrigWidth = bmp->Width(), item->OrigHeight = bmp->Height();
  }
  if (index >= 0) StdListIsGenerated = true;
  Change();
  return index;
}

void TsAlphaImageList::Replace(int AIndex, TBitmap* ABmp32) {
  if (!HandleAllocated() || !ABmp32 || AIndex < 0 || AIndex >= FItems.Count()) return;
  try {
    std::unique_ptr<TBitmap> bmp = CopyOf(ABmp32);
    if (bmp->PixelFormat() != TPixelFormat::pf32bit) {
      MakeBitmap32(bmp.get());
      FillAlphaRect(bmp.get(), TRect{0, 0, bmp->Width(), bmp->Height()}, 255);
    }
    if (KeepsItemData()) {
      TsImgListItem* item = FItems.Items(AIndex);
      item->CacheBmp.reset();
      item->ImgData.Clear();
      bmp->SaveToStream(&item->ImgData);
      item->ImgData.SetPosition(0);
      item->ImageFormat = TsImageFormat::ifBMP32;
    }
    AddBitmap32(bmp.get(), AIndex);
    GenerateStdList();
    Change();
  } catch (const rtl::Exception&) {
  }
}

void TsAlphaImageList::Delete(int Index) {
  if (Index < 0 || Index >= FItems.Count()) return;
  FItems.Delete(Index);  // the item takes its platform image with it
  Change();
}

void TsAlphaImageList::MoveItem(int CurIndex, int NewIndex) {
  const int count = FItems.Count();
  if (CurIndex < 0 || CurIndex >= count || NewIndex < 0 || NewIndex >= count || CurIndex == NewIndex) return;
  FItems.Items(CurIndex)->SetIndex(NewIndex);
  if (!HandleAllocated()) return;
  // The platform list has no move: its images are taken out as icons and put back in the new order.
  const int images = win::ImageList_GetImageCount(Handle());
  if (CurIndex >= images || NewIndex >= images) return;
  std::vector<win::HICON> icons;
  for (int i = 0; i < images; ++i) icons.push_back(win::ImageList_GetIcon(Handle(), i, win::ILD_NORMAL));
  const win::HICON moved = icons[CurIndex];
  icons.erase(icons.begin() + CurIndex);
  icons.insert(icons.begin() + NewIndex, moved);
  for (int i = 0; i < images; ++i)
    if (icons[i]) {
      win::ImageList_ReplaceIcon(Handle(), i, icons[i]);
      win::DestroyIcon(icons[i]);
    }
  Change();
}

void TsAlphaImageList::Clear() {
  for (int i = 0; i < FItems.Count(); ++i) FItems.Items(i)->ImgData.Clear();
  ItemsUpdating = true;
  FItems.Clear();
  ItemsUpdating = false;
  if (HandleAllocated()) win::ImageList_RemoveAll(Handle());
  Change();
}

int TsAlphaImageList::AddImage(forms::TCustomImageList* Value, int Index) {
  auto* source = dynamic_cast<TsAlphaImageList*>(Value);
  if (!source) return forms::TImageList::AddImage(Value, Index);
  if (Index < 0 || Index >= source->FItems.Count()) return -1;
  AcBeginUpdate();
  ItemsUpdating = true;
  FItems.Add()->Assign(source->FItems.Items(Index));
  ItemsUpdating = false;
  AcEndUpdate(true);
  // Deliberate: the new image's index, not the new count: another source goes to the platform's AddImage above, which
  // answers the index, and one call answering in two units by its source would send a caller one image off.
  return FItems.Count() - 1;
}

void TsAlphaImageList::CopyImages(TsAlphaImageList* ImgList) {
  if (!ImgList || ImgList == this) return;
  if (!HandleAllocated()) CreateImgListHandle();
  if (!HandleAllocated()) return;
  if (ImgList->HandleAllocated()) win::ImageList_SetBkColor(ImgList->Handle(), win::CLR_NONE);
  if (KeepsItemData()) {
    ItemsUpdating = true;
    FItems.Clear();
    for (int i = 0; i < ImgList->FItems.Count(); ++i) FItems.Add()->Assign(ImgList->FItems.Items(i));
    ItemsUpdating = false;
    GenerateStdList();
  } else {
    win::ImageList_RemoveAll(Handle());
    win::ImageList_SetBkColor(Handle(), win::CLR_NONE);
    if (!ImgList->HandleAllocated()) return;
    for (int i = 0; i < ImgList->Count(); ++i)
      AppendIcon(win::ImageList_GetIcon(ImgList->Handle(), i, win::ILD_NORMAL));
  }
}

void TsAlphaImageList::Assign(rtl::TPersistent* Source) {
  if (!Source) {
    KillImgListHandle();
    return;
  }
  auto* source = dynamic_cast<TsAlphaImageList*>(Source);
  if (!source) {
    forms::TImageList::Assign(Source);
    return;
  }
  AcBeginUpdate();
  AssignStyle(source);
  int cx = source->Width(), cy = source->Height();
  if (source->HandleAllocated()) win::ImageList_GetIconSize(source->Handle(), &cx, &cy);
  KillImgListHandle();
  SetDimension(1, cx), SetDimension(0, cy);
  SavedWidth = cx, SavedHeight = cy;
  CreateImgListHandle();
  AssignColors(source);
  CopyImages(source);
  AcEndUpdate(false);
}

void TsAlphaImageList::UpdateFromStd() {
  ItemsUpdating = true;
  FItems.Clear();
  if (HandleAllocated()) {
    int cx = 0, cy = 0;
    win::ImageList_GetIconSize(Handle(), &cx, &cy);
    const int images = win::ImageList_GetImageCount(Handle());
    for (int i = 0; i < images; ++i) {
      const win::HICON h = win::ImageList_GetIcon(Handle(), i, win::ILD_NORMAL);
      if (!h) continue;
      forms::TIcon icon;
      icon.SetHandle(h);
      TsImgListItem* item = FItems.Add();
      item->ImageFormat = TsImageFormat::ifICO;
      icon.SaveToStream(&item->ImgData);
      item->ImgData.SetPosition(0);
      item->OrigWidth = cx, item->OrigHeight = cy;
    }
  }
  ItemsUpdating = false;
}

int TsAlphaImageList::Count() {
  const int items = FItems.Count();
  if (HandleAllocated() && win::ImageList_GetImageCount(Handle()) > items &&
      (items == 0 || FItems.Items(0)->ImageFormat == TsImageFormat::ifICO))
    UpdateFromStd();
  return FItems.Count();
}

// Image Index of the platform list as a 32-bit bitmap; with UseMask, the alpha comes from the icon's mask.
bool TsAlphaImageList::ImageIconBitmap(int Index, TBitmap* Result, bool UseMask) {
  const win::HICON icon = win::ImageList_GetIcon(Handle(), Index, win::ILD_NORMAL);
  if (!icon) return false;
  TBitmap mask;
  const bool ok = IconBitmaps(icon, Result, UseMask ? &mask : nullptr);
  win::DestroyIcon(icon);
  if (!ok) return false;
  // Deliberate: an image that carries alpha keeps it (its mask, opaque all over, would flatten its soft edges); one
  // without takes the complement of the mask's level. The repair of icons on systems before version 6 is left out:
  // the platform is of a later version.
  if (UseMask && !HasAlpha(Result) && !mask.Empty() && mask.Width() == Result->Width() &&
      mask.Height() == Result->Height()) {
    for (int y = 0; y < Result->Height(); ++y) {
      auto* row = static_cast<std::uint8_t*>(Result->ScanLine(y));
      const auto* m = static_cast<const std::uint8_t*>(mask.ScanLine(y));
      for (int x = 0; x < Result->Width(); ++x) row[x * 4 + 3] = static_cast<std::uint8_t>(~m[x * 4]);
    }
  }
  return true;
}

TBitmap* TsAlphaImageList::CreateBitmap32(int Index, int aWidth, int aHeight, int) {
  if (!HandleAllocated() || Index < 0 || Index >= Count()) return nullptr;
  const bool kept = KeepsItemData() && Index < FItems.Count() && FItems.Items(Index)->ImgData.Size() > 0;
  auto result = std::make_unique<TBitmap>();
  if (!kept) return ImageIconBitmap(Index, result.get(), true) ? result.release() : nullptr;
  TsImgListItem* item = FItems.Items(Index);
  if (item->ImageFormat == TsImageFormat::ifICO)
    return ImageIconBitmap(Index, result.get(), false) ? result.release() : nullptr;
  // Deliberate: no picture of no size: a resampling to 0 pixels would make a bitmap the platform refuses, handed to a
  // caller that draws it.
  if (aWidth <= 0 || aHeight <= 0) return nullptr;
  if (item->CacheBmp && item->CacheBmp->Width() == aWidth && item->CacheBmp->Height() == aHeight) {
    result->Assign(item->CacheBmp.get());
    MakeBitmap32(result.get());
    return result.release();
  }
  item->CacheBmp.reset();
  TBitmap decoded;
  if (!DecodeItem(item, &decoded)) return nullptr;
  if (decoded.Width() == aWidth && decoded.Height() == aHeight) {
    result->Assign(&decoded);
  } else {
    result.reset(NewBitmap32(aWidth, aHeight));
    SmoothStretchBitmap(&decoded, result.get(), aWidth, kMitchell, aHeight);
  }
  MakeBitmap32(result.get());
  if (FUseCache) item->CacheBmp = CopyOf(result.get());
  return result.release();
}

bool TsAlphaImageList::GetBitmap32(int Index, TBitmap* Image, int) {
  if (!HandleAllocated() || !Image || Index < 0 || Index >= Count()) return false;
  const bool kept = KeepsItemData() && Index < FItems.Count() && FItems.Items(Index)->ImgData.Size() > 0;
  if (!kept) return ImageIconBitmap(Index, Image, true);
  TsImgListItem* item = FItems.Items(Index);
  if (item->ImageFormat == TsImageFormat::ifICO) return ImageIconBitmap(Index, Image, false);
  // Deliberate: an empty Image gives the size to render at, none: there is nothing to render into.
  if (Image->Empty()) return false;
  const int w = Image->Width(), h = Image->Height();
  if (item->CacheBmp && item->CacheBmp->Width() == w && item->CacheBmp->Height() == h) {
    Image->Assign(item->CacheBmp.get());
    return true;
  }
  item->CacheBmp.reset();
  TBitmap work;
  work.SetTransparent(Image->Transparent());
  if (!DecodeItem(item, &work)) return false;
  if (work.Width() == w && work.Height() == h) {
    Image->Assign(&work);
  } else {
    MakeBitmap32(Image);
    SmoothStretchBitmap(&work, Image, w, kMitchell, h);
  }
  MakeBitmap32WithCornerKey(Image);
  if (FUseCache && w == Width() && h == Height()) item->CacheBmp = CopyOf(Image);
  return true;
}

void TsAlphaImageList::DoDraw(int Index, forms::TCanvas* Canvas, int X, int Y, win::UINT, bool) {
  if (!HandleAllocated() || Index < 0 || !Canvas) return;
  if (Index >= FItems.Count() || FItems.Items(Index)->ImageFormat == TsImageFormat::ifICO) {
    win::ImageList_SetBkColor(Handle(), win::CLR_NONE);
    const win::HICON icon = win::ImageList_GetIcon(Handle(), Index, win::ILD_TRANSPARENT);
    if (!icon) return;
    win::DrawIconEx(Canvas->Handle(), X, Y, icon, Width(), Height(), 0, nullptr, win::DI_NORMAL);
    win::DestroyIcon(icon);
    return;
  }
  const int w = Width() * PixelsPerInch / 96, h = Height() * PixelsPerInch / 96;
  std::unique_ptr<TBitmap> image(CreateBitmap32(Index, w, h, 0));
  if (!image) return;
  std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
  if (work->Empty()) return;
  win::BitBlt(work->Canvas()->Handle(), 0, 0, w, h, Canvas->Handle(), X, Y, win::SRCCOPY);
  const TRect whole{0, 0, w, h};
  BlendImageRect(whole, whole, work.get(), false, 0, forms::clNone, false, acEmptyCacheInfo, image.get());
  win::BitBlt(Canvas->Handle(), X, Y, w, h, work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

void TsAlphaImageList::Change() {
  if (AcChanging || !HandleAllocated() || Loading() || !StdListIsGenerated) return;
  forms::TImageList::Change();
  if (KeepsItemData()) return;
  // Images without any alpha (bitmaps added as they were) become opaque except where they are magenta.
  const int images = win::ImageList_GetImageCount(Handle());
  for (int i = 0; i < images; ++i) {
    const win::HICON icon = win::ImageList_GetIcon(Handle(), i, win::ILD_NORMAL);
    win::ICONINFO ii;
    if (!icon || !win::GetIconInfo(icon, &ii)) {
      if (icon) win::DestroyIcon(icon);
      continue;
    }
    win::DestroyIcon(icon);
    TBitmap colour;
    colour.SetHandle(ii.hbmColor);
    colour.SetPixelFormat(TPixelFormat::pf32bit);
    if (!HasAlpha(&colour)) {
      for (int y = 0; y < colour.Height(); ++y) {
        auto* row = static_cast<std::uint32_t*>(colour.ScanLine(y));
        for (int x = 0; x < colour.Width(); ++x)
          if (row[x] != 0x00FF00FFu) row[x] |= 0xFF000000u;
      }
      win::ICONINFO repaired;
      repaired.hbmColor = colour.Handle();
      repaired.hbmMask = ii.hbmMask;
      const win::HICON fixed = win::CreateIconIndirect(&repaired);
      if (fixed) {
        win::ImageList_ReplaceIcon(Handle(), i, fixed);
        win::DestroyIcon(fixed);
      }
    }
    if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
  }
}

// ---- Sizes and drawing for any kind of image list ----------------------------------------------------------------
int GetImageCount(forms::TCustomImageList* ImageList) { return ImageList ? ImageList->Count() : 0; }

int GetImageWidth(forms::TCustomImageList* ImageList, int Index, int PPI) {
  if (!ImageList) return 0;
  if (auto* chars = dynamic_cast<TsCharImageList*>(ImageList)) {
    const int width =
        Index >= 0 && Index < chars->Count() ? chars->Items()->Items(Index)->ActualWidth(false) : chars->DesignWidth();
    return chars->AllowScale ? width * PPI / 96 : width;
  }
  return ImageList->Width() * PPI / 96;
}

int GetImageHeight(forms::TCustomImageList* ImageList, int Index, int PPI) {
  if (!ImageList) return 0;
  if (auto* chars = dynamic_cast<TsCharImageList*>(ImageList)) {
    const int h = chars->DesignHeight();
    if (Index < 0 || Index >= chars->Count()) return PPI * h / 96;
    const TacCharListItem* item = chars->Items()->Items(Index);
    return PPI * static_cast<int>(rtl::Round(item->ScalingFactor() * (h + std::abs(item->OffsetY())))) / 96;
  }
  return PPI * ImageList->Height() / 96;
}

void SetImagePPI(forms::TCustomImageList* ImageList, int PPI) {
  if (auto* list = dynamic_cast<TsAlphaImageList*>(ImageList)) list->PixelsPerInch = PPI;
  if (auto* chars = dynamic_cast<TsCharImageList*>(ImageList); chars && chars->AllowScale) chars->PixelsPerInch = PPI;
}

void PaintImageItem(forms::TCustomImageList* ImageList, TBitmap* Bmp, int X, int Y, int ImageIndex, int Blend,
                    TColor ColorTone, int State, int ImageCount, bool Reflected, int PPI, forms::TSize& Size) {
  if (!ImageList || !Bmp || Bmp->Width() <= 0 || !ImageList->HandleAllocated() || ImageIndex < 0) return;
  const int w = GetImageWidth(ImageList, ImageIndex, PPI), h = GetImageHeight(ImageList, ImageIndex, PPI);
  const int frames = std::max(1, ImageCount);
  const int fw = w / frames;
  // Deliberate: a negative State draws the first frame, as a State past the last draws the last, rather than
  // nothing (its frame would lie left of the image).
  State = std::clamp(State, 0, frames - 1);
  TRect d{X, Y, X + fw, Y + h};
  TRect s{fw * State, 0, fw * State + fw, h};
  Size = forms::TSize{fw, h};
  auto* alpha = dynamic_cast<TsAlphaImageList*>(ImageList);
  const TColor bk = alpha ? alpha->BkColor() : ImageList->BkColor();
  if (bk != forms::clNone) FillRectWithColor(Bmp->Canvas()->Handle(), d, bk);
  SetImagePPI(ImageList, PPI);
  if (auto* lib = dynamic_cast<TacImageList*>(ImageList)) {
    forms::TFont* font = Bmp->Canvas()->Font();
    if (auto* chars = dynamic_cast<TsCharImageList*>(lib))
      chars->SetCharColor(font->Color(), ImageIndex, font->Size() == 0);
    else
      lib->ForeColor = font->Color();
    std::unique_ptr<TBitmap> rendered(lib->CreateBitmap32(ImageIndex, w, h, 0));
    lib->ForeColor = forms::clNone;
    if (rendered) {
      if (s.left < 0) d.left -= s.left, s.left = 0;
      if (s.top < 0) d.top -= s.top, s.top = 0;
      s.right = std::min<int>(s.right, rendered->Width());
      s.bottom = std::min<int>(s.bottom, rendered->Height());
      if (lib->IgnoreTransparency)
        win::BitBlt(Bmp->Canvas()->Handle(), d.left, d.top, rendered->Width(), rendered->Height(),
                    rendered->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      else
        BlendImageRect(d, s, Bmp, Reflected, Blend, ColorTone, false, acEmptyCacheInfo, rendered.get());
    }
  } else if (w > 0 && h > 0) {
    std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
    const win::HDC wdc = work->Canvas()->Handle();
    win::BitBlt(wdc, s.left, s.top, fw, h, Bmp->Canvas()->Handle(), d.left, d.top, win::SRCCOPY);
    ImageList->Draw(work->Canvas(), 0, 0, ImageIndex, true);
    win::BitBlt(Bmp->Canvas()->Handle(), d.left, d.top, fw, h, work->Canvas()->Handle(), s.left, s.top, win::SRCCOPY);
  }
  SetImagePPI(ImageList, 96);
}

void PaintImageItemToDC(forms::TCustomImageList* ImageList, win::HDC DC, int X, int Y, int ImageIndex, int Blend,
                        TColor ColorTone, int State, int ImageCount, bool Reflected, int PPI) {
  if (!ImageList) return;
  const int w = GetImageWidth(ImageList, ImageIndex, PPI);
  int h = GetImageHeight(ImageList, ImageIndex, PPI);
  auto* chars = dynamic_cast<TsCharImageList*>(ImageList);
  const TacCharListItem* item =
      chars && ImageIndex >= 0 && ImageIndex < chars->Count() ? chars->Items()->Items(ImageIndex) : nullptr;
  if (Reflected)
    h += chars ? static_cast<int>(rtl::Round((item ? item->ScalingFactor() : 1.0) * GetImageHeight(chars, -1, PPI))) / 2
               : GetImageHeight(ImageList, -1, PPI) / 2;
  std::unique_ptr<TBitmap> work(NewBitmap32(w, h));
  if (work->Empty()) return;
  if (chars) {
    // The list's colour is the font colour PaintImageItem hands on; an item of its own colour asks for it with
    // a font of size 0.
    work->Canvas()->Font()->SetColor(chars->ForeColor);
    if (item && item->Color() != forms::clNone) work->Canvas()->Font()->SetSize(0);
  }
  win::BitBlt(work->Canvas()->Handle(), 0, 0, w, h, DC, X, Y, win::SRCCOPY);
  forms::TSize size{};
  PaintImageItem(ImageList, work.get(), 0, 0, ImageIndex, Blend, ColorTone, State, ImageCount, Reflected, PPI, size);
  win::BitBlt(DC, X, Y, w, h, work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

}  // namespace skin
