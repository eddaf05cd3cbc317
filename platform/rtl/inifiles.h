#pragma once
// The memory ini file: the whole text held in memory as ordered sections of ordered "name=value" lines.
// Lines are trimmed when read; empty lines and lines starting with ';' are dropped. A section written twice
// continues the first one; a name written twice keeps both lines and reading finds the first.
// Sections, and the names of each section of more than a few lines, are indexed, so a lookup costs the same in a
// file of any size.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/flatindex.h"

namespace rtl {

class TMemIniFile : public TObject {
 public:
  // Reads FileName when it exists (8-bit text in the system code page, or UTF-8/UTF-16 with a byte order mark).
  explicit TMemIniFile(const String& FileName = {});
  // Out of line, where Section is complete: a compiler may define the destructor wherever the header is read.
  ~TMemIniFile() override;

  const String& FileName() const { return file_name_; }
  // Off by default: section and key names then match ignoring the case of ASCII letters.
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool Value);

  void Clear();
  void SetStrings(const TStrings* List);  // replaces the contents with the given lines
  void GetStrings(TStrings* List) const;  // the contents as lines, sections in order
  // Replaces the contents with the stream's text from its position. Inspect, when given, sees the stream's bytes
  // before they are decoded, for a reader that checks the form of the file itself; they are not kept.
  void LoadFromStream(TStream* Stream, const std::function<void(std::string_view Bytes)>& Inspect = {});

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

  // For readers of many keys of a few sections: the section looked up once, then each key's value as a view of the
  // file's own text, no string made for its name or its value. Null when there is no such section or key. A section
  // stays valid until sections are added or removed; a value (and the names and values of a section's lines) until the
  // file is changed.
  struct Section;
  struct Line {
    std::u16string_view name, value;
  };
  const Section* FindSection(std::u16string_view Name) const;
  // All sections in order (a header written again continues the first of its name), no list of names made.
  std::span<const Section> Sections() const;
  static const std::u16string_view* FindValue(const Section* S, std::u16string_view Ident);
  // The value read for the name of S's line At: its own when no line before it has that name (the first line of a
  // name wins), else the first's. Without a lookup where At is within the lines a short section is looked through.
  static const std::u16string_view* ValueReadAt(const Section* S, std::size_t At);

 private:
  // The rule names compare by in the file's mode; the indexes of sections and keys find names by it.
  NameCase Names() const { return case_sensitive_ ? NameCase::Exact : NameCase::AsciiAlike; }
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  auto SectionNames() const;                // the name of the section at a position
  static auto LineNames(const Section& s);  // the name of the line of s at a position
  std::size_t FindIndex(std::u16string_view name) const;
  const Section* Find(std::u16string_view name) const;
  Section* Find(std::u16string_view name) {
    return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->Find(name));
  }
  // Name and the line's name and value are views of text the file holds (text_ or a block of Keep).
  std::size_t AddSection(std::u16string_view name);
  std::size_t NewSection(std::u16string_view name);  // the section alone, not yet in the index
  void AddLine(Section& s, std::u16string_view name, std::u16string_view value);
  // Text kept for views of it: a copy in the file's blocks, which never move.
  std::u16string_view Keep(std::u16string_view text);
  // Text no name or value views any more; the blocks are compacted once such text outweighs the rest.
  void Drop(std::size_t units);
  void Compact();
  // Lines as they are read: each goes to the end of the block of lines, each header starting a run of lines of its
  // section there. A section's lines lie together unless its header was met again after other sections' lines.
  struct Reading {
    struct Run {
      std::u16string_view name;  // the header's
      std::size_t first;         // where its lines start in the block of lines
      std::size_t section = 0;   // the header's section, once the headers are read
    };
    std::vector<Run> runs;  // a run for each header met, in order (lines before the first belong to none)
    bool reopened = false;  // a header met again
  };
  // One line of text, trimmed, and where its first '=' is (npos for none): a header starts a run of its section's
  // lines; any other line but a blank or a comment is a name and value of the run.
  void ReadLine(std::u16string_view line, std::size_t eq, Reading& r);
  // The sections of the runs read, made at once (a header opens the section met first of its name), and the lines
  // set as their sections' lines: each section's together, in order.
  void StoreLines(Reading& r);
  // The lines of s, for a change of them: moved out of the block of lines into the section's own the first time.
  std::vector<Line>& OwnLines(Section& s);
  void IndexSections();              // after sections are removed or the mode changes
  void IndexKeys(Section& s) const;  // after lines are removed or the mode changes

  String file_name_;
  bool case_sensitive_ = false;
  std::vector<Section> sections_;
  FlatIndex index_{Names()};  // where the first section of each name is
  // The text the names and values view, held in one place for all of them rather than in a string each: the text
  // read last from a stream, read in place, and blocks of the text given since (lines set, names and values
  // written), each block filled before the next is made.
  std::unique_ptr<char16_t[]> text_;
  // The lines of all sections as read, in one block rather than one each.
  std::vector<Line> lines_;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  char16_t* room_ = nullptr;  // the unused end of the last block
  std::size_t room_size_ = 0;
  std::size_t held_ = 0, dropped_ = 0;  // code units in the text and the blocks, and of them viewed by nothing
};

struct TMemIniFile::Section {
  std::u16string_view name;
  std::span<const Line> lines;

 private:
  friend class TMemIniFile;
  // The lines once any was added or removed since the file was read; till then they lie in the file's block (and
  // the section has none of its own).
  std::unique_ptr<std::vector<Line>> own;
  // Where the first line of each name is; empty while the section has few lines: looking through them costs less
  // than hashing the name looked for. Its rule is the one the section's names compare by, indexed or not.
  FlatIndex keys;
};

}  // namespace rtl
