#include "skin/controls/acAlphaHints.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/rtl/files.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/strings.h"
#include "skin/engine/LibraryResources.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/paint/MessageBox.h"

namespace skin {

TacHintTemplate* acDefaultHintTemplate = nullptr;
TacHintTemplate* acCurrentHintTemplate = nullptr;
TacHintImage* acCurrentHintImage = nullptr;

namespace {

constexpr char kMagic[4] = {'A', 'S', 'h', 'h'};
constexpr std::uint8_t kVersion = '1';
constexpr std::uint8_t kKindBmp = '0', kKindPng = '1';
// Font names are read up to this many bytes; longer names in a stream are cut.
constexpr int kMaxFontName = 63;
// Deliberate: a font size beyond this marks a damaged stream, which is refused whole rather than giving a font no
// window could draw.
constexpr int kMaxFontSize = 1000;

// Set while a size object notifies, so that a change made by a handler does not notify again.
bool sizesNotifying = false;

void WriteInt(rtl::TStream* S, std::int32_t V) {
  const std::uint8_t b[4] = {std::uint8_t(V), std::uint8_t(V >> 8), std::uint8_t(V >> 16), std::uint8_t(V >> 24)};
  S->WriteBuffer(b, 4);
}
void WriteByte(rtl::TStream* S, std::uint8_t V) { S->WriteBuffer(&V, 1); }

bool ReadInt(rtl::TStream* S, std::int32_t& V) {
  std::uint8_t b[4];
  if (S->Read(b, 4) != 4) return false;
  V = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                   std::uint32_t(b[3]) << 24);
  return true;
}
bool ReadByte(rtl::TStream* S, std::uint8_t& V) { return S->Read(&V, 1) == 1; }

std::int64_t Remaining(rtl::TStream* S) { return S->Size() - S->Position(); }

TsAlphaHints* ComponentOf(TacHintImage* Image) { return Image && Image->FOwner ? Image->FOwner->Component() : nullptr; }

// Font style bits of the stream: 0 bold, 1 italic, 2 underline, 3 strike-out.
std::uint8_t StyleBits(forms::TFontStyles Styles) { return std::uint8_t(Styles.Bits() & 0x0F); }

bool ReadTemplate(rtl::TStream* S, TacHintTemplate* T) {
  std::uint8_t version = 0, style = 0;
  std::int32_t color = 0, size = 0, nameLength = 0;
  if (!ReadByte(S, version) || !ReadInt(S, color) || !ReadInt(S, size) || !ReadByte(S, style) ||
      !ReadInt(S, nameLength))
    return false;
  if (size < -kMaxFontSize || size > kMaxFontSize || nameLength < 0 || nameLength > Remaining(S)) return false;
  std::string name(size_t(nameLength), '\0');
  if (nameLength > 0 && S->Read(name.data(), nameLength) != nameLength) return false;
  if (name.size() > size_t(kMaxFontName)) name.resize(kMaxFontName);
  forms::TFont* font = T->FFont;
  font->SetColor(color < 0 ? 0 : color);
  font->SetSize(size);
  font->SetStyle(forms::TFontStyles::FromBits(style & 0x0F));
  font->SetName(rtl::AnsiToString(name));
  if (!T->FImageDefault->LoadFromStream(S)) return false;
  if (version == kVersion && Remaining(S) > 0)
    return T->FImageRightTop->LoadFromStream(S) && T->FImageRightBottom->LoadFromStream(S) &&
           T->FImageLeftBottom->LoadFromStream(S);
  return true;
}

}  // namespace

// ---- TacBordersSizes ---------------------------------------------------------------------------------------------
int TacBordersSizes::GetByIndex(int Index) const {
  int v = 0;
  switch (Index) {
    case 0: v = FTop; break;
    case 1: v = FLeft; break;
    case 2: v = FBottom; break;
    case 3: v = FRight; break;
    default: return 0;
  }
  return v < 0 ? 0 : v;
}

void TacBordersSizes::SetInteger(int Index, int Value) {
  int* field = Index == 0 ? &FTop : Index == 1 ? &FLeft : Index == 2 ? &FBottom : Index == 3 ? &FRight : nullptr;
  if (!field || *field == Value) return;
  *field = Value;
  TsAlphaHints* hints = ComponentOf(FOwner);
  if (!hints || sizesNotifying) return;
  sizesNotifying = true;
  rtl::ScopeExit notified([] { sizesNotifying = false; });
  hints->Changed();
}

void TacBordersSizes::SetValues(int Left, int Top, int Right, int Bottom) {
  SetInteger(1, Left);
  SetInteger(0, Top);
  SetInteger(3, Right);
  SetInteger(2, Bottom);
}

void TacBordersSizes::AssignTo(rtl::TPersistent* Dest) {
  if (auto* d = dynamic_cast<TacBordersSizes*>(Dest)) {
    d->SetValues(GetByIndex(1), GetByIndex(0), GetByIndex(3), GetByIndex(2));
    return;
  }
  rtl::TPersistent::AssignTo(Dest);
}

bool TacBordersSizes::LoadFromStream(rtl::TStream* Stream) {
  std::int32_t v[4];
  for (std::int32_t& x : v)
    if (!ReadInt(Stream, x)) return false;
  FTop = v[0];
  FLeft = v[1];
  FRight = v[2];
  FBottom = v[3];
  return true;
}

void TacBordersSizes::SaveToStream(rtl::TStream* Stream) const {
  for (int v : {FTop, FLeft, FRight, FBottom}) WriteInt(Stream, v);
}

// ---- TacBorderDrawModes ------------------------------------------------------------------------------------------
TacBorderDrawMode TacBorderDrawModes::GetByIndex(int Index) const {
  switch (Index) {
    case 0: return FTop;
    case 1: return FLeft;
    case 2: return FBottom;
    case 3: return FRight;
    default: return FCenter;
  }
}

void TacBorderDrawModes::SetByIndex(int Index, TacBorderDrawMode Value) {
  switch (Index) {
    case 0: FTop = Value; break;
    case 1: FLeft = Value; break;
    case 2: FBottom = Value; break;
    case 3: FRight = Value; break;
    case 4: FCenter = Value; break;
    default: return;
  }
  if (TsAlphaHints* hints = ComponentOf(FOwner)) hints->Changed();
}

void TacBorderDrawModes::AssignTo(rtl::TPersistent* Dest) {
  if (auto* d = dynamic_cast<TacBorderDrawModes*>(Dest)) {
    for (int i = 0; i < 5; ++i) d->SetByIndex(i, GetByIndex(i));
    return;
  }
  rtl::TPersistent::AssignTo(Dest);
}

bool TacBorderDrawModes::LoadFromStream(rtl::TStream* Stream) {
  std::uint8_t b[5];
  if (Stream->Read(b, 5) != 5) return false;
  // Deliberate: any value but 0 stretches, as the painter reads it; a damaged byte never becomes a mode that is none.
  auto mode = [](std::uint8_t v) { return v == 0 ? TacBorderDrawMode::dmRepeat : TacBorderDrawMode::dmStretch; };
  FTop = mode(b[0]);
  FLeft = mode(b[1]);
  FRight = mode(b[2]);
  FBottom = mode(b[3]);
  FCenter = mode(b[4]);
  return true;
}

void TacBorderDrawModes::SaveToStream(rtl::TStream* Stream) const {
  for (TacBorderDrawMode m : {FTop, FLeft, FRight, FBottom, FCenter}) WriteByte(Stream, std::uint8_t(m));
}

// ---- TacHintImage ------------------------------------------------------------------------------------------------
TacHintImage::TacHintImage(TacHintTemplate* Owner)
    : FShadowSizes(new TacBordersSizes(this)),
      FClientMargins(new TacBordersSizes(this)),
      FBordersWidths(new TacBordersSizes(this)),
      FBorderDrawModes(new TacBorderDrawModes(this)),
      FOwner(Owner),
      FImage(new TPNGGraphic),
      FImageData(new rtl::TMemoryStream) {}

TacHintImage::~TacHintImage() {
  if (acCurrentHintImage == this) acCurrentHintImage = nullptr;
  delete FShadowSizes;
  delete FClientMargins;
  delete FBordersWidths;
  delete FBorderDrawModes;
  delete FImage;
  delete FImageData;
}

void TacHintImage::Changed() {
  if (TsAlphaHints* hints = ComponentOf(this)) hints->Changed();
}

void TacHintImage::SetOffsetHorz(int Value) {
  FOffsetHorz = Value;
  Changed();
}

void TacHintImage::SetOffsetVert(int Value) {
  FOffsetVert = Value;
  Changed();
}

void TacHintImage::SetImage(forms::TGraphic* Value) {
  FImage->Assign(Value);
  ImageChanged();
  Changed();
}

void TacHintImage::ImageChanged() {
  const int w = ImageWidth(), h = ImageHeight();
  FBordersWidths->FLeft = FBordersWidths->FRight = FClientMargins->FLeft = FClientMargins->FRight = (w - 1) / 2;
  FBordersWidths->FTop = FBordersWidths->FBottom = FClientMargins->FTop = FClientMargins->FBottom = (h - 1) / 2;
}

void TacHintImage::StreamChanged() {
  if (FImageData->Size() == 0) return;
  FImageData->Seek(0, rtl::soBeginning);
  TPNGGraphic png;
  png.LoadFromStream(FImageData);
  FImage->Assign(&png);
  Changed();
}

void TacHintImage::ReadImgData(rtl::TStream* Stream) {
  FImageData->Clear();
  FImageData->CopyFrom(Stream, 0);
}

void TacHintImage::WriteImgData(rtl::TStream* Stream) const {
  if (FImageData->Size() > 0) Stream->WriteBuffer(FImageData->Memory(), FImageData->Size());
}

void TacHintImage::AssignTo(rtl::TPersistent* Dest) {
  auto* d = dynamic_cast<TacHintImage*>(Dest);
  if (!d) {
    rtl::TPersistent::AssignTo(Dest);
    return;
  }
  d->FImage->Assign(FImage);
  d->FImageData->Clear();
  if (FImageData->Size() > 0) d->FImageData->WriteBuffer(FImageData->Memory(), FImageData->Size());
  d->SetOffsetHorz(FOffsetHorz);
  d->SetOffsetVert(FOffsetVert);
  d->FClientMargins->Assign(FClientMargins);
  d->FBorderDrawModes->Assign(FBorderDrawModes);
  d->FBordersWidths->Assign(FBordersWidths);
  d->FShadowSizes->Assign(FShadowSizes);
}

bool TacHintImage::LoadFromStream(rtl::TStream* Stream) {
  std::uint8_t kind = 0;
  std::int32_t size = 0;
  if (!FBorderDrawModes->LoadFromStream(Stream) || !FBordersWidths->LoadFromStream(Stream) ||
      !FClientMargins->LoadFromStream(Stream) || !FShadowSizes->LoadFromStream(Stream) || !ReadByte(Stream, kind) ||
      !ReadInt(Stream, size))
    return false;
  if (size < 0 || size > Remaining(Stream)) return false;
  if (kind == kKindBmp) {
    rtl::TMemoryStream bytes;
    if (size > 0) bytes.CopyFrom(Stream, size);
    bytes.Seek(0, rtl::soBeginning);
    FImageData->Clear();
    forms::TBitmap bmp;
    bmp.LoadFromStream(&bytes);
    FImage->Assign(&bmp);
    return true;
  }
  FImageData->Seek(0, rtl::soEnd);
  if (size > 0) FImageData->CopyFrom(Stream, size);
  FImageData->Seek(0, rtl::soBeginning);
  FImage->LoadFromStream(FImageData);
  return true;
}

void TacHintImage::SavetoStream(rtl::TStream* Stream) {
  FBorderDrawModes->SaveToStream(Stream);
  FBordersWidths->SaveToStream(Stream);
  FClientMargins->SaveToStream(Stream);
  FShadowSizes->SaveToStream(Stream);
  if (FImageData->Size() > 0) {
    WriteByte(Stream, kKindPng);
    WriteInt(Stream, std::int32_t(FImageData->Size()));
    Stream->WriteBuffer(FImageData->Memory(), FImageData->Size());
    return;
  }
  WriteByte(Stream, kKindBmp);
  rtl::TMemoryStream bmp;
  FImage->forms::TBitmap::SaveToStream(&bmp);
  WriteInt(Stream, std::int32_t(bmp.Size()));
  if (bmp.Size() > 0) Stream->WriteBuffer(bmp.Memory(), bmp.Size());
}

// ---- TacHintTemplate ---------------------------------------------------------------------------------------------
TacHintTemplate::TacHintTemplate(rtl::TCollection* Collection)
    : rtl::TCollectionItem(Collection),
      FImageDefault(new TacHintImage(this)),
      FImageRightTop(new TacHintImage(this)),
      FImageLeftBottom(new TacHintImage(this)),
      FImageRightBottom(new TacHintImage(this)),
      FFont(new forms::TFont),
      FOwner(dynamic_cast<TacHintTemplates*>(Collection)) {
  FFont->SetHeight(-12);
}

TacHintTemplate::~TacHintTemplate() {
  if (acCurrentHintTemplate == this) acCurrentHintTemplate = nullptr;
  delete FImageDefault;
  delete FImageRightTop;
  delete FImageLeftBottom;
  delete FImageRightBottom;
  delete FFont;
}

TsAlphaHints* TacHintTemplate::Component() const {
  auto* templates = dynamic_cast<TacHintTemplates*>(Collection());
  return templates ? templates->FOwner : nullptr;
}

TacHintImage* TacHintTemplate::GetImage(int Index) const {
  switch (Index) {
    case 1: return FImageLeftBottom;
    case 2: return FImageRightBottom;
    case 3: return FImageRightTop;
    default: return FImageDefault;
  }
}

void TacHintTemplate::SetFont(forms::TFont* Value) {
  FFont->Assign(Value);
  if (TsAlphaHints* hints = Component()) hints->Changed();
}

bool TacHintTemplate::SingleImageUsed() const {
  if (FImageLeftBottom->FImageData->Size() > 0) return false;
  return !acCurrentHintTemplate || acCurrentHintTemplate->FImageLeftBottom->FImage->Empty();
}

void TacHintTemplate::AssignTo(rtl::TPersistent* Dest) {
  auto* d = dynamic_cast<TacHintTemplate*>(Dest);
  if (!d) {
    rtl::TCollectionItem::AssignTo(Dest);
    return;
  }
  for (int i : {0, 1, 2, 3}) d->SetImage(i, GetImage(i));
  d->SetHintAlign(FHintAlign);
  d->SetFont(FFont);
  d->SetName(FName);
}

// ---- TacHintTemplates --------------------------------------------------------------------------------------------
TacHintTemplates::TacHintTemplates(TsAlphaHints* Owner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TacHintTemplate>(), Owner), FOwner(Owner) {}

void TacHintTemplates::AssignTo(rtl::TPersistent* Dest) {
  auto* d = dynamic_cast<TacHintTemplates*>(Dest);
  if (!d) {
    rtl::TCollection::AssignTo(Dest);
    return;
  }
  d->Clear();
  for (int i = 0; i < Count(); ++i) d->Add()->Assign(Items(i));
}

// ---- TsAlphaHints: templates and their stream ------------------------------------------------------------------
TacHintTemplate* TsAlphaHints::LoadFromStream(rtl::TMemoryStream* AStream) {
  AStream->Seek(0, rtl::soBeginning);
  char magic[4] = {};
  // Deliberate: the template is read whole before it joins the collection: a damaged or short stream adds nothing,
  // where a half-read template would be left in the collection.
  std::unique_ptr<TacHintTemplate> t(new TacHintTemplate(nullptr));
  if (AStream->Read(magic, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0 || !ReadTemplate(AStream, t.get())) {
    ShowError(u"Unknown file format");
    return nullptr;
  }
  t->SetCollection(FTemplates);
  t->FOwner = FTemplates;
  return t.release();
}

void TsAlphaHints::SaveToStream(rtl::TMemoryStream* AStream) {
  TacHintTemplate* t = FTemplateIndex >= 0 && FTemplateIndex < FTemplates->Count() ? FTemplates->Items(FTemplateIndex)
                                                                                   : acDefaultHintTemplate;
  acCurrentHintTemplate = t;
  if (!t) return;
  AStream->SetSize(0);
  AStream->Seek(0, rtl::soBeginning);
  AStream->WriteBuffer(kMagic, 4);
  WriteByte(AStream, kVersion);
  const TColor color = t->FFont->Color();
  WriteInt(AStream, color < 0 ? 0 : color);
  WriteInt(AStream, t->FFont->Size());
  WriteByte(AStream, StyleBits(t->FFont->Style()));
  // One byte per character: the system code page maps every character to one byte ('?' when it has none).
  const rtl::AnsiString name = rtl::StringToAnsi(t->FFont->Name());
  WriteInt(AStream, std::int32_t(name.size()));
  if (!name.empty()) AStream->WriteBuffer(name.data(), std::int64_t(name.size()));
  t->FImageDefault->SavetoStream(AStream);
  if (!t->SingleImageUsed()) {
    t->FImageRightTop->SavetoStream(AStream);
    t->FImageRightBottom->SavetoStream(AStream);
    t->FImageLeftBottom->SavetoStream(AStream);
  }
}

TacHintTemplate* TsAlphaHints::LoadFromFile(const String& FileName) {
  rtl::TMemoryStream stream;
  stream.LoadFromFile(FileName);
  TacHintTemplate* t = LoadFromStream(&stream);
  if (t) {
    String name = rtl::ExtractFileName(FileName);
    const size_t dot = name.find(u'.');
    if (dot != String::npos) name.erase(dot);
    t->SetName(name);
  }
  return t;
}

void TsAlphaHints::SaveToFile(const String& FileName) {
  rtl::TMemoryStream stream;
  SaveToStream(&stream);
  // Deliberate: written beside the file and renamed over it, rather than deleting the old file first: a write that
  // fails (a full disk, a stream error) then leaves the old templates in place instead of no file at all.
  const String temporary = FileName + u".new";
  stream.SaveToFile(temporary);
  if (std::rename(rtl::StringToUtf8(temporary).c_str(), rtl::StringToUtf8(FileName).c_str()) != 0) {
    rtl::DeleteFile(temporary);
    throw rtl::EFCreateError(u"Cannot create file \"" + FileName + u"\"");
  }
}

// ---- Start-up ----------------------------------------------------------------------------------------------------
// The built-in picture of the default template, a resource of the library: 27 x 27, 8-bit RGBA; a light body with
// a grey frame inside shadow bands of 6, 5, 7 and 8 pixels (left, top, right, bottom).
std::span<const std::uint8_t> DefaultHintPicture() { return LibraryResource(u"ACHINT"); }

void StartHintTemplates() {
  if (acDefaultHintTemplate) return;
  acDefaultHintTemplate = new TacHintTemplate(nullptr);
  RegisterLibraryResources();
  acDefaultHintTemplate->FImageDefault->FImage->LoadFromResourceName(rtl::HInstance, u"ACHINT");
  TacHintImage* img = acDefaultHintTemplate->FImageDefault;
  img->FBordersWidths->SetValues(11, 10, 14, 15);
  img->FShadowSizes->SetValues(6, 5, 7, 8);
  img->FClientMargins->SetValues(11, 8, 16, 15);
}

void StopHintTemplates() {
  if (acCurrentHintTemplate == acDefaultHintTemplate) acCurrentHintTemplate = nullptr;
  delete acDefaultHintTemplate;
  acDefaultHintTemplate = nullptr;
}

void RegisterAlphaHintsUnit() { RegisterSkinUnit(supAlphaHints, StartHintTemplates, StopHintTemplates); }

}  // namespace skin
