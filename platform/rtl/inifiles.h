#pragma once
// The memory ini file: the whole text held in memory as ordered sections of ordered "name=value" lines.
// Lines are trimmed when read; empty lines and lines starting with ';' are dropped. A section written twice
// continues the first one; a name written twice keeps both lines and reading finds the first.
// Sections and the names of each section are indexed, so a lookup costs the same in a file of any size.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/classes.h"

namespace rtl {

class TMemIniFile : public TObject {
 public:
  // Reads FileName when it exists (8-bit text in the system code page, or UTF-8/UTF-16 with a byte order mark).
  explicit TMemIniFile(const String& FileName = {});

  const String& FileName() const { return file_name_; }
  // Off by default: section and key names then match ignoring the case of ASCII letters.
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool Value);

  void Clear();
  void SetStrings(const TStrings* List);  // replaces the contents with the given lines
  void GetStrings(TStrings* List) const;  // the contents as lines, sections in order
  void LoadFromStream(TStream* Stream);   // replaces the contents with the stream's text from its position

  void ReadSections(TStrings* Strings) const;                              // section names in order
  void ReadSection(const String& Section, TStrings* Strings) const;        // key names in order
  void ReadSectionValues(const String& Section, TStrings* Strings) const;  // "name=value" lines in order
  bool SectionExists(const String& Section) const;
  int SectionCount() const;
  bool ValueExists(const String& Section, const String& Ident) const;

  String ReadString(const String& Section, const String& Ident, const String& Default) const;
  // Decimal or hexadecimal ("$", "0x"); a value that is not a number gives Default.
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default) const;
  bool ReadBool(const String& Section, const String& Ident, bool Default) const;  // a number not 0 is true

  void WriteString(const String& Section, const String& Ident, const String& Value);
  void WriteInteger(const String& Section, const String& Ident, Integer Value);
  void WriteBool(const String& Section, const String& Ident, bool Value);
  void EraseSection(const String& Section);
  void DeleteKey(const String& Section, const String& Ident);

  // For readers of many keys of a few sections (a skin's options): the section looked up once, then each key's
  // value without a string made for its name. Null when there is no such section or key. A section stays valid
  // until sections are added or removed.
  struct Section;
  const Section* FindSection(std::u16string_view Name) const;
  static const String* FindValue(const Section* S, std::u16string_view Ident);

 private:
  // Names hash by their ASCII upper-case form, which serves both modes; equality follows the mode. Both take
  // views, so that a name given as a literal is looked up as it stands.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool case_sensitive;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
  };
  // Position of the first section or line of each name.
  using NameIndex = std::unordered_map<String, std::size_t, NameHash, NameEqual>;
  struct Line {
    String name, value;
  };
  NameIndex NewIndex() const { return NameIndex(0, NameHash{}, NameEqual{case_sensitive_}); }
  const Section* Find(const String& name) const;
  Section* Find(const String& name) { return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->Find(name)); }
  const Line* FindLine(const String& section, const String& ident) const;
  Section& AddSection(const String& name);
  void AddLine(Section& s, const String& name, const String& value);
  void IndexSections();              // after sections are removed or the mode changes
  void IndexKeys(Section& s) const;  // after lines are removed or the mode changes

  String file_name_;
  bool case_sensitive_ = false;
  std::vector<Section> sections_;
  NameIndex index_ = NewIndex();
};

struct TMemIniFile::Section {
  String name;
  std::vector<Line> lines;
  NameIndex keys;
};

}  // namespace rtl
