#include "platform/rtl/inifiles.h"

#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/text_internal.h"

namespace rtl {

namespace {
// Sections of up to this many lines are looked through rather than indexed.
constexpr std::size_t kScannedLines = 8;

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }
}  // namespace

TMemIniFile::TMemIniFile(const String& FileName) : file_name_(FileName) {
  if (FileName.empty() || !FileExists(FileName)) return;
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

// ---- The name tables ---------------------------------------------------------------------------------------

inline bool TMemIniFile::SameName(std::u16string_view a, std::u16string_view b, bool CaseSensitive) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  if (CaseSensitive) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::uint32_t TMemIniFile::NameTable::Hash(std::u16string_view Name) {
  // FNV-1a over the code units with the bit that tells an ASCII letter's case cleared (names equal but for the case
  // of ASCII letters hash alike), its high bits then folded into the low ones that choose the slot.
  std::uint32_t h = 2166136261u;
  for (char16_t c : Name) h = (h ^ (c & 0xFFDFu)) * 16777619u;
  return h ^ (h >> 16);
}

template <class NameAt>
std::size_t TMemIniFile::NameTable::Find(std::u16string_view Name, std::uint32_t Hash, bool CaseSensitive,
                                         NameAt&& At) const {
  if (slots_.empty()) return npos;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash & mask; slots_[i].at; i = (i + 1) & mask)
    if (slots_[i].hash == Hash && SameName(At(slots_[i].at - 1), Name, CaseSensitive)) return slots_[i].at - 1;
  return npos;
}

void TMemIniFile::NameTable::Add(std::uint32_t Hash, std::size_t At) {
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
      if (s.at) Add(s.hash, s.at - 1);
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = Hash & mask;
  while (slots_[i].at) i = (i + 1) & mask;
  slots_[i] = {Hash, static_cast<std::uint32_t>(At + 1)};
  ++used_;
}

template <class NameAt>
void TMemIniFile::NameTable::AddFirst(std::u16string_view Name, std::size_t At, bool CaseSensitive, NameAt&& Names) {
  const std::uint32_t hash = Hash(Name);
  if (Find(Name, hash, CaseSensitive, Names) == npos) Add(hash, At);
}

auto TMemIniFile::SectionNames() const {
  return [this](std::size_t at) -> const String& { return sections_[at].name; };
}

auto TMemIniFile::LineNames(const Section& s) {
  return [&s](std::size_t at) -> const String& { return s.lines[at].name; };
}

void TMemIniFile::IndexSections() {
  index_.Clear();
  for (std::size_t i = 0; i < sections_.size(); ++i)
    index_.AddFirst(sections_[i].name, i, case_sensitive_, SectionNames());
}

void TMemIniFile::IndexKeys(Section& s) const {
  s.keys.Clear();
  s.case_sensitive = case_sensitive_;
  if (s.lines.size() <= kScannedLines) return;
  for (std::size_t i = 0; i < s.lines.size(); ++i) s.keys.AddFirst(s.lines[i].name, i, case_sensitive_, LineNames(s));
}

// ---- Reading and writing -----------------------------------------------------------------------------------

void TMemIniFile::SetCaseSensitive(bool Value) {
  if (Value == case_sensitive_) return;
  case_sensitive_ = Value;
  IndexSections();
  for (Section& s : sections_) IndexKeys(s);
}

void TMemIniFile::Clear() {
  sections_.clear();
  index_.Clear();
}

std::size_t TMemIniFile::AddSection(std::u16string_view name, std::uint32_t hash) {
  index_.Add(hash, sections_.size());
  Section& s = sections_.emplace_back();
  s.name = name;
  s.case_sensitive = case_sensitive_;
  return sections_.size() - 1;
}

void TMemIniFile::AddLine(Section& s, std::u16string_view name, std::u16string_view value) {
  s.lines.emplace_back(name, value);
  if (s.lines.size() == kScannedLines + 1)
    IndexKeys(s);
  else if (!s.keys.Empty())
    s.keys.AddFirst(name, s.lines.size() - 1, case_sensitive_, LineNames(s));
}

std::size_t TMemIniFile::FindIndex(std::u16string_view name) const {
  return index_.Find(name, NameTable::Hash(name), case_sensitive_, SectionNames());
}

const TMemIniFile::Section* TMemIniFile::Find(std::u16string_view name) const {
  const std::size_t at = FindIndex(name);
  return at == npos ? nullptr : &sections_[at];
}

int TMemIniFile::SectionCount() const { return static_cast<int>(sections_.size()); }

const TMemIniFile::Section* TMemIniFile::FindSection(std::u16string_view Name) const { return Find(Name); }

const String* TMemIniFile::FindValue(const Section* S, std::u16string_view Ident) {
  if (!S) return nullptr;
  if (S->keys.Empty()) {
    for (const Line& l : S->lines)
      if (SameName(l.name, Ident, S->case_sensitive)) return &l.value;
    return nullptr;
  }
  const std::size_t at = S->keys.Find(Ident, NameTable::Hash(Ident), S->case_sensitive, LineNames(*S));
  return at == npos ? nullptr : &S->lines[at].value;
}

std::optional<TMemIniFile::TextLine> TMemIniFile::ReadLine(std::u16string_view s, std::size_t& current) {
  // Trimmed as a view (blanks are the code units up to the space): only the names and values kept are copied.
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  if (s.empty() || s[0] == u';') return std::nullopt;
  if (s[0] == u'[' && s.back() == u']') {
    const std::u16string_view name = s.substr(1, s.size() - 2);
    const std::uint32_t hash = NameTable::Hash(name);
    current = index_.Find(name, hash, case_sensitive_, SectionNames());
    if (current == npos) current = AddSection(name, hash);
    return std::nullopt;
  }
  if (current == npos) return std::nullopt;  // lines before the first section belong to none
  const size_t eq = s.find(u'=');
  if (eq == std::u16string_view::npos) return TextLine{current, s, {}};
  return TextLine{current, s.substr(0, eq), s.substr(eq + 1)};
}

void TMemIniFile::SetStrings(const TStrings* List) {
  Clear();
  std::size_t current = npos;
  for (int i = 0; i < List->Count(); ++i) {
    const String item = List->Strings(i);
    if (const auto line = ReadLine(item, current)) AddLine(sections_[line->section], line->name, line->value);
  }
}

void TMemIniFile::LoadFromStream(TStream* Stream) {
  TTextEncoding found;
  const String text = ReadStreamText(Stream, TTextEncoding::Default, found);
  Clear();
  // Read in place, lines ending as a string list's lines end (CR LF, a lone CR or a lone LF). The lines are kept as
  // views of the text until all are read, so that each section's lines are then stored in one block of their number.
  std::vector<TextLine> lines;
  std::size_t current = npos;
  ForEachTextLine(text, [&](std::u16string_view s) {
    if (const auto line = ReadLine(s, current)) lines.push_back(*line);
  });
  std::vector<std::size_t> counts(sections_.size());
  for (const TextLine& l : lines) ++counts[l.section];
  for (std::size_t i = 0; i < sections_.size(); ++i) sections_[i].lines.reserve(counts[i]);
  for (const TextLine& l : lines) AddLine(sections_[l.section], l.name, l.value);
}

void TMemIniFile::GetStrings(TStrings* List) const {
  List->BeginUpdate();
  List->Clear();
  for (const Section& s : sections_) {
    List->Add(u"[" + s.name + u"]");
    for (const Line& l : s.lines) List->Add(l.name + u"=" + l.value);
    List->Add(String());
  }
  List->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* Strings) const {
  Strings->Clear();
  for (const Section& s : sections_) Strings->Add(s.name);
}

void TMemIniFile::ReadSection(const String& Section, TStrings* Strings) const {
  Strings->Clear();
  if (const auto* s = Find(Section))
    for (const Line& l : s->lines) Strings->Add(l.name);
}

void TMemIniFile::ReadSectionValues(const String& Section, TStrings* Strings) const {
  Strings->Clear();
  if (const auto* s = Find(Section))
    for (const Line& l : s->lines) Strings->Add(l.name + u"=" + l.value);
}

bool TMemIniFile::SectionExists(const String& Section) const { return Find(Section) != nullptr; }

bool TMemIniFile::ValueExists(const String& Section, const String& Ident) const {
  return FindValue(Find(Section), Ident) != nullptr;
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  const String* value = FindValue(Find(Section), Ident);
  return value ? *value : Default;
}

Integer TMemIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) const {
  const String* value = FindValue(Find(Section), Ident);
  return value ? StrToIntDef(*value, Default) : Default;
}

bool TMemIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  std::size_t at = FindIndex(Section);
  if (at == npos) at = AddSection(Section, NameTable::Hash(Section));
  struct Section& s = sections_[at];
  if (const String* value = FindValue(&s, Ident))
    *const_cast<String*>(value) = Value;  // a value of this file's own section
  else
    AddLine(s, Ident, Value);
}

void TMemIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TMemIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TMemIniFile::EraseSection(const String& Section) {
  if (std::erase_if(sections_, [&](const struct Section& s) { return SameName(s.name, Section, case_sensitive_); }))
    IndexSections();
}

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
  struct Section* s = Find(Section);
  if (!s) return;
  if (std::erase_if(s->lines, [&](const Line& l) { return SameName(l.name, Ident, case_sensitive_); })) IndexKeys(*s);
}

}  // namespace rtl
