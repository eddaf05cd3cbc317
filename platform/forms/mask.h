#pragma once
// The masked edit's mask language, kept apart from any window so the typing rules can be driven directly.
//
// A mask is "positions[;save-literals[;blank]]". Positions: 0 digit, 9 optional digit, # optional digit or sign,
// L letter, l optional letter, A letter or digit, a optional letter or digit, C any character, c optional any
// character; > upper-cases and < lower-cases what follows, <> stops converting; \x makes x a literal; ! trims the
// text from the left and fills assigned text from the right; ':' and '/' are the time and date separators; any
// other character is a literal. The second field "0" keeps the literals out of Text; the third gives the blank.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace forms {

class EDBEditError : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EDBEditError"; }
};

enum class MaskKind { Literal, Digit, DigitOpt, DigitSignOpt, Letter, LetterOpt, AlphaNum, AlphaNumOpt, Any, AnyOpt };
enum class MaskCase { None, Upper, Lower };

struct MaskPosition {
  MaskKind kind = MaskKind::Literal;
  rtl::Char literal = 0;  // for literals
  MaskCase charCase = MaskCase::None;
  bool IsLiteral() const { return kind == MaskKind::Literal; }
  bool IsRequired() const {
    return kind == MaskKind::Digit || kind == MaskKind::Letter || kind == MaskKind::AlphaNum || kind == MaskKind::Any;
  }
};

// The text being edited with its selection (0-based; a caret is an empty selection).
struct MaskEditState {
  rtl::String text;
  int selStart = 0;
  int selLength = 0;
};

class EditMask {
 public:
  EditMask() = default;  // no mask: plain text
  explicit EditMask(const rtl::String& mask);

  bool IsMasked() const { return !positions_.empty(); }
  bool SaveLiterals() const { return saveLiterals_; }
  rtl::Char Blank() const { return blank_; }
  int Size() const { return static_cast<int>(positions_.size()); }
  const MaskPosition& At(int i) const { return positions_[static_cast<std::size_t>(i)]; }

  // The empty edit text: literals in place, blanks elsewhere.
  rtl::String EmptyText() const;
  // The edit text (with literals and blanks) -> Text as the control reports it.
  rtl::String TextFromEdit(const rtl::String& editText) const;
  // Text assigned by the program -> the edit text. Characters a position does not accept become blanks.
  rtl::String EditFromText(const rtl::String& text) const;
  // Any string -> a well-formed edit text of the mask's length (used for EditText assignment).
  rtl::String Normalize(const rtl::String& editText) const;

  // The first required position left blank, if any.
  std::optional<int> FirstInvalid(const rtl::String& editText) const;
  // Raises EDBEditError when a required position is blank.
  void Validate(const rtl::String& editText) const;

  // Editing keys; false means the key was refused (the control beeps).
  bool TypeChar(MaskEditState& s, rtl::Char ch) const;
  bool Backspace(MaskEditState& s) const;
  bool Delete(MaskEditState& s) const;  // the Delete key: blanks the selection or the character at the caret
  bool Paste(MaskEditState& s, const rtl::String& text) const;

  // The first editable position at or after / before `pos` (Size() / -1 when none).
  int NextEditable(int pos) const;
  int PrevEditable(int pos) const;
  // Accepts `ch` at position i (after case conversion), or nothing.
  std::optional<rtl::Char> Accept(int i, rtl::Char ch) const;

 private:
  bool IsBlankAt(const rtl::String& editText, int i) const;
  void ClearRange(rtl::String& text, int from, int to) const;

  std::vector<MaskPosition> positions_;
  bool saveLiterals_ = true;
  bool reverse_ = false;
  rtl::Char blank_ = u'_';
};

}  // namespace forms
