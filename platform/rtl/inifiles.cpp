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

bool TMemIniFile::Same(const String& a, const String& b) const {
  return case_sensitive_ ? a == b : SameText(a, b);
}

const TMemIniFile::Section* TMemIniFile::Find(const String& name) const {
  for (const Section& s : sections_)
    if (Same(s.name, name)) return &s;
  return nullptr;
}

const TMemIniFile::Line* TMemIniFile::FindLine(const String& section, const String& ident) const {
  const Section* s = Find(section);
  if (!s) return nullptr;
  for (const Line& l : s->lines)
    if (Same(l.name, ident)) return &l;
  return nullptr;
}

void TMemIniFile::SetStrings(const TStrings* List) {
  sections_.clear();
  Section* current = nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    String s = Trim(List->Strings(i));
    if (s.empty() || s[0] == u';') continue;
    if (s[0] == u'[' && s.back() == u']') {
      String name = s.substr(1, s.size() - 2);
      current = Find(name);
      if (!current) current = &sections_.emplace_back(Section{name, {}});
      continue;
    }
    if (!current) continue;  // lines before the first section belong to none
    size_t eq = s.find(u'=');
    if (eq == String::npos)
      current->lines.push_back({s, String()});
    else
      current->lines.push_back({s.substr(0, eq), s.substr(eq + 1)});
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
  if (!s) s = &sections_.emplace_back(TMemIniFile::Section{Section, {}});
  for (Line& l : s->lines)
    if (Same(l.name, Ident)) {
      l.value = Value;
      return;
    }
  s->lines.push_back({Ident, Value});
}

void TMemIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TMemIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TMemIniFile::EraseSection(const String& Section) {
  std::erase_if(sections_, [&](const struct Section& s) { return Same(s.name, Section); });
}

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
  if (struct Section* s = Find(Section))
    std::erase_if(s->lines, [&](const Line& l) { return Same(l.name, Ident); });
}

}  // namespace rtl
