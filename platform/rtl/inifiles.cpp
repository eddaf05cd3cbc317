#include "platform/rtl/inifiles.h"

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace rtl {

TMemIniFile::TMemIniFile(const String& FileName) : file_name_(FileName) {
  if (FileName.empty() || !FileExists(FileName)) return;
  TStringList list;
  list.LoadFromFile(FileName);
  SetStrings(&list);
}

std::size_t TMemIniFile::NameHash::operator()(std::u16string_view s) const {
  std::size_t h = 14695981039346656037ull;  // FNV-1a over the upper-cased code units
  for (char16_t c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

bool TMemIniFile::NameEqual::operator()(std::u16string_view a, std::u16string_view b) const {
  if (case_sensitive || a.size() != b.size()) return a == b;
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

void TMemIniFile::SetCaseSensitive(bool Value) {
  if (Value == case_sensitive_) return;
  case_sensitive_ = Value;
  IndexSections();
  for (Section& s : sections_) IndexKeys(s);
}

void TMemIniFile::Clear() {
  sections_.clear();
  index_.clear();
}

void TMemIniFile::IndexSections() {
  index_ = NewIndex();
  for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(sections_[i].name, i);  // the first one wins
}

void TMemIniFile::IndexKeys(Section& s) const {
  s.keys = NewIndex();
  for (std::size_t i = 0; i < s.lines.size(); ++i) s.keys.emplace(s.lines[i].name, i);
}

TMemIniFile::Section& TMemIniFile::AddSection(const String& name) {
  index_.emplace(name, sections_.size());
  return sections_.emplace_back(Section{name, {}, NewIndex()});
}

void TMemIniFile::AddLine(Section& s, const String& name, const String& value) {
  s.keys.emplace(name, s.lines.size());
  s.lines.push_back({name, value});
}

const TMemIniFile::Section* TMemIniFile::Find(const String& name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

int TMemIniFile::SectionCount() const { return static_cast<int>(sections_.size()); }

const TMemIniFile::Section* TMemIniFile::FindSection(std::u16string_view Name) const {
  const auto it = index_.find(Name);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const TMemIniFile::Line* TMemIniFile::FindLine(const String& section, const String& ident) const {
  const Section* s = Find(section);
  if (!s) return nullptr;
  const auto it = s->keys.find(ident);
  return it == s->keys.end() ? nullptr : &s->lines[it->second];
}

const String* TMemIniFile::FindValue(const Section* S, std::u16string_view Ident) {
  if (!S) return nullptr;
  const auto it = S->keys.find(Ident);
  return it == S->keys.end() ? nullptr : &S->lines[it->second].value;
}

void TMemIniFile::SetStrings(const TStrings* List) {
  Clear();
  Section* current = nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    // Trimmed as a view (blanks are the code units up to the space): only the names and values kept are copied.
    const String line = List->Strings(i);
    std::u16string_view s = line;
    while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
    if (s.empty() || s[0] == u';') continue;
    if (s[0] == u'[' && s.back() == u']') {
      const std::u16string_view name = s.substr(1, s.size() - 2);
      const auto it = index_.find(name);
      current = it != index_.end() ? &sections_[it->second] : &AddSection(String(name));
      continue;
    }
    if (!current) continue;  // lines before the first section belong to none
    const size_t eq = s.find(u'=');
    if (eq == std::u16string_view::npos)
      AddLine(*current, String(s), String());
    else
      AddLine(*current, String(s.substr(0, eq)), String(s.substr(eq + 1)));
  }
}

void TMemIniFile::LoadFromStream(TStream* Stream) {
  TStringList list;
  list.LoadFromStream(Stream);
  SetStrings(&list);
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
  return FindLine(Section, Ident) != nullptr;
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  const Line* l = FindLine(Section, Ident);
  return l ? l->value : Default;
}

Integer TMemIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) const {
  const Line* l = FindLine(Section, Ident);
  return l ? StrToIntDef(l->value, Default) : Default;
}

bool TMemIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  struct Section* s = Find(Section);
  if (!s) s = &AddSection(Section);
  const auto it = s->keys.find(Ident);
  if (it != s->keys.end())
    s->lines[it->second].value = Value;
  else
    AddLine(*s, Ident, Value);
}

void TMemIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TMemIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TMemIniFile::EraseSection(const String& Section) {
  const NameEqual same{case_sensitive_};
  if (std::erase_if(sections_, [&](const struct Section& s) { return same(s.name, Section); })) IndexSections();
}

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
  struct Section* s = Find(Section);
  if (!s) return;
  const NameEqual same{case_sensitive_};
  if (std::erase_if(s->lines, [&](const Line& l) { return same(l.name, Ident); })) IndexKeys(*s);
}

}  // namespace rtl
