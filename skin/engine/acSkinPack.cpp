#include "skin/engine/acSkinPack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/forms/dialogs.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "skin/paint/acZLibEx.h"

namespace skin {

namespace {

constexpr char kMagic[4] = {'A', 'S', 'z', 'f'};
constexpr char kPreviewMarker[] = "previewimg";
constexpr size_t kMarkerLength = sizeof(kPreviewMarker) - 1;
// Deflate cannot expand data more than about 1032 times; a larger stated size is a damaged file.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// No skin file comes near these; they keep damaged or hostile sizes from asking for memory no skin needs. The
// largest entry of a skin is its master bitmap, a few megapixels even as an unpacked BMP; a skin's images and
// options pack to a few times smaller at most, so one unpacking to 32 times its size, beyond the first megabyte,
// is a bomb.
constexpr std::uint32_t kMaxEntrySize = static_cast<std::uint32_t>(kMaxSkinImagePixels * 4 + (1u << 20));
constexpr std::uint64_t kMaxTotalSize = std::uint64_t{32} << 20;
constexpr std::uint64_t kMaxPackingRatio = 32;
constexpr std::uint64_t kAlwaysUnpackable = std::uint64_t{1} << 20;
// A skin packs its options, master bitmap, a few dozen images and fonts.
constexpr std::uint32_t kMaxEntries = 4096;
// Output is inflated in steps of this size, so a stream that fails early has not made room for its stated size.
constexpr size_t kInflateStep = 64u << 10;

std::uint32_t ReadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Whether `expected` bytes can come from the rest of the data, from pos on.
bool PlausibleEntrySize(size_t size, size_t pos, std::uint32_t expected) {
  return expected <= (size - pos) * kMaxInflateRatio + 64;
}

// Inflates the zlib stream that starts at pos of Packed into exactly `expected` bytes of `out`, or, without out,
// into a small buffer that is overwritten (only to find where the stream ends); pos moves past the stream.
bool InflateEntry(rtl::TStream* Packed, size_t& pos, std::uint32_t expected, rtl::TMemoryStream* out) {
  Packed->SetPosition(static_cast<rtl::Int64>(pos));
  // The entry's own stream grows with what really comes out, so that no second copy of it is made; one spare byte
  // tells a stream that inflates to more than stated.
  size_t done = 0;
  std::vector<std::uint8_t> scratch(out ? 0 : kInflateStep);
  try {
    TZDecompressionStream z(Packed);
    while (!z.Ended() && done <= expected) {
      std::uint8_t* to = scratch.data();
      size_t room = std::min(scratch.size(), size_t(expected) + 1 - done);
      if (out) {
        if (done == static_cast<size_t>(out->Size()))
          out->SetSize(
              static_cast<rtl::Int64>(std::min<size_t>(size_t(expected) + 1, std::max(done * 2, done + kInflateStep))));
        to = static_cast<std::uint8_t*>(out->Memory()) + done;
        room = static_cast<size_t>(out->Size()) - done;
      }
      const rtl::Integer got = z.Read(to, static_cast<rtl::Integer>(room));
      if (got <= 0) break;  // the data ran out before the stream's end
      done += static_cast<size_t>(got);
    }
    if (!z.Ended() || done != expected) return false;
  } catch (const EZLibError&) {
    return false;
  }
  // Freed, the inflate stream has left Packed right after the compressed data.
  if (out) {
    out->SetSize(expected);
    out->SetPosition(0);
  }
  pos = static_cast<size_t>(Packed->Position());
  return true;
}

AnsiString StreamBytes(rtl::TStream* Stream) {
  AnsiString bytes(static_cast<size_t>(std::max<rtl::Int64>(Stream->Size(), 0)), '\0');
  Stream->SetPosition(0);
  if (!bytes.empty()) bytes.resize(static_cast<size_t>(Stream->Read(bytes.data(), static_cast<int>(bytes.size()))));
  return bytes;
}

bool IsPacked(const std::uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, kMagic, 4) == 0; }

// Walks the entries of a packed skin (data, size bytes, also read as Packed) from pos, each checked against the
// bounds above and inflated. Take gets each entry's name and stream, owned by it from then on; without Take an entry
// is inflated only to find where it ends. pos ends right after the last entry, or at the start of the entry that
// stopped the walk: sfPackTooLarge (found before that entry is inflated) or sfDamagedPack.
std::optional<TacSkinFault> WalkEntries(const std::uint8_t* data, size_t size, rtl::TStream* Packed, size_t& pos,
                                        const std::function<void(const AnsiString&, rtl::TMemoryStream*)>& Take) {
  const std::uint32_t count = ReadLE32(data + 4);
  const std::uint64_t maxTotal = std::min(kMaxTotalSize, std::max(kAlwaysUnpackable, size * kMaxPackingRatio));
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Deliberate: a file of more entries than any skin has is refused whole, as one unpacking to more than any skin
    // is: each entry costs an inflate of its own, and a 16 MB file of hundreds of thousands of tiny ones would hold
    // the load (and the skin list) for half a minute.
    if (i == kMaxEntries) return TacSkinFault::sfPackTooLarge;
    size_t at = pos;
    if (size - at < 4) return TacSkinFault::sfDamagedPack;
    const std::uint32_t nameLength = ReadLE32(data + at);
    at += 4;
    if (nameLength > size - at || size - at - nameLength < 4) return TacSkinFault::sfDamagedPack;
    const AnsiString rawName(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const std::uint32_t unpacked = ReadLE32(data + at);
    at += 4;
    if (!PlausibleEntrySize(size, at, unpacked)) return TacSkinFault::sfDamagedPack;
    // A file unpacking to more than any skin, or an entry larger than any picture of one, is refused whole, before
    // the entry that passes the limit is read.
    total += unpacked;
    if (unpacked > kMaxEntrySize || total > maxTotal) return TacSkinFault::sfPackTooLarge;
    std::unique_ptr<rtl::TMemoryStream> stream(Take ? new rtl::TMemoryStream : nullptr);
    if (!InflateEntry(Packed, at, unpacked, stream.get())) return TacSkinFault::sfDamagedPack;
    pos = at;
    if (Take) Take(rawName, stream.release());
  }
  return std::nullopt;
}

}  // namespace

const char16_t* const acNotPackedMessage = u"Loaded data is not a packed Vennhide file";

std::function<void(TObject* Manager, const String& Message)> acShowPackedSkinError = [](TObject*,
                                                                                        const String& Message) {
  forms::MessageDlg(Message, forms::TMsgDlgType::mtError, forms::TMsgDlgButtons{forms::TMsgDlgBtn::mbOK});
};

TacSkinConvertor::~TacSkinConvertor() { Clear(); }

void TacSkinConvertor::ClearEntries() {
  for (auto it = Files.rbegin(); it != Files.rend(); ++it) delete it->Stream;
  Files.clear();
  byName_.clear();
  indexed_ = 0;
  FileCount = 0;
  delete Options;
  Options = nullptr;
}

void TacSkinConvertor::Clear() {
  ClearEntries();
  if (OwnsPackedData) delete PackedData;
  PackedData = nullptr;
  OwnsPackedData = true;
}

rtl::TMemoryStream* TacSkinConvertor::FindFile(const String& UpperName) const {
  for (; indexed_ < Files.size(); ++indexed_) {
    ++LookupSteps;
    byName_.emplace(rtl::UpperCase(Files[indexed_].Name), Files[indexed_].Stream);
  }
  ++LookupSteps;
  const auto found = byName_.find(UpperName);
  return found == byName_.end() ? nullptr : found->second;
}

TacFileType PackedFileType(const String& Name) {
  String ext = rtl::UpperCase(rtl::ExtractFileExt(Name));
  if (ext == u".BMP") return TacFileType::ftBmp;
  if (ext == u".TTF" || ext == u".OTF") return TacFileType::ftFont;
  return TacFileType::ftOther;
}

std::optional<TacSkinFault> ReadPackedSkin(TacSkinConvertor* Convertor) {
  rtl::TMemoryStream* packed = Convertor->PackedData;
  if (!packed) return TacSkinFault::sfNotPacked;
  const auto* data = static_cast<const std::uint8_t*>(packed->Memory());
  const size_t size = static_cast<size_t>(packed->Size());
  packed->SetPosition(0);
  if (!IsPacked(data, size)) return TacSkinFault::sfNotPacked;
  size_t pos = 8;
  const std::optional<TacSkinFault> fault =
      WalkEntries(data, size, packed, pos, [Convertor](const AnsiString& rawName, rtl::TMemoryStream* stream) {
        String name = rtl::AnsiToString(rawName);
        if (rtl::SameText(name, u"Options.dat")) {
          delete Convertor->Options;  // a second options entry replaces the first
          Convertor->Options = stream;
        } else {
          Convertor->Files.push_back({name, PackedFileType(name), stream});
        }
      });
  if (fault == TacSkinFault::sfPackTooLarge) Convertor->ClearEntries();
  // Deliberate: the count of the entries in Files, not the stated count less one: a file without an options entry,
  // with two of them, or cut short would give a count that names entries Files does not hold.
  Convertor->FileCount = static_cast<int>(Convertor->Files.size());
  packed->SetPosition(static_cast<rtl::Int64>(pos));
  return fault;
}

std::optional<TacSkinFault> LoadPackedSkinFile(const String& FileName, TacSkinConvertor*& Convertor) {
  if (!rtl::FileExists(FileName)) return std::nullopt;
  if (Convertor)
    Convertor->Clear();
  else
    Convertor = new TacSkinConvertor;
  Convertor->FileName = FileName;
  Convertor->PackedData = new rtl::TMemoryStream;
  const TacFileRead read = ReadSkinFile(FileName, *Convertor->PackedData);
  const std::optional<TacSkinFault> fault =
      read == TacFileRead::frRead ? ReadPackedSkin(Convertor) : std::optional(FaultOfRead(read));
  delete Convertor->PackedData;
  Convertor->PackedData = nullptr;
  return fault;
}

int FindBytes(std::string_view Pattern, std::string_view Text) {
  const size_t m = Pattern.size(), n = Text.size();
  if (m == 0 || m > n) return 0;
  std::array<size_t, 256> shift;
  shift.fill(m);
  for (size_t i = 0; i + 1 < m; ++i) shift[static_cast<std::uint8_t>(Pattern[i])] = m - 1 - i;
  size_t at = 0;
  while (at + m <= n) {
    size_t k = m - 1;
    while (Text[at + k] == Pattern[k]) {
      if (k == 0) return static_cast<int>(at + 1);
      --k;
    }
    at += shift[static_cast<std::uint8_t>(Text[at + m - 1])];
  }
  return 0;
}

namespace {

struct PreviewBlock {
  size_t at = 0;  // the first byte of the image
  std::uint32_t length = 0;
};

// The first preview block of Text from `from` on whose stated size reaches exactly to the end of the data (AtEnd),
// or else lies within it; a block that would run past the data is no block.
std::optional<PreviewBlock> FindPreviewBlock(std::string_view Text, size_t from, bool AtEnd) {
  const std::string_view marker(kPreviewMarker);
  // Each candidate is searched for in a view of the rest: a file of many marker bytes is not copied once for each.
  while (from < Text.size()) {
    const int found = FindBytes(marker, Text.substr(from));
    if (found == 0) return std::nullopt;
    const size_t at = from + static_cast<size_t>(found) - 1;
    const size_t sizeAt = at + kMarkerLength;
    if (Text.size() - sizeAt >= 4) {
      const std::uint32_t length = ReadLE32(reinterpret_cast<const std::uint8_t*>(Text.data() + sizeAt));
      const std::uint64_t left = Text.size() - sizeAt - 4;
      if (AtEnd ? length == left : length <= left) return PreviewBlock{sizeAt + 4, length};
    }
    from = at + 1;
  }
  return std::nullopt;
}

}  // namespace

bool ExtractPreviewImage(rtl::TStream* Target, rtl::TStream* Packed) {
  const AnsiString text = StreamBytes(Packed);
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  // The usual layout, a block that ends the data, is taken without unpacking anything.
  std::optional<PreviewBlock> block = FindPreviewBlock(text, 0, true);
  // Otherwise more bytes may follow the block: it is looked for after the entries, found by inflating them, so that
  // marker bytes in their names or compressed data are never taken for it.
  if (!block && IsPacked(data, text.size()) && FindBytes(kPreviewMarker, text) > 0) {
    size_t from = 8;
    WalkEntries(data, text.size(), Packed, from, nullptr);
    block = FindPreviewBlock(text, from, false);
  }
  if (!block) return false;
  Target->SetSize(block->length);
  Target->SetPosition(0);
  if (block->length) Target->WriteBuffer(text.data() + block->at, block->length);
  Target->SetPosition(0);
  return true;
}

bool LoadPreviewFromFile(rtl::TStream* Stream, const String& FileName) {
  rtl::TMemoryStream file;
  if (ReadSkinFile(FileName, file) != TacFileRead::frRead) return false;
  return ExtractPreviewImage(Stream, &file);
}

}  // namespace skin
