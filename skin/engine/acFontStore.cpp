#include "skin/engine/acFontStore.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "skin/engine/LibraryResources.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sMaskData.h"

namespace skin::fontstore {

namespace {
constexpr int kMaxSkinFonts = 1024;
// The bytes of a folder skin's fonts together: as many as a packed skin unpacks to at most.
constexpr std::int64_t kMaxSkinFontBytes = std::int64_t{32} << 20;
constexpr char16_t kIconFontFile[] = u"" LTR_ICON_FONT_FILE;  // where the system's package installs it

// One entry, in a collection of its own so that it is made and freed like the fonts a skin brings.
TacEmbeddedFonts* iconFont = nullptr;
}  // namespace

TacEmbeddedFont::TacEmbeddedFont(rtl::TCollection* Collection)
    : rtl::TCollectionItem(Collection), FontData(new rtl::TMemoryStream) {}

TacEmbeddedFont::~TacEmbeddedFont() {
  UnLoadFont();
  delete FontData;
}

void TacEmbeddedFont::Assign(rtl::TPersistent* Source) {
  auto* src = dynamic_cast<TacEmbeddedFont*>(Source);
  if (!src) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  FFileName = src->FFileName;
  FFontName = src->FFontName;
  if (src->FontData->Size() > 0) FontData->LoadFromStream(src->FontData);
}

void TacEmbeddedFont::AssignTo(rtl::TPersistent* Dest) { Dest->Assign(this); }

void TacEmbeddedFont::LoadFont() {
  if (FontData->Size() == 0) return;
  UnLoadFont();  // a font registered twice would stay registered once the item is gone
  win::DWORD count = 0;
  Handle = win::AddFontMemResourceEx(FontData->Memory(), static_cast<win::DWORD>(FontData->Size()), nullptr, &count);
}

void TacEmbeddedFont::UnLoadFont() {
  if (!Handle) return;
  win::RemoveFontMemResourceEx(Handle);
  Handle = nullptr;
}

void TacEmbeddedFont::ReadFontData(rtl::TStream* Stream) {
  FontData->Clear();
  FontData->CopyFrom(Stream, 0);
  FontData->SetPosition(0);
}

void TacEmbeddedFont::WriteFontData(rtl::TStream* Stream) { Stream->WriteBuffer(FontData->Memory(), FontData->Size()); }

void TacEmbeddedFont::DefineProperties(rtl::TFiler* Filer) {
  rtl::TCollectionItem::DefineProperties(Filer);
  Filer->DefineProperty(
      u"FileName", [this](rtl::TReader* r) { FFileName = r->ReadString(); },
      [this](rtl::TWriter* w) { w->WriteString(FFileName); }, !FFileName.empty());
  Filer->DefineProperty(
      u"FontName", [this](rtl::TReader* r) { FFontName = r->ReadString(); },
      [this](rtl::TWriter* w) { w->WriteString(FFontName); }, !FFontName.empty());
  Filer->DefineBinaryProperty(
      u"FontData", [this](rtl::TStream* s) { ReadFontData(s); }, [this](rtl::TStream* s) { WriteFontData(s); }, true);
}

TacEmbeddedFonts::TacEmbeddedFonts(rtl::TPersistent* AOwner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TacEmbeddedFont>(), AOwner), FOwner(AOwner) {}

TacEmbeddedFonts::~TacEmbeddedFonts() {
  Clear();
  FOwner = nullptr;
}

void LoadSkinFonts(TacEmbeddedFonts* Fonts, const skin::TacSkinConvertor* Packed, const rtl::TMemIniFile* Options,
                   const String& SkinPath) {
  Fonts->Clear();
  if (Packed) {
    const int count = Options ? std::min(Options->ReadInteger(u"GLOBALINFO", u"FontCount", 0), kMaxSkinFonts) : 0;
    // The options' font files are read once, not again for every font entry.
    std::vector<String> files;
    for (int i = 0; i < count; ++i)
      files.push_back(Options->ReadString(u"GLOBALINFO", u"FontFile" + rtl::IntToStr(i), String()));
    for (const skin::TacFileItem& file : Packed->Files) {
      if (file.FileType != skin::TacFileType::ftFont) continue;
      // Deliberate: no more fonts are taken from a packed skin than a folder skin may name; a damaged or hostile
      // file of hundreds of thousands of tiny font entries would otherwise register each and hold the load for
      // minutes. The entries past the bound are left out.
      if (Fonts->Count() >= kMaxSkinFonts) break;
      TacEmbeddedFont* font = Fonts->Add();
      file.Stream->SetPosition(0);
      font->FontData->LoadFromStream(file.Stream);
      if (const auto named = std::find(files.begin(), files.end(), file.Name); named != files.end())
        font->FFontName =
            Options->ReadString(u"GLOBALINFO", u"FontName" + rtl::IntToStr(int(named - files.begin())), String());
      font->FFileName = rtl::ExtractFileName(file.Name);
      font->LoadFont();
    }
    return;
  }
  if (!Options) return;
  // A damaged count cannot make the collection grow without end.
  const int count = std::min(Options->ReadInteger(u"GLOBALINFO", u"FontCount", 0), kMaxSkinFonts);
  // Deliberate: the fonts of a folder skin together are held to what a packed skin unpacks to at most; options naming
  // one large file a thousand times would otherwise hold a thousand copies of it. The font that passes the bound
  // refuses the skin as a file too large does.
  std::int64_t room = kMaxSkinFontBytes;
  for (int i = 0; i < count; ++i) {
    TacEmbeddedFont* font = Fonts->Add();
    String file = Options->ReadString(u"GLOBALINFO", u"FontFile" + rtl::IntToStr(i), String());
    if (file.empty()) continue;
    // Deliberate: a folder skin names its fonts as it names its images, relative to its own folder; the process's
    // current folder is not the skin's, so a name found only there would leave every such skin without its fonts.
    if (!rtl::FileExists(file)) file = FindSkinFile(SkinPath + file);
    if (!rtl::FileExists(file)) continue;
    font->FFileName = file;
    font->FFontName = Options->ReadString(u"GLOBALINFO", u"FontName" + rtl::IntToStr(i), String());
    // A skin's font is a file of the skin, bounded as the others.
    if (const TacFileRead read = ReadSkinFile(file, *font->FontData, std::min(room, kMaxSkinFileSize));
        read != TacFileRead::frRead)
      throw ESkinRefused(TacSkinRefusal{file, FaultOfRead(read), String()});
    room -= font->FontData->Size();
    font->LoadFont();
  }
}

namespace {
// Installs the icon font from the bytes Fill puts into the entry's data; FileName is empty for embedded bytes.
bool InstallIconFont(const String& FileName, const std::function<void(rtl::TMemoryStream* Data)>& Fill) {
  UnloadIconFont();
  iconFont = new TacEmbeddedFonts(nullptr);
  TacEmbeddedFont* font = iconFont->Add();
  font->FFileName = FileName;
  font->FFontName = u"FontAwesome";
  try {
    Fill(font->FontData);
  } catch (const rtl::Exception&) {  // unreadable: the glyphs go without their font
    UnloadIconFont();
    return false;
  }
  font->LoadFont();
  if (font->Handle) return true;
  UnloadIconFont();
  return false;
}
}  // namespace

bool LoadIconFont(const String& FileName) {
  if (!rtl::FileExists(FileName)) {
    UnloadIconFont();
    return false;
  }
  return InstallIconFont(FileName, [&](rtl::TMemoryStream* Data) { Data->LoadFromFile(FileName); });
}

bool LoadIconFont(std::span<const std::uint8_t> Bytes) {
  if (Bytes.empty()) {
    UnloadIconFont();
    return false;
  }
  return InstallIconFont(
      u"", [&](rtl::TMemoryStream* Data) { Data->WriteBuffer(Bytes.data(), std::int64_t(Bytes.size())); });
}

void UnloadIconFont() {
  delete iconFont;  // the entry removes its registration
  iconFont = nullptr;
}

bool IconFontLoaded() { return iconFont != nullptr; }

void StartIconFont() {
  if (IconFontLoaded()) return;
  // Embedded when the build machine had the font installed; otherwise the installed file, if any.
  if (!LoadIconFont(LibraryResource(u"awFont"))) LoadIconFont(kIconFontFile);
}

void StopIconFont() { UnloadIconFont(); }

}  // namespace skin::fontstore
