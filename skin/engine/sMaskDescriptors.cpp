// Image values of the options and the fixed-column descriptors they come to.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/rtl/strings.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/GeneralHelpers.h"

namespace skin {

using namespace maskdata;

namespace {
// A field of a descriptor as a number, raising the conversion error for one that is not.
[[gnu::noinline]] int FieldNumber(std::string_view Field) { return rtl::StrToInt(AnsiString(Field)); }
}  // namespace

namespace {
// Field Pos (from 1) of Count characters of Text. A field of digits is read where it lies, inline: a load reads a
// dozen fields of every image. Any other field goes to the conversion, which says why it is no number.
[[gnu::always_inline]] inline int FieldAt(std::string_view Text, int Pos, int Count) {
  const std::size_t start = static_cast<std::size_t>(std::max(Pos, 1) - 1);
  if (start >= Text.size() || Count <= 0) return 0;
  const std::string_view field = Text.substr(start, static_cast<std::size_t>(Count));
  if (field.size() > 9) return FieldNumber(field);
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return FieldNumber(field);
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

namespace {
[[gnu::always_inline]] inline int FieldAt(std::string_view Text, DescriptorColumn Column) {
  return FieldAt(Text, Column.pos, Column.width);
}
}  // namespace

ImageRecord ReadImageRecord(const AnsiString& Text) {
  const std::string_view n = Text;
  const auto border = [n](DescriptorColumn Column) { return static_cast<rtl::SmallInt>(FieldAt(n, Column)); };
  const std::size_t file = static_cast<std::size_t>(kDescFile.pos - 1);
  return ImageRecord{
      FieldAt(n, kDescMaskType),
      FieldAt(n, kDescDrawMode),
      FieldAt(n, kDescImageCount),
      TRect{FieldAt(n, kDescLeft), FieldAt(n, kDescTop), FieldAt(n, kDescRight), FieldAt(n, kDescBottom)},
      static_cast<TacImgType>(std::clamp(FieldAt(n, kDescImgType), 0, 4)),
      border(kDescBorderLeft),
      border(kDescBorderTop),
      border(kDescBorderRight),
      border(kDescBorderBottom),
      n.size() > file ? rtl::AnsiToString(n.substr(file)) : String()};
}

TRect DescriptorRect5(const AnsiString& Text) {
  return TRect{FieldAt(Text, 2, 4), FieldAt(Text, 7, 4), FieldAt(Text, 12, 4), FieldAt(Text, 17, 4)};
}

namespace {
// The words of an image value between its delimiters, read where they lie: a load normalises the value of every
// image key. No form reads past the twelfth word; all are counted.
class DescriptorWords {
 public:
  DescriptorWords(std::string_view Value, char Delimiter) {
    const char other = Delimiter ? Delimiter : ' ';
    const auto delimiter = [other](char c) { return c == ' ' || c == other; };
    for (std::size_t i = 0; i < Value.size();) {
      while (i < Value.size() && delimiter(Value[i])) ++i;
      const std::size_t start = i;
      while (i < Value.size() && !delimiter(Value[i])) ++i;
      if (i == start) continue;
      if (count_ < static_cast<int>(words_.size())) words_[count_] = Value.substr(start, i - start);
      ++count_;
    }
  }
  int Count() const { return count_; }
  // Word N (from 1), empty past the last.
  std::string_view operator()(int N) const { return N <= count_ ? words_[N - 1] : std::string_view(); }

 private:
  std::array<std::string_view, 12> words_{};
  int count_ = 0;
};

// Pieces of a normalised descriptor: a field led by zeros to its width, and a run of zeros.
struct Padded {
  std::string_view field;
  std::size_t width;
};
struct Zeros {
  std::size_t count;
};
// Runs of zeros in the '&' form's columns for which a form has no value.
constexpr std::size_t Span(DescriptorColumn First, DescriptorColumn Last) {
  return static_cast<std::size_t>(Last.pos + Last.width - First.pos);
}
constexpr Zeros kNoRect{Span(kDescLeft, kDescBottom)}, kNoBorders{Span(kDescBorderLeft, kDescBorderBottom)},
    kNoRectNorBorders{Span(kDescLeft, kDescBorderBottom)}, kNoDrawMode{Span(kDescDrawMode, kDescDrawMode)},
    kReserved{Span(kDescReserved, kDescReserved)};
constexpr std::size_t kDrawModeWidth = kNoDrawMode.count;
// A normalised descriptor, built in place from its pieces: written into room made for the usual length at once,
// grown only for a longer one.
class DescriptorText {
 public:
  explicit DescriptorText(std::size_t Size) : text_(Size, '0') { *this << '&'; }
  [[gnu::always_inline]] DescriptorText& operator<<(std::string_view Piece) {
    std::copy(Piece.begin(), Piece.end(), Room(Piece.size()));
    return *this;
  }
  DescriptorText& operator<<(char C) {
    *Room(1) = C;
    return *this;
  }
  DescriptorText& operator<<(Padded P) {
    if (P.field.size() < P.width) *this << Zeros{P.width - P.field.size()};
    return *this << P.field;
  }
  DescriptorText& operator<<(Zeros Z) {
    std::fill_n(Room(Z.count), Z.count, '0');
    return *this;
  }
  AnsiString Take() {
    text_.resize(size_);
    return std::move(text_);
  }

 private:
  // Where the next Count characters go.
  [[gnu::always_inline]] char* Room(std::size_t Count) {
    if (size_ + Count > text_.size()) text_.resize(2 * (size_ + Count));
    size_ += Count;
    return text_.data() + size_ - Count;
  }
  AnsiString text_;
  std::size_t size_ = 0;
};

// The '&' form of Value, read where it lies.
AnsiString Normalized(std::string_view Value) {
  const char first = Value.empty() ? '\0' : Value[0];
  if (first == '&') return AnsiString(Value);
  const DescriptorWords w(Value, first);
  const bool bang = first == '!';
  // A plain file name is taken whole, also one holding '!': cut into words it would put no field in its column.
  const bool plain = !(bang || first == '@' || first == '^' || first == '~');
  int type = 1;
  std::string_view file;
  if (bang) {
    // An empty word reads as 0, as a field missing from the '&' form does (FieldAt): a descriptor cut short is read
    // as far as it goes. A non-number still raises the conversion error.
    const std::string_view t = w(4);
    type = std::min(t.empty() ? 0 : FieldNumber(t), 4);
    file = w(1);
  } else if (first == '@') {
    type = 2;
  } else if (first == '^') {
    type = 0;
  } else if (plain) {
    file = Value;
  }
  const char T = static_cast<char>('0' + std::max(type, 0));
  DescriptorText d(48 + Value.size());
  if (Value.size() < 4)
    return (d << kNoRectNorBorders << '3' << '0' << T << Padded{"1", kDrawModeWidth} << kReserved << file).Take();
  if (plain) return (d << kNoRectNorBorders << '1' << '0' << T << kNoDrawMode << kReserved << file).Take();
  const int words = w.Count();
  auto bang0 = [&] {
    d << kNoRect << w(5) << w(6) << w(7) << w(8) << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved
      << file;
    return d.Take();
  };
  if (first == '^') {
    std::array<std::string_view, 4> b = {w(5), w(6), w(7), w(8)};
    std::array<AnsiString, 2> made;  // borders worked out: across, then down
    if (Value.size() > 47 && b[0] == "0000" && b[1] == "0000" && b[2] == "0000" && b[3] == "0000") {
      made[0] = PadLeftAnsi('0', AnsiString(w(12)), 4);
      if (made[0] != "0000") {
        b.fill(made[0]);
      } else {
        const TRect r = DescriptorRect5(AnsiString(Value));
        // An empty or zero frame count and an empty mask word divide by 1: a division by zero would end the
        // program, not raise the conversion error that refuses a damaged skin.
        const std::string_view countText = w(9), maskText = w(10);
        const int count = std::max(1, countText.empty() ? 1 : FieldNumber(countText));
        const int halves = HalfDivisor(maskText.empty() ? 0 : FieldNumber(maskText));
        const int frameW = (r.right - r.left) / count, frameH = (r.bottom - r.top) / halves;
        made[0] = PadLeftAnsi('0', std::to_string(std::max(0, (frameW - 1) / 2)), 4);
        made[1] = PadLeftAnsi('0', std::to_string(std::max(0, (frameH - 1) / 2)), 4);
        b = {made[0], made[1], made[0], made[1]};
      }
    }
    d << w(1) << w(2) << w(3) << w(4) << b[0] << b[1] << b[2] << b[3] << w(9) << w(10) << T
      << Padded{w(11), kDrawModeWidth};
    return (d << kReserved).Take();
  }
  if (first == '~') {
    const std::string_view f = words > 6 ? w(7) : std::string_view();
    const char m = Value.size() >= 25 ? Value[24] : '0';
    d << w(1) << w(2) << w(3) << w(4) << kNoBorders << '1' << m << T << Padded{w(5), kDrawModeWidth} << kReserved << f;
    return d.Take();
  }
  if (first == '@')
    return (d << w(1) << w(2) << w(3) << w(4) << kNoBorders << w(5) << w(6) << T << kNoDrawMode << kReserved).Take();
  // The '!' forms.
  switch (type) {
    case 0: return bang0();
    case 1:
      return (d << kNoRectNorBorders << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved << file).Take();
    case 3:
      if (words < 5) return (d << kNoRectNorBorders << '1' << '0' << T << kNoDrawMode << kReserved << file).Take();
      return bang0();
    default:
      if (words < 5)
        return (d << kNoRectNorBorders << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved << file)
            .Take();
      d << w(5) << w(6) << w(7) << w(8) << kNoBorders << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved
        << file;
      return d.Take();
  }
}
}  // namespace

AnsiString NormalizeImageDescriptor(const AnsiString& Value) { return Normalized(Value); }

namespace {
// A value of the options as 8-bit text in capitals (ASCII letters only). Characters below 0x80 are the same byte in
// every code page the system reads: a value of them alone, as image values are, is made without the conversion, and
// a short one in place (a load reads the value of every image key).
class UpperAnsi {
 public:
  explicit UpperAnsi(std::u16string_view Value) {
    char16_t all = 0;
    for (const char16_t c : Value) all |= c;
    if (all >= 0x80) {
      long_ = rtl::UpperCase(rtl::StringToAnsi(Value));
      text_ = long_;
      return;
    }
    char* out = short_.data();
    if (Value.size() > short_.size()) {
      long_.resize(Value.size());
      out = long_.data();
    }
    std::transform(Value.begin(), Value.end(), out, [](char16_t c) {
      return static_cast<char>(c - (static_cast<char16_t>(c - u'a') < 26 ? u'a' - u'A' : 0));
    });
    text_ = std::string_view(out, Value.size());
  }
  std::string_view Text() const { return text_; }

 private:
  std::array<char, 96> short_;
  AnsiString long_;
  std::string_view text_;
};
}  // namespace

namespace maskdata {
// ScaledImageValue, given Key's own value in S when the caller has found it already (nil: looked up).
const std::u16string_view* ScaledVariant(const TMemIniFile::Section* S, std::u16string_view Key, int Step, int PPI,
                                         int& SourcePPI, const std::u16string_view* Own) {
  Step = std::clamp(Step, 0, 3);
  const int start = Step + (acScalePPI[Step] < PPI ? 1 : 0);
  // Key with a scale suffix, made in place for a key of a usual length: every image key of a load at a larger PPI
  // looks a variant up.
  std::array<char16_t, 64> place;
  String variant;
  auto valueAt = [&](int s) {
    if (acScaleSuffix[s].empty()) return Own ? Own : TMemIniFile::FindValue(S, Key);
    const std::u16string_view suffix = acScaleSuffix[s];
    if (Key.size() + suffix.size() <= place.size()) {
      std::copy(suffix.begin(), suffix.end(), std::copy(Key.begin(), Key.end(), place.begin()));
      return TMemIniFile::FindValue(S, std::u16string_view(place.data(), Key.size() + suffix.size()));
    }
    variant.assign(Key).append(suffix);
    return TMemIniFile::FindValue(S, variant);
  };
  auto tryStep = [&](int s) {
    const std::u16string_view* v = valueAt(s);
    if (!v || v->empty()) return static_cast<const std::u16string_view*>(nullptr);
    SourcePPI = acScalePPI[s];
    return v;
  };
  for (int s = start; s <= 3; ++s)
    if (const std::u16string_view* v = tryStep(s)) return v;
  for (int s = start - 1; s >= 0; --s)
    if (const std::u16string_view* v = tryStep(s)) return v;
  SourcePPI = PPI;
  return nullptr;
}

}  // namespace maskdata

const std::u16string_view* ScaledImageValue(const TMemIniFile::Section* S, std::u16string_view Key, int Step, int PPI,
                                            int& SourcePPI) {
  return ScaledValue(S, Key, Step, PPI, SourcePPI, nullptr);
}

AnsiString NormalizeImageValue(std::u16string_view Value) { return Normalized(UpperAnsi(Value).Text()); }

AnsiString ReadScaledImageKey(const TMemIniFile& Ini, const String& Section, const String& Key, int Step, int PPI,
                              int& SourcePPI) {
  const std::u16string_view* value = ScaledImageValue(Ini.FindSection(Section), Key, Step, PPI, SourcePPI);
  return value ? NormalizeImageValue(*value) : AnsiString();
}

}  // namespace skin
