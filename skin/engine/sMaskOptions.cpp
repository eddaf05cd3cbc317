// The options text: its sections read along their chains of parents into the section table, and the values one
// reads of a skin by name.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rtl/charcase.h"
#include "platform/rtl/scan.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/Gradients.h"

namespace skin {

using namespace maskdata;

namespace {

// The key naming a section's parent: its length known as the program is compiled, not counted at each lookup.
constexpr std::u16string_view kParentClass = u"PARENTCLASS";
constexpr std::u16string_view kBordersMask = u"BORDERSMASK";

// The keys the section table reads along a chain of parents, each with a bit of its own: its place here. A section's
// bits tell which of them it holds, so that a key is looked up only in the sections of the chain that have it: a
// skin of many sections chained deep costs a bit test for each section a key passes, not a lookup.
constexpr std::u16string_view kChainKeyNames[] = {
    // The three states' (normal, hot, second hot), twelve each in the order of StateKeys.
    u"COLOR", u"FONTCOLOR", u"TCLEFT", u"TCTOP", u"TCRIGHT", u"TCBOTTOM", u"GCOL", u"GSIZE", u"GRADIENTPERCENT",
    u"GRADIENTDATA", u"IMAGEPERCENT", u"TRANSPARENCY", u"HOTCOLOR", u"HOTFONTCOLOR", u"HOTTCLEFT", u"HOTTCTOP",
    u"HOTTCRIGHT", u"HOTTCBOTTOM", u"HGCOL", u"HGSIZE", u"HOTGRADIENTPERCENT", u"HOTGRADIENTDATA", u"HOTIMAGEPERCENT",
    u"HOTTRANSPARENCY", u"COLOR2", u"FONTCOLOR2", u"TCLEFT2", u"TCTOP2", u"TCRIGHT2", u"TCBOTTOM2", u"GCOL2", u"GSIZE2",
    u"GRADIENTPERCENT2", u"GRADIENTDATA2", u"IMAGEPERCENT2", u"TRANSPARENCY2",
    // The section's own.
    u"RESERVEDBOOLEAN", u"GIVEOWNFONT", u"SHIFTCLICK", u"GLOW", u"GLOWMARGIN", u"STATES", u"OUTOFFSL", u"OUTOFFST",
    u"OUTOFFSR", u"OUTOFFSB", u"OUTOPACITY", u"OUTERMODE", u"OUTBLUR", u"OUTRADIUS", u"OUTCOLL", u"OUTCOLT", u"OUTCOLR",
    u"OUTCOLB", u"USESTATE2"};
// Keys outside the table share the last bit, which every section has: they are looked up in every section.
constexpr std::uint64_t kOtherChainKeys = std::uint64_t{1} << 63;
static_assert(std::size(kChainKeyNames) < 64);

// The names of the table by a hash of their characters, in open slots: a name is matched with a probe or two, not
// against every name (every key of every section of a skin is matched).
constexpr std::size_t kChainKeySlots = 128;
constexpr std::size_t ChainKeySlot(std::u16string_view Key) {
  std::size_t h = 0;
  for (const char16_t c : Key) h = h * 31 + c;
  return h % kChainKeySlots;
}
constexpr auto kChainKeyTable = [] {
  std::array<int, kChainKeySlots> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < std::size(kChainKeyNames); ++i) {
    std::size_t slot = ChainKeySlot(kChainKeyNames[i]);
    while (table[slot] >= 0) slot = (slot + 1) % kChainKeySlots;
    table[slot] = static_cast<int>(i);
  }
  return table;
}();

// The bit of Key (in capitals, as the loader writes it).
constexpr std::uint64_t ChainBit(std::u16string_view Key) {
  for (std::size_t slot = ChainKeySlot(Key); kChainKeyTable[slot] >= 0; slot = (slot + 1) % kChainKeySlots)
    if (kChainKeyNames[kChainKeyTable[slot]] == Key) return std::uint64_t{1} << kChainKeyTable[slot];
  return kOtherChainKeys;
}

// A key read along a chain of parents, with its bit.
struct ChainKey {
  std::u16string_view name;
  std::uint64_t bit;
  // A key written in the code: its bit is found as the program is compiled, not at each read.
  consteval ChainKey(const char16_t* Name) : ChainKey(std::u16string_view(Name)) {}
  constexpr explicit ChainKey(std::u16string_view Name) : name(Name), bit(ChainBit(Name)) {}
};

// One section of the options is read for the section table by a reader with Int(Key, Default, Max), Find(Key) (the
// value, nil when none) and MayHold(Bits) (false when the section holds none of the keys of Bits): with inheritance
// for the skin's own sections (ChainReader), from the common text for appended ones (CommonReader).
template <class Reader>
bool ReadBool(const Reader& Rd, const ChainKey& Key, bool Default) {
  const std::u16string_view* v = Rd.Find(Key);
  return !v || *v == u"?" ? Default : *v == u"TRUE" || *v == u"1";
}

// Keys of the three states: normal, hot, second hot; and their bits together.
struct StateKeys {
  ChainKey Color, FontColor, Left, Top, Right, Bottom, GlowColor, GlowSize, GradientPercent, Gradient, ImagePercent,
      Transparency;
  std::uint64_t bits;
};
consteval StateKeys KeysOfState(std::size_t State) {
  const auto k = [&](std::size_t i) { return ChainKey(kChainKeyNames[12 * State + i]); };
  StateKeys keys{k(0), k(1), k(2), k(3), k(4), k(5), k(6), k(7), k(8), k(9), k(10), k(11), 0};
  for (std::size_t i = 0; i < 12; ++i) keys.bits |= k(i).bit;
  return keys;
}
constexpr StateKeys acStateKeys[3] = {KeysOfState(0), KeysOfState(1), KeysOfState(2)};

template <class Reader>
void ReadState(const Reader& Rd, int Index, const TsGenState& Defaults, TsGenState& S) {
  const StateKeys& k = acStateKeys[Index];
  // A state of no key of its own takes the defaults whole (every key reads as its default).
  if (!Rd.MayHold(k.bits)) {
    S = Defaults;
    return;
  }
  S.Color = Rd.Int(k.Color, Defaults.Color, INT_MAX);
  S.FontColor.Color = Rd.Int(k.FontColor, Defaults.FontColor.Color, INT_MAX);
  S.FontColor.Left = Rd.Int(k.Left, Defaults.FontColor.Left, INT_MAX);
  S.FontColor.Top = Rd.Int(k.Top, Defaults.FontColor.Top, INT_MAX);
  S.FontColor.Right = Rd.Int(k.Right, Defaults.FontColor.Right, INT_MAX);
  S.FontColor.Bottom = Rd.Int(k.Bottom, Defaults.FontColor.Bottom, INT_MAX);
  S.GlowColor = Rd.Int(k.GlowColor, Defaults.GlowColor, INT_MAX);
  S.GlowSize = Rd.Int(k.GlowSize, Defaults.GlowSize, INT_MAX);
  S.GradientPercent = Rd.Int(k.GradientPercent, Defaults.GradientPercent, INT_MAX);
  S.ImagePercent = Rd.Int(k.ImagePercent, Defaults.ImagePercent, INT_MAX);
  S.Transparency = Rd.Int(k.Transparency, Defaults.Transparency, INT_MAX);
  S.TextureIndex = Defaults.TextureIndex;
  const std::u16string_view* gradient = Rd.Find(k.Gradient);
  if (!gradient || gradient->size() < 4)
    S.GradientArray = Defaults.GradientArray;
  else
    ParseGradArray(String(*gradient), S.GradientArray);
}

// The three states: state 1 is read only for two or more states, state 2 only when it is used.
template <class Reader>
void ReadStates(const Reader& Rd, const TsProps& Defaults, TsGeneralData& G) {
  ReadState(Rd, 0, Defaults[0], G.Props[0]);
  if (G.States < 2)
    CopyGenState(G.Props[1], G.Props[0]);
  else
    ReadState(Rd, 1, Defaults[1], G.Props[1]);
  if (G.UseState2)
    ReadState(Rd, 2, Defaults[2], G.Props[2]);
  else
    CopyGenState(G.Props[2], G.Props[1]);
}

// A section of the common text, without inheritance. Its integers are decimal or "0x" hexadecimal; anything else
// gives Default.
struct CommonReader {
  const TMemIniFile& ini;
  const String& section;
  const std::u16string_view* Find(const ChainKey& Key) const {
    return TMemIniFile::FindValue(ini.FindSection(section), Key.name);
  }
  int Int(const ChainKey& Key, int Default, int) const {
    const std::u16string_view* text = Find(Key);
    rtl::Integer v;
    if (!text || text->empty() || !rtl::TryStrToInt(String(*text), v)) return Default;
    return v;
  }
  bool MayHold(std::uint64_t) const { return true; }
};

// The bits of the keys of the table that S holds, its names matched as the options text matches them: ignoring the
// case of ASCII letters. A name longer than the table's, or of a first letter none of them has, is none of them
// without a look (the images and parents of a section are).
// Parent, when given, gets the value of the first line named as PARENTCLASS is written (nil when none), found in the
// same pass.
std::uint64_t ChainBitsOf(const TMemIniFile::Section& S, const std::u16string_view** Parent = nullptr) {
  constexpr std::size_t kLongest =
      std::max_element(std::begin(kChainKeyNames), std::end(kChainKeyNames), [](auto a, auto b) {
        return a.size() < b.size();
      })->size();
  constexpr std::uint32_t kInitials = [] {
    std::uint32_t letters = 0;
    for (const std::u16string_view name : kChainKeyNames) letters |= std::uint32_t{1} << (name[0] - u'A');
    return letters;
  }();
  std::uint64_t bits = kOtherChainKeys;
  std::array<char16_t, kLongest> name;
  if (Parent) *Parent = nullptr;
  for (const auto& line : S.lines) {
    const std::u16string_view written = line.name;
    if (Parent && !*Parent && !written.empty() && written[0] == kParentClass[0] &&
        rtl::SameName(written, kParentClass, rtl::NameCase::Exact))
      *Parent = &line.value;
    if (written.empty() || written.size() > kLongest) continue;
    const char16_t initial = rtl::AsciiUpper(written[0]);
    if (initial < u'A' || initial > u'Z' || !(kInitials >> (initial - u'A') & 1)) continue;
    std::transform(written.begin(), written.end(), name.begin(), rtl::AsciiUpper<char16_t>);
    bits |= ChainBit(std::u16string_view(name.data(), written.size()));
  }
  return bits;
}

// A section of a chain and the keys of the table it holds.
struct ChainSection {
  const TMemIniFile::Section* section;
  std::uint64_t bits;
};
// Sections of a chain, nearest first, and the key bits of them all: a key none of them holds is told absent
// without a look at each. Started tells a chain that starts at its section (not so for a section of no name); parent
// is that section's PARENTCLASS (nil when none), and parentSection the section it names when the walk went there.
struct IniSections {
  std::array<ChainSection, kMaxParentDepth> sections;
  std::size_t count = 0;
  std::uint64_t bits = 0;
  bool started = false;
  const std::u16string_view* parent = nullptr;
  const TMemIniFile::Section* parentSection = nullptr;
  const ChainSection* begin() const { return sections.data(); }
  const ChainSection* end() const { return sections.data() + count; }
};

// The chains of the sections of an options text, for the keys of Wanted: only the sections that hold one of them are
// listed. Each section met gets a node once, with its key bits, its parent and the next section along its parents
// that holds a wanted key worked out once: a load walks the chains of all its sections, and the sections of one chain
// are the parents of the next, so a walk is a step from listed section to listed section, the many sections between
// passed over (though counted toward the depth). A section the caller holds is found without its name; a parent is
// looked up by name once.
class SectionChains {
 public:
  explicit SectionChains(const TMemIniFile& Ini, std::uint64_t Wanted = ~std::uint64_t{0})
      : ini_(Ini), wanted_(Wanted) {}
  // Room for the nodes of Sections sections made at once, for a walker that meets them all.
  void Reserve(std::size_t Sections) { nodes_.reserve(Sections); }

  // Section and its parents that the text has, nearest first, each once and at most kMaxParentDepth of them; the
  // parent named "?", none, or the section itself ends the chain. No name names no section, though the text may
  // have a section of none.
  IniSections Chain(std::u16string_view Section) {
    return Chain(Section.empty() ? nullptr : ini_.FindSection(Section));
  }
  IniSections Chain(const TMemIniFile::Section* Section) {
    IniSections chain;
    if (Section && Section->name.empty()) return chain;
    const int first = NodeOf(Section);
    if (first < 0) return chain;
    chain.started = true;
    chain.parent = nodes_[first].parentName;
    // A step goes from listed section to listed section, the sections between counted in its places.
    const auto nextListed = [this](int Parent) {
      if (Parent < 0) return ChainStep{-1, 0};
      const Listed next = NextListed(Parent);
      return ChainStep{next.node, 1 + next.steps};
    };
    const Listed start = NextListed(first);
    WalkChain(
        start.node, start.steps, [&](int N) { return nextListed(ParentOf(N)); },
        [&](int N) {
          chain.sections[chain.count++] = {nodes_[N].section, nodes_[N].bits};
          chain.bits |= nodes_[N].bits;
        });
    if (const Node& node = nodes_[first]; node.parentKnown && node.parent >= 0)
      chain.parentSection = nodes_[node.parent].section;
    return chain;
  }

 private:
  struct Node {
    const TMemIniFile::Section* section;
    std::uint64_t bits = 0;
    const std::u16string_view* parentName = nullptr;
    int parent = -1;
    bool parentKnown = false;
    // The next section from this one on along its parents that holds a wanted key (-1 for none), and the steps to
    // it, once worked out.
    int listed = -1;
    std::size_t listedSteps = 0;
    bool listedKnown = false;
    bool onPath = false;  // on the path being worked out
  };
  struct Listed {
    int node;
    std::size_t steps;
  };

  // The first section from N on along its parents that holds a wanted key. The sections passed on the way learn
  // theirs: a section holding none takes its parent's a step further. A loop of sections that hold none has none.
  Listed NextListed(int N) {
    path_.clear();
    Listed found{-1, 0};
    for (int n = N;;) {
      Node& node = nodes_[n];
      if (node.bits & wanted_) {
        found = {n, 0};
        break;
      }
      if (node.listedKnown) {
        found = {node.listed, node.listedSteps};
        break;
      }
      if (node.onPath) break;
      node.onPath = true;
      path_.push_back(n);
      n = ParentOf(n);
      if (n < 0) break;
    }
    for (std::size_t i = path_.size(); i-- > 0;) {
      Node& node = nodes_[path_[i]];
      ++found.steps;
      node.listed = found.node;
      node.listedSteps = found.steps;
      node.listedKnown = true;
      node.onPath = false;
    }
    return path_.empty() ? found : Listed{nodes_[N].listed, nodes_[N].listedSteps};
  }

  // The node of S, made when S is met first; -1 for none. The sections of the text lie in order in one block: a
  // section's node is found by its place there.
  int NodeOf(const TMemIniFile::Section* S) {
    if (!S) return -1;
    const std::span<const TMemIniFile::Section> all = ini_.Sections();
    const std::size_t at = static_cast<std::size_t>(S - all.data());
    if (at >= all.size()) return -1;
    if (nodeAt_.empty()) nodeAt_.assign(all.size(), -1);
    if (nodeAt_[at] >= 0) return nodeAt_[at];
    Node& added = nodes_.emplace_back(Node{S});
    // The parent is found in the pass over the section's names, where they match as written.
    if (ini_.CaseSensitive()) {
      added.bits = ChainBitsOf(*S, &added.parentName);
    } else {
      added.bits = ChainBitsOf(*S);
      added.parentName = TMemIniFile::FindValue(S, kParentClass);
    }
    return nodeAt_[at] = static_cast<int>(nodes_.size()) - 1;
  }

  // A parent not in the text ends the chain, as one named "?" does.
  int ParentOf(int N) {
    if (!nodes_[N].parentKnown) {
      nodes_[N].parentKnown = true;
      const std::u16string_view* name = nodes_[N].parentName;
      if (name && !name->empty() && *name != u"?") {
        const int parent = NodeOf(ini_.FindSection(*name));
        nodes_[N].parent = parent;  // after NodeOf, which may move the nodes
      }
    }
    return nodes_[N].parent;
  }

  const TMemIniFile& ini_;
  const std::uint64_t wanted_;
  std::vector<Node> nodes_;  // in the order met
  std::vector<int> path_;    // sections on the way to the next listed one
  std::vector<int> nodeAt_;  // nodes by their sections' places in the text, -1 for none yet (made at the first)
};

// Key in the first section of Chain that has it (a number of 0 or more, or any text but "?"). Inline: a load reads
// a score of keys of every section, most of them held by none of its chain.
[[gnu::always_inline]] inline int ChainInt(const IniSections& Chain, const ChainKey& Key, int Default, int Max,
                                           bool NoDefault = false) {
  if (Chain.bits & Key.bit)
    for (const ChainSection& s : Chain)
      if (s.bits & Key.bit)
        if (const std::u16string_view* text = TMemIniFile::FindValue(s.section, Key.name))
          if (const int value = rtl::StrToIntDef(String(*text), -1); value >= 0) return std::min(value, Max);
  return std::min(NoDefault ? -1 : Default, Max);
}

// Key's value in the first section of Chain that has it other than "?", nil when none.
const std::u16string_view* ChainValue(const IniSections& Chain, const ChainKey& Key) {
  if (Chain.bits & Key.bit)
    for (const ChainSection& s : Chain)
      if (s.bits & Key.bit)
        if (const std::u16string_view* value = TMemIniFile::FindValue(s.section, Key.name); value && *value != u"?")
          return value;
  return nullptr;
}

// A skin's own section, read along its chain.
struct ChainReader {
  const IniSections& chain;
  int Int(const ChainKey& Key, int Default, int Max) const { return ChainInt(chain, Key, Default, Max); }
  const std::u16string_view* Find(const ChainKey& Key) const { return ChainValue(chain, Key); }
  bool MayHold(std::uint64_t Bits) const { return chain.bits & Bits; }
};

}  // namespace

int ReadInheritedInt(const TMemIniFile& Ini, const String& Section, const String& Key, int Default, int Max,
                     bool NoDefault) {
  return ChainInt(SectionChains(Ini).Chain(Section), ChainKey(Key), Default, Max, NoDefault);
}

String ReadInheritedString(const TMemIniFile& Ini, const String& Section, const String& Key, const String& Default) {
  const std::u16string_view* value = ChainValue(SectionChains(Ini).Chain(Section), ChainKey(Key));
  return value ? String(*value) : Default;
}

bool ReadInheritedBool(const TMemIniFile& Ini, const String& Section, const String& Key, bool Default) {
  const String v = ReadInheritedString(Ini, Section, Key, u"?");
  return v == u"?" ? Default : v == u"TRUE" || v == u"1";
}

double ReadSkinVersion(const TMemIniFile& Ini) {
  rtl::TFormatSettings fs = rtl::FormatSettings();
  fs.DecimalSeparator = u'.';
  double v = 0;
  if (!rtl::TryStrToFloat(rtl::Trim(Ini.ReadString(kGlobalInfo, u"VERSION", u"0")), v, fs)) return 0;
  return v;
}

bool IsImageValue(std::u16string_view Value) {
  if (Value.empty()) return false;
  const char16_t c = Value[0];
  if (c == u'!' || c == u'&' || c == u'@' || c == u'^' || c == u'~') return true;
  // The extension in any letter case (only ASCII letters have these capitals), found in one pass over the value and
  // without a copy of it: every value of the options is asked, and one may be long.
  for (std::size_t dot = rtl::FindUnit(Value, u'.'); dot != Value.npos && Value.size() - dot >= 4;
       dot = rtl::FindUnit(Value, u'.', dot + 1)) {
    const char16_t ext[] = {rtl::AsciiUpper(Value[dot + 1]), rtl::AsciiUpper(Value[dot + 2]),
                            rtl::AsciiUpper(Value[dot + 3])};
    if (std::u16string_view(ext, 3) == u"JPG" || std::u16string_view(ext, 3) == u"BMP") return true;
  }
  return false;
}

bool IsHugeButtonBorder(const TsMaskData& Mask) {
  // The names compared in place, as the options match them: every border image of a load is asked.
  return rtl::SameName(Mask.ClassName, SectionNames[static_cast<size_t>(TacSection::ssButtonHuge)],
                       rtl::NameCase::Exact) &&
         rtl::SameName(Mask.PropertyName, kBordersMask, rtl::NameCase::Exact);
}

namespace maskdata {
std::unique_ptr<TMemIniFile> CommonIni(rtl::TStrings* Text) {
  if (!Text || Text->Count() == 0) return nullptr;
  rtl::TStringList lines;
  for (int i = 0; i < Text->Count(); ++i) {
    String line = Text->Strings(i);
    if (!line.empty() && line[0] == u';') continue;
    line.erase(std::remove(line.begin(), line.end(), u' '), line.end());
    lines.Add(line);
  }
  auto ini = std::make_unique<TMemIniFile>();
  ini->SetCaseSensitive(true);
  ini->SetStrings(&lines);
  return ini;
}
}  // namespace maskdata

void TacSkinData::AppendCommonSections() {
  const std::unique_ptr<TMemIniFile> common = CommonIni(FOwner ? FOwner->CommonSectionsText() : nullptr);
  if (!common) return;
  rtl::TStringList sections;
  common->ReadSections(&sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const String section = sections[i];
    if (SectionIndex(section) >= 0) continue;
    TsGeneralData g;
    const String parentName = rtl::UpperCase(common->ReadString(section, u"PARENTCLASS", u"-1"));
    int parent = -1;
    for (size_t p = 0; p < gd.size() && parent < 0; ++p)
      if (rtl::UpperCase(gd[p].ClassName.Str()) == parentName) parent = static_cast<int>(p);
    if (parent >= 0) {
      g = gd[parent];
      g.ParentClass = gd[parent].ClassName;
    } else {
      g.States = 3;
    }
    g.ClassName = section;
    const TsGeneralData defaults = g;
    const CommonReader rd{*common, section};
    g.States = rd.Int(u"STATES", defaults.States, INT_MAX);
    g.UseState2 = rd.Int(u"USESTATE2", defaults.UseState2 ? 1 : 0, INT_MAX) == 1;
    ReadStates(rd, defaults.Props, g);
    g.ReservedBoolean = ReadBool(rd, u"RESERVEDBOOLEAN", defaults.ReservedBoolean);
    g.GiveOwnFont = ReadBool(rd, u"GIVEOWNFONT", defaults.GiveOwnFont);
    g.GlowCount = rd.Int(u"GLOW", defaults.GlowCount, INT_MAX);
    g.GlowMargin = rd.Int(u"GLOWMARGIN", defaults.GlowMargin, INT_MAX);
    const String borders = common->ReadString(section, u"BORDERSMASK", u")");
    if (borders != u")" && borders.size() < 5) g.BorderIndex = -2;
    gd.push_back(std::move(g));
  }
}

void TacSkinData::LoadGeneralData(const OptionSections& Sections, LoadNames& Names) {
  gd.clear();
  ForgetIndexes();
  const TMemIniFile* ini = Options();
  if (!ini) return;
  TabsCovering = static_cast<rtl::Byte>(ini->ReadInteger(u"TABTOP", u"TABSCOVERING", 0));
  RibbonCovering = static_cast<rtl::Byte>(ini->ReadInteger(u"RIBBONTAB", u"TABSCOVERING", 0));
  TsProps defaults;
  for (TsGenState& s : defaults) CopyGenState(s, acDefaultState);
  // The values of a section whose chain is Chain, but its names.
  const auto read = [&](const IniSections& Chain) {
    TsGeneralData g;
    const ChainReader rd{Chain};
    g.ReservedBoolean = ReadBool(rd, u"RESERVEDBOOLEAN", false);
    g.GiveOwnFont = ReadBool(rd, u"GIVEOWNFONT", false);
    g.ShiftOnClick = ReadBool(rd, u"SHIFTCLICK", false);
    g.GlowCount = rd.Int(u"GLOW", 0, 255);
    g.GlowMargin = rd.Int(u"GLOWMARGIN", 0, 255);
    if (!ma.empty()) g.GlowMargin = g.GlowMargin * ma[0].MulPPi / 96;
    g.States = rd.Int(u"STATES", 3, 255);
    auto offset = [&](const ChainKey& Key) {
      const int v = ChainInt(Chain, Key, -1, 255, true);
      return FOwner ? FOwner->ScaleInt(v) : v;
    };
    g.OuterOffset = TRect{offset(u"OUTOFFSL"), offset(u"OUTOFFST"), offset(u"OUTOFFSR"), offset(u"OUTOFFSB")};
    g.OuterOpacity = rd.Int(u"OUTOPACITY", 200, 255);
    g.OuterMode = rd.Int(u"OUTERMODE", 2, INT_MAX);
    // Held to the most a drawn outer image takes before they are scaled: a value near the largest integer would
    // overflow the scaling.
    g.OuterBlur = rd.Int(u"OUTBLUR", 9, kMaxShadowExtent);
    g.OuterRadius = rd.Int(u"OUTRADIUS", 30, kMaxShadowExtent);
    if (FOwner) {
      g.OuterBlur = FOwner->ScaleInt(g.OuterBlur);
      g.OuterRadius = FOwner->ScaleInt(g.OuterRadius);
    }
    g.OuterColorL = rd.Int(u"OUTCOLL", 0, INT_MAX);
    g.OuterColorT = rd.Int(u"OUTCOLT", 0, INT_MAX);
    g.OuterColorR = rd.Int(u"OUTCOLR", 0, INT_MAX);
    g.OuterColorB = rd.Int(u"OUTCOLB", 0, INT_MAX);
    g.UseState2 = rd.Int(u"USESTATE2", 0, INT_MAX) == 1;
    ReadStates(rd, defaults, g);
    return g;
  };
  // The values of a section whose chain holds no key of the table, as a section that only names its parent and its
  // images: all the defaults, read once for all of them.
  std::optional<TsGeneralData> plain;
  SectionChains chains(*ini, ~kOtherChainKeys);  // the keys of the table alone are read along the chains
  chains.Reserve(Sections.size());
  gd.reserve(Sections.size() + 2);  // and the two sections every skin has
  parentOf_.resize(Sections.size(), -1);
  for (std::size_t i = 0; i < Sections.size(); ++i) {
    const TMemIniFile::Section* values = Sections[i];
    const IniSections chain = chains.Chain(values);
    if (chain.count > 0)
      gd.push_back(read(chain));
    else
      gd.push_back(plain ? *plain : *(plain = read(chain)));
    TsGeneralData& g = gd.back();
    g.ClassName = Names.Section(values);
    // The chain starts at the section itself, unless it has none (a section of no name).
    const std::u16string_view* parent = chain.started ? chain.parent : TMemIniFile::FindValue(values, kParentClass);
    if (!parent) continue;
    // A parent named as its section is written shares the section's name, and is known without a lookup: the
    // record of a section is the one of its name (the options hold each name once).
    const std::size_t p = chain.parentSection ? static_cast<std::size_t>(chain.parentSection - Sections.front()) : i;
    if (chain.parentSection && p < Sections.size() && Sections[p] == chain.parentSection &&
        rtl::SameName(chain.parentSection->name, *parent, rtl::NameCase::Exact)) {
      g.ParentClass = Names.Section(chain.parentSection);
      parentOf_[i] = static_cast<int>(p);
    } else {
      g.ParentClass = Names.Other(*parent);
    }
  }
  AppendCommonSections();
  // This skin's palette, for the colours taken from it below (and by the outer effects): the manager reads it again,
  // through its colour filters, once the load ends.
  if (FOwner) ReadSkinPalette(*ini, *this, FOwner->SkinPalette());
  const TColor label = FOwner ? FOwner->SkinPalette()[Ord(TacPaletteColors::pcLabelText)] : 0;
  if (SectionIndex(u"TRANSPARENT") < 0) AddSection(u"TRANSPARENT", -1, label, 0xFFFFFF, 100, 1);
  if (SectionIndex(u"MAINCOLOR") < 0) AddSection(u"MAINCOLOR", -1, label, KeyFill(), 0, 1);
  LoadGlobalMetrics();
}

}  // namespace skin
