#pragma once
// The memory ini file: the whole text held in memory as ordered sections of ordered "name=value" lines.
// Lines are trimmed when read; empty lines and lines starting with ';' are dropped. A section written twice
// continues the first one; a name written twice keeps both lines and reading finds the first.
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
  void SetCaseSensitive(bool Value) { case_sensitive_ = Value; }

  void Clear() { sections_.clear(); }
  void SetStrings(const TStrings* List);  // replaces the contents with the given lines
  void GetStrings(TStrings* List) const;  // the contents as lines, sections in order
  void LoadFromStream(TStream* Stream);   // replaces the contents with the stream's text from its position

  void ReadSections(TStrings* Strings) const;                             // section names in order
  void ReadSection(const String& Section, TStrings* Strings) const;        // key names in order
  void ReadSectionValues(const String& Section, TStrings* Strings) const;  // "name=value" lines in order
  bool SectionExists(const String& Section) const;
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

 private:
  struct Line {
    String name, value;
  };
  struct Section {
    String name;
    std::vector<Line> lines;
  };
  bool Same(const String& a, const String& b) const;
  const Section* Find(const String& name) const;
  Section* Find(const String& name) { return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->Find(name)); }
  const Line* FindLine(const String& section, const String& ident) const;

  String file_name_;
  bool case_sensitive_ = false;
  std::vector<Section> sections_;
};

}  // namespace rtl
