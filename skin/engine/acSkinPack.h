#pragma once
// The packed skin file: "ASzf", the entry count, then entries (name, unpacked size, zlib stream) and an optional
// preview image. The reader inflates every entry into its own memory stream.
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/streams.h"
#include "skin/engine/sMaskData.h"

namespace skin {

// One file of a packed skin; Stream is owned by the reader.
struct TacFileItem {
  String Name;
  TacFileType FileType = TacFileType::ftOther;
  rtl::TMemoryStream* Stream = nullptr;
};

class TacSkinConvertor : public rtl::TPersistent {
 public:
  ~TacSkinConvertor() override;
  // Frees every file stream (from the last), empties Files, frees Options and PackedData (unless not owned).
  void Clear();
  // The same, keeping PackedData.
  void ClearEntries();
  // The stream of the entry whose upper-cased name equals UpperName, nil when none.
  rtl::TMemoryStream* FindFile(const String& UpperName) const;
  // Entry names FindFile has looked at (for the tests of its cost).
  mutable std::uint64_t LookupSteps = 0;

  rtl::TMemoryStream* Options = nullptr;     // the inflated "Options.dat", nil when the file has none
  rtl::TMemoryStream* PackedData = nullptr;  // the whole packed file while it is read
  String FileName;                           // the packed file read last, empty for a stored skin's data
  bool OwnsPackedData = true;                // false when the bytes belong to an internal skin
  int FileCount = 0;                         // the number of entries in Files
  std::vector<TacFileItem> Files;            // the other entries in file order

 private:
  // The entries by upper-cased name, the first of each name, made as FindFile first meets them: a load looks up a
  // file for every image key, and a damaged or hostile file may hold hundreds of thousands of entries.
  mutable std::unordered_map<String, rtl::TMemoryStream*> byName_;
  mutable std::size_t indexed_ = 0;  // the entries of Files in byName_
};

// The file type by the upper-cased extension: ".BMP" bitmap, ".TTF"/".OTF" font, else other.
TacFileType PackedFileType(const String& Name);

// Nothing when the file does not exist; else (re)fills Convertor (made when nil) from the file's bytes, read only
// when the file is within a skin file's size. Gives what kept it from being read whole, nothing when it was.
std::optional<TacSkinFault> LoadPackedSkinFile(const String& FileName, TacSkinConvertor*& Convertor);
// Reads Convertor->PackedData from its start; nothing when every entry was read. A file that is not a packed skin
// (sfNotPacked) or that unpacks to more than any skin or holds more entries (sfPackTooLarge, found before the entry
// that passes the limit is inflated) leaves nothing read. Otherwise reading stops at the first entry that runs past the end of the
// data or does not inflate to its stated size (sfDamagedPack; the entries read before it stay).
std::optional<TacSkinFault> ReadPackedSkin(TacSkinConvertor* Convertor);
// Shows the message of a packed skin in the wrong format; the skin manager replaces it to show it with its own
// rules in force. The default is an error box with an OK button.
extern std::function<void(TObject* Manager, const String& Message)> acShowPackedSkinError;
// The message of a packed skin in the wrong format.
extern const char16_t* const acNotPackedMessage;

// Nothing (false) when the file does not exist or is larger than a skin file; else reads it and extracts its
// preview image into Stream.
bool LoadPreviewFromFile(rtl::TStream* Stream, const String& FileName);
// Copies the preview image of a packed skin into Target (rewound); false when there is none. A block that ends the
// data is taken; otherwise the first block after the entries that can be read whose stated size fits in the data
// (more bytes may follow it; marker bytes inside the entries' names or compressed data are passed over).
bool ExtractPreviewImage(rtl::TStream* Target, rtl::TStream* Packed);
// 1-based position of the first occurrence of Pattern in Text, 0 when none.
int FindBytes(std::string_view Pattern, std::string_view Text);

}  // namespace skin
