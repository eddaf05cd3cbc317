#include "platform/rtl/inifiles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/rtl/charcase.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/text_internal.h"

namespace rtl {

namespace {
// Sections of up to this many lines are looked through rather than indexed.
constexpr std::size_t kScannedLines = 8;
// The least block of text kept, in code units; and the least text left unused that is worth compacting the blocks
// for.
constexpr std::size_t kBlockUnits = 256;

// What a text is counted for before it is read, so that its lines and headers get their room at once rather than
// growing as they are met: its lines (each end, CR LF as one, and a last line without one) and its '[' units, of
// which each header has one. One pass of plain sums, which the compiler takes many units at a time.
struct TextCounts {
  std::size_t lines = 0, brackets = 0;
};

TextCounts CountText(const char16_t* p, std::size_t n) {
  if (n == 0) return {};
  std::size_t ends = 0, pairs = 0, brackets = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ends += (p[i] == u'\n') + (p[i] == u'\r');
    brackets += p[i] == u'[';
  }
  for (std::size_t i = 0; i + 1 < n; ++i) pairs += (p[i] == u'\r') & (p[i + 1] == u'\n');
  return {ends - pairs + 1, brackets};
}
}  // namespace

TMemIniFile::TMemIniFile(const String& FileName) : file_name_(FileName) {
  if (FileName.empty() || !FileExists(FileName)) return;
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

TMemIniFile::~TMemIniFile() = default;

// ---- The name indexes ---------------------------------------------------------------------------------------

auto TMemIniFile::SectionNames() const {
  return [this](std::size_t at) { return sections_[at].name; };
}

auto TMemIniFile::LineNames(const Section& s) {
  return [&s](std::size_t at) { return s.lines[at].name; };
}

void TMemIniFile::IndexSections() {
  index_.Reset(Names());
  index_.Reserve(sections_.size());
  for (std::size_t i = 0; i < sections_.size(); ++i) index_.AddFirst(sections_[i].name, i, SectionNames());
}

void TMemIniFile::IndexKeys(Section& s) const {
  s.keys.Reset(Names());
  if (s.lines.size() <= kScannedLines) return;
  s.keys.Reserve(s.lines.size());
  for (std::size_t i = 0; i < s.lines.size(); ++i) s.keys.AddFirst(s.lines[i].name, i, LineNames(s));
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
  index_.Reset(Names());
  text_.reset();
  std::vector<Line>().swap(lines_);
  blocks_.clear();
  room_ = nullptr;
  room_size_ = held_ = dropped_ = 0;
}

std::u16string_view TMemIniFile::Keep(std::u16string_view text) {
  if (room_size_ < text.size()) {
    // Blocks grow with the text held, so that many lines set or values written take few of them.
    const std::size_t size = std::max({text.size(), kBlockUnits, held_ / 2});
    blocks_.emplace_back(new char16_t[size]);
    room_ = blocks_.back().get();
    room_size_ = size;
    held_ += size;
  }
  const std::u16string_view kept(room_, text.size());
  std::copy(text.begin(), text.end(), room_);
  room_ += text.size();
  room_size_ -= text.size();
  return kept;
}

void TMemIniFile::Drop(std::size_t units) {
  dropped_ += units;
  // Each compaction copies less text than was left unused since the last: values written over and over cost the
  // same as written once, and the text held stays within twice the text in use.
  if (dropped_ > kBlockUnits && dropped_ * 2 > held_) Compact();
}

void TMemIniFile::Compact() {
  std::size_t used = 0;
  for (const Section& s : sections_) {
    used += s.name.size();
    for (const Line& l : s.lines) used += l.name.size() + l.value.size();
  }
  std::unique_ptr<char16_t[]> block(new char16_t[std::max<std::size_t>(used, 1)]);
  char16_t* at = block.get();
  auto move = [&at](std::u16string_view& v) {
    std::copy(v.begin(), v.end(), at);
    v = std::u16string_view(at, v.size());
    at += v.size();
  };
  for (Section& s : sections_) {
    move(s.name);
    // Only the lines in use: lines of the block a section has since moved to its own view text no longer held.
    for (Line& l : std::span(const_cast<Line*>(s.lines.data()), s.lines.size())) move(l.name), move(l.value);
  }
  text_.reset();
  blocks_.clear();
  blocks_.push_back(std::move(block));
  room_ = nullptr;
  room_size_ = dropped_ = 0;
  held_ = used;
}

std::size_t TMemIniFile::AddSection(std::u16string_view name) {
  index_.Add(name, sections_.size());
  return NewSection(name);
}

std::size_t TMemIniFile::NewSection(std::u16string_view name) {
  Section& s = sections_.emplace_back();
  s.name = name;
  s.keys.Reset(Names());
  return sections_.size() - 1;
}

// A section's lines may view its own vector: a section moved as the sections grow must take that vector's block
// along, not copy it.
static_assert(std::is_nothrow_move_constructible_v<TMemIniFile::Section>);

std::vector<TMemIniFile::Line>& TMemIniFile::OwnLines(Section& s) {
  if (!s.own) s.own = std::make_unique<std::vector<Line>>();
  if (s.lines.data() != s.own->data()) {
    s.own->assign(s.lines.begin(), s.lines.end());
    s.lines = *s.own;
  }
  return *s.own;
}

void TMemIniFile::AddLine(Section& s, std::u16string_view name, std::u16string_view value) {
  OwnLines(s).push_back({name, value});
  s.lines = *s.own;
  if (s.lines.size() == kScannedLines + 1)
    IndexKeys(s);
  else if (!s.keys.Empty())
    s.keys.AddFirst(name, s.lines.size() - 1, LineNames(s));
}

std::size_t TMemIniFile::FindIndex(std::u16string_view name) const { return index_.Find(name, SectionNames()); }

const TMemIniFile::Section* TMemIniFile::Find(std::u16string_view name) const {
  const std::size_t at = FindIndex(name);
  return at == npos ? nullptr : &sections_[at];
}

int TMemIniFile::SectionCount() const { return static_cast<int>(sections_.size()); }

const TMemIniFile::Section* TMemIniFile::FindSection(std::u16string_view Name) const { return Find(Name); }

std::span<const TMemIniFile::Section> TMemIniFile::Sections() const { return sections_; }

const std::u16string_view* TMemIniFile::FindValue(const Section* S, std::u16string_view Ident) {
  if (!S) return nullptr;
  if (S->keys.Empty()) {
    for (const Line& l : S->lines)
      if (SameName(l.name, Ident, S->keys.Case())) return &l.value;
    return nullptr;
  }
  const std::size_t at = S->keys.Find(Ident, LineNames(*S));
  return at == npos ? nullptr : &S->lines[at].value;
}

const std::u16string_view* TMemIniFile::ValueReadAt(const Section* S, std::size_t At) {
  const std::u16string_view name = S->lines[At].name;
  if (At > kScannedLines) return FindValue(S, name);
  for (std::size_t before = 0; before < At; ++before)
    if (SameName(S->lines[before].name, name, S->keys.Case())) return &S->lines[before].value;
  return &S->lines[At].value;
}

void TMemIniFile::ReadLine(std::u16string_view s, std::size_t eq, Reading& r) {
  if (s.empty() || s[0] == u';') return;
  if (s[0] == u'[' && s.back() == u']') {
    const std::u16string_view name = s.substr(1, s.size() - 2);
    r.runs.push_back({name, lines_.size()});
    return;
  }
  if (r.runs.empty()) return;  // lines before the first section belong to none
  if (eq == std::u16string_view::npos)
    lines_.push_back({s, {}});
  else  // the '=' lies within the trimmed line
    lines_.push_back({std::u16string_view(s.data(), eq), std::u16string_view(s.data() + eq + 1, s.size() - eq - 1)});
}

void TMemIniFile::SetStrings(const TStrings* List) {
  Clear();
  Reading r;
  lines_.reserve(static_cast<std::size_t>(List->Count()));
  for (int i = 0; i < List->Count(); ++i) {
    std::u16string_view s = Keep(List->Strings(i));
    // Trimmed as a view (blanks are the code units up to the space).
    while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
    ReadLine(s, s.find(u'='), r);
  }
  StoreLines(r);
}

void TMemIniFile::StoreLines(Reading& r) {
  // The sections are made once their headers are all read: room for all of them at once.
  sections_.reserve(sections_.size() + r.runs.size());
  index_.Reserve(sections_.size() + r.runs.size());
  for (Reading::Run& run : r.runs) {
    run.section = index_.AddFirst(run.name, sections_.size(), SectionNames());
    if (run.section == sections_.size())
      NewSection(run.name);
    else
      r.reopened = true;
  }
  if (r.reopened) {
    // Each section's runs brought together, in the order they were met.
    std::vector<std::size_t> next(sections_.size() + 1);  // where each section's next line goes
    const auto end = [&](std::size_t run) { return run + 1 < r.runs.size() ? r.runs[run + 1].first : lines_.size(); };
    for (std::size_t i = 0; i < r.runs.size(); ++i) next[r.runs[i].section + 1] += end(i) - r.runs[i].first;
    for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
    std::vector<Line> grouped(lines_.size());
    for (std::size_t i = 0; i < sections_.size(); ++i)
      sections_[i].lines = std::span<const Line>(grouped.data() + next[i], next[i + 1] - next[i]);
    for (std::size_t i = 0; i < r.runs.size(); ++i)
      for (std::size_t l = r.runs[i].first; l < end(i); ++l) grouped[next[r.runs[i].section]++] = lines_[l];
    lines_.swap(grouped);
  } else {
    // Each section has the one run its header began, and the runs are in the sections' order.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const std::size_t first = r.runs[i].first, end = i + 1 < sections_.size() ? r.runs[i + 1].first : lines_.size();
      sections_[i].lines = std::span<const Line>(lines_.data() + first, end - first);
    }
  }
  for (Section& s : sections_) IndexKeys(s);
}

void TMemIniFile::LoadFromStream(TStream* Stream, const std::function<void(std::string_view)>& Inspect) {
  std::size_t units = 0;
  std::unique_ptr<char16_t[]> text = ReadStreamBlock(Stream, units, Inspect);
  Clear();
  text_ = std::move(text);
  held_ = units;
  const TextCounts counts = CountText(text_.get(), units);
  Reading r;
  lines_.reserve(counts.lines);
  r.runs.reserve(std::min(counts.lines, counts.brackets));
  // Read in place, lines ending as a string list's lines end (CR LF, a lone CR or a lone LF); the names and values
  // stay views of the text. A line's name is found by the same search as its end, which stops at its first '=' or
  // its end, whichever comes first.
  const char16_t* p = text_.get();
  const char16_t* const end = p + units;
  while (p < end) {
    const char16_t* start = p;  // the line's leading blanks passed, but not its end
    while (start < end && *start <= u' ' && *start != u'\r' && *start != u'\n') ++start;
    const char16_t* stop = NextLineBreak(start, end, u'=');
    const char16_t* eq = stop < end && *stop == u'=' ? stop : nullptr;
    if (eq) stop = NextLineBreak(eq + 1, end);
    std::u16string_view s(start, static_cast<std::size_t>(stop - start));
    while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
    ReadLine(s, eq ? static_cast<std::size_t>(eq - start) : std::u16string_view::npos, r);
    p = stop == end ? end : stop + (*stop == u'\r' && stop + 1 < end && stop[1] == u'\n' ? 2 : 1);
  }
  StoreLines(r);
}

void TMemIniFile::GetStrings(TStrings* List) const {
  List->BeginUpdate();
  List->Clear();
  for (const Section& s : sections_) {
    List->Add(String(u"[").append(s.name).append(u"]"));
    for (const Line& l : s.lines) List->Add(String(l.name).append(u"=").append(l.value));
    List->Add(String());
  }
  List->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* Strings) const {
  Strings->Clear();
  for (const Section& s : sections_) Strings->Add(String(s.name));
}

void TMemIniFile::ReadSection(const String& Section, TStrings* Strings) const {
  Strings->Clear();
  if (const auto* s = Find(Section))
    for (const Line& l : s->lines) Strings->Add(String(l.name));
}

void TMemIniFile::ReadSectionValues(const String& Section, TStrings* Strings) const {
  Strings->Clear();
  if (const auto* s = Find(Section))
    for (const Line& l : s->lines) Strings->Add(String(l.name).append(u"=").append(l.value));
}

bool TMemIniFile::SectionExists(const String& Section) const { return Find(Section) != nullptr; }

bool TMemIniFile::ValueExists(const String& Section, const String& Ident) const {
  return FindValue(Find(Section), Ident) != nullptr;
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  const std::u16string_view* value = FindValue(Find(Section), Ident);
  return value ? String(*value) : Default;
}

Integer TMemIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) const {
  const std::u16string_view* value = FindValue(Find(Section), Ident);
  return value ? StrToIntDef(String(*value), Default) : Default;
}

bool TMemIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  std::size_t at = FindIndex(Section);
  if (at == npos) at = AddSection(Keep(Section));
  struct Section& s = sections_[at];
  if (const std::u16string_view* value = FindValue(&s, Ident)) {
    const std::size_t old = value->size();
    *const_cast<std::u16string_view*>(value) = Keep(Value);  // a value of this file's own section
    Drop(old);
  } else {
    AddLine(s, Keep(Ident), Keep(Value));
  }
}

void TMemIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TMemIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TMemIniFile::EraseSection(const String& Section) {
  std::size_t units = 0;
  const auto erased = std::erase_if(sections_, [&](const struct Section& s) {
    if (!SameName(s.name, Section, Names())) return false;
    units += s.name.size();
    for (const Line& l : s.lines) units += l.name.size() + l.value.size();
    return true;
  });
  if (!erased) return;
  IndexSections();
  Drop(units);
}

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
  struct Section* s = Find(Section);
  if (!s) return;
  std::size_t units = 0;
  const auto erased = std::erase_if(OwnLines(*s), [&](const Line& l) {
    if (!SameName(l.name, Ident, Names())) return false;
    units += l.name.size() + l.value.size();
    return true;
  });
  s->lines = *s->own;
  if (!erased) return;
  IndexKeys(*s);
  Drop(units);
}

}  // namespace rtl
