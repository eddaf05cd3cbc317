#pragma once
// Fonts a skin brings with it, held in memory and registered for this process only.
#include <cstdint>
#include <span>

#include "platform/rtl/classes.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/streams.h"

namespace skin {
class TacSkinConvertor;
}

// The character image list has a collection of the same shape; each lives in its own namespace.
namespace skin::fontstore {

using rtl::String;

class TacEmbeddedFont : public rtl::TCollectionItem {
 public:
  explicit TacEmbeddedFont(rtl::TCollection* Collection);
  ~TacEmbeddedFont() override;

  void Assign(rtl::TPersistent* Source) override;
  // Registers FontData (when not empty) for the process; Handle keeps the registration.
  void LoadFont();
  void UnLoadFont();

  const String& FileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  const String& FontName() const { return FFontName; }
  void SetFontName(const String& Value) { FFontName = Value; }
  // The binary property "FontData" of a stored form: the font file's bytes.
  void ReadFontData(rtl::TStream* Stream);
  void WriteFontData(rtl::TStream* Stream);

  String FFileName;
  String FFontName;
  void* Handle = nullptr;
  rtl::TMemoryStream* FontData;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
  void DefineProperties(rtl::TFiler* Filer) override;
};

class TacEmbeddedFonts : public rtl::TCollection {
 public:
  explicit TacEmbeddedFonts(rtl::TPersistent* AOwner);
  ~TacEmbeddedFonts() override;
  TacEmbeddedFont* Items(int Index) const { return static_cast<TacEmbeddedFont*>(TCollection::Items(Index)); }
  void SetItem(int Index, TacEmbeddedFont* Value) { Items(Index)->Assign(Value); }
  TacEmbeddedFont* Add() { return static_cast<TacEmbeddedFont*>(TCollection::Add()); }

  rtl::TPersistent* FOwner;
};

// The skin manager's font loading for a skin: clears Fonts, then takes the font entries of the packed skin (when
// given) or the "FontFile"/"FontName" keys of the options, and registers each font found. A font file of a folder
// skin is taken as written when it exists, else from the skin's folder SkinPath.
void LoadSkinFonts(TacEmbeddedFonts* Fonts, const skin::TacSkinConvertor* Packed, const rtl::TMemIniFile* Options,
                   const String& SkinPath = String());

// The library's own icon font, the default font of character image lists and of the standard glyphs: read from
// FileName and registered for the process under its own family name. False when the file is missing or holds no
// font; the icon glyphs then come out as the missing-glyph box. Loading again replaces the font.
bool LoadIconFont(const String& FileName);
// The same from the font's bytes, the library's embedded copy.
bool LoadIconFont(std::span<const std::uint8_t> Bytes);
void UnloadIconFont();
bool IconFontLoaded();

// Start-up and shutdown of the icon font with the library: the copy the build embedded when the build machine had
// the system's package installed, else the file that package installs.
void StartIconFont();
void StopIconFont();

}  // namespace skin::fontstore
