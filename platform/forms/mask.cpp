#include "platform/forms/mask.h"

#include <algorithm>

#include "platform/rtl/strings.h"

namespace forms {

using rtl::Char;
using rtl::String;

namespace {

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

bool IsLetter(Char c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return (c >= 0x386 && c <= 0x3FF) || (c >= 0x400 && c <= 0x52F);
}

Char ConvertCase(Char c, MaskCase rule) {
  if (rule == MaskCase::None) return c;
  const String one(1, c);
  const String out = rule == MaskCase::Upper ? rtl::AnsiUpperCase(one) : rtl::AnsiLowerCase(one);
  return out.size() == 1 ? out[0] : c;
}

}  // namespace

EditMask::EditMask(const String& mask) {
  // The positions field ends at the first ';' that is not escaped.
  std::size_t i = 0;
  MaskCase charCase = MaskCase::None;
  auto literal = [&](Char c) { positions_.push_back({MaskKind::Literal, c, charCase}); };
  auto slot = [&](MaskKind k) { positions_.push_back({k, 0, charCase}); };
  for (; i < mask.size() && mask[i] != u';'; ++i) {
    const Char c = mask[i];
    switch (c) {
      case u'!': reverse_ = true; break;
      case u'>': charCase = MaskCase::Upper; break;
      case u'<':
        if (i + 1 < mask.size() && mask[i + 1] == u'>') {
          charCase = MaskCase::None;
          ++i;
        } else {
          charCase = MaskCase::Lower;
        }
        break;
      case u'\\':
        if (i + 1 < mask.size()) literal(mask[++i]);
        break;
      case u'0': slot(MaskKind::Digit); break;
      case u'9': slot(MaskKind::DigitOpt); break;
      case u'#': slot(MaskKind::DigitSignOpt); break;
      case u'L': slot(MaskKind::Letter); break;
      case u'l': slot(MaskKind::LetterOpt); break;
      case u'A': slot(MaskKind::AlphaNum); break;
      case u'a': slot(MaskKind::AlphaNumOpt); break;
      case u'C': slot(MaskKind::Any); break;
      case u'c': slot(MaskKind::AnyOpt); break;
      case u':': literal(rtl::FormatSettings().TimeSeparator); break;
      case u'/': literal(rtl::FormatSettings().DateSeparator); break;
      default: literal(c); break;
    }
  }
  // Second field: "0" keeps literals out of Text; third field: the first character is the blank.
  if (i < mask.size()) {
    const std::size_t second = i + 1;
    const std::size_t end = mask.find(u';', second);
    const String save = mask.substr(second, end == String::npos ? String::npos : end - second);
    saveLiterals_ = !(save.size() == 1 && save[0] == u'0');
    if (end != String::npos && end + 1 < mask.size()) blank_ = mask[end + 1];
  }
  // A mask of literals only edits nothing; treat it as no mask rather than a read-only text.
  if (NextEditable(0) == Size()) positions_.clear();
}

std::optional<Char> EditMask::Accept(int i, Char ch) const {
  if (i < 0 || i >= Size()) return std::nullopt;
  const MaskPosition& p = At(i);
  const Char c = ConvertCase(ch, p.charCase);
  bool ok = false;
  switch (p.kind) {
    case MaskKind::Literal: ok = false; break;
    case MaskKind::Digit:
    case MaskKind::DigitOpt: ok = IsDigit(c); break;
    case MaskKind::DigitSignOpt: ok = IsDigit(c) || c == u'+' || c == u'-'; break;
    case MaskKind::Letter:
    case MaskKind::LetterOpt: ok = IsLetter(c); break;
    case MaskKind::AlphaNum:
    case MaskKind::AlphaNumOpt: ok = IsLetter(c) || IsDigit(c); break;
    case MaskKind::Any:
    case MaskKind::AnyOpt: ok = c >= 0x20 && c != 0x7F && c != blank_; break;
  }
  if (!ok) return std::nullopt;
  return c;
}

int EditMask::NextEditable(int pos) const {
  if (pos < 0) pos = 0;
  while (pos < Size() && At(pos).IsLiteral()) ++pos;
  return pos < Size() ? pos : Size();
}

int EditMask::PrevEditable(int pos) const {
  if (pos >= Size()) pos = Size() - 1;
  while (pos >= 0 && At(pos).IsLiteral()) --pos;
  return pos;
}

bool EditMask::IsBlankAt(const String& editText, int i) const {
  const auto u = static_cast<std::size_t>(i);
  return u >= editText.size() || editText[u] == blank_ || editText[u] == u' ';
}

String EditMask::EmptyText() const {
  String s;
  for (const MaskPosition& p : positions_) s += p.IsLiteral() ? p.literal : blank_;
  return s;
}

String EditMask::Normalize(const String& editText) const {
  if (!IsMasked()) return editText;
  String s = EmptyText();
  for (int i = 0; i < Size() && static_cast<std::size_t>(i) < editText.size(); ++i) {
    if (At(i).IsLiteral() || IsBlankAt(editText, i)) continue;
    if (auto c = Accept(i, editText[static_cast<std::size_t>(i)])) s[static_cast<std::size_t>(i)] = *c;
  }
  return s;
}

String EditMask::TextFromEdit(const String& editText) const {
  if (!IsMasked()) return editText;
  const String edit = Normalize(editText);
  String out;
  for (int i = 0; i < Size(); ++i) {
    if (At(i).IsLiteral()) {
      if (saveLiterals_) out += At(i).literal;
    } else {
      out += IsBlankAt(edit, i) ? u' ' : edit[static_cast<std::size_t>(i)];
    }
  }
  // Unfilled places at the end are not part of the value; with '!' the value is right-aligned, so neither are
  // those at the start.
  const auto last = out.find_last_not_of(u' ');
  out.erase(last == String::npos ? 0 : last + 1);
  if (reverse_) out.erase(0, std::min(out.find_first_not_of(u' '), out.size()));
  return out;
}

String EditMask::EditFromText(const String& text) const {
  if (!IsMasked()) return text;
  String s = EmptyText();
  // Walk the positions and the text together, from the right when the mask says '!'.
  const int n = Size(), len = static_cast<int>(text.size());
  const int step = reverse_ ? -1 : 1;
  int i = reverse_ ? n - 1 : 0, j = reverse_ ? len - 1 : 0;
  for (; i >= 0 && i < n && j >= 0 && j < len; i += step) {
    const MaskPosition& p = At(i);
    const Char c = text[static_cast<std::size_t>(j)];
    if (p.IsLiteral()) {
      // Saved text carries the literals in place; skip them when they are there.
      if (saveLiterals_ && c == p.literal) j += step;
      continue;
    }
    j += step;
    if (c == blank_ || c == u' ') continue;
    if (auto a = Accept(i, c)) s[static_cast<std::size_t>(i)] = *a;
  }
  return s;
}

std::optional<int> EditMask::FirstInvalid(const String& editText) const {
  for (int i = 0; i < Size(); ++i)
    if (At(i).IsRequired() && IsBlankAt(editText, i)) return i;
  return std::nullopt;
}

void EditMask::Validate(const String& editText) const {
  if (FirstInvalid(editText)) throw EDBEditError(u"Недопустимое значение. Нажмите Esc для отмены изменений");
}

void EditMask::ClearRange(String& text, int from, int to) const {
  for (int i = std::max(from, 0); i < std::min(to, Size()); ++i)
    if (!At(i).IsLiteral()) text[static_cast<std::size_t>(i)] = blank_;
}

bool EditMask::TypeChar(MaskEditState& s, Char ch) const {
  s.text = Normalize(s.text);
  int pos = std::clamp(s.selStart, 0, Size());
  if (s.selLength > 0) {
    ClearRange(s.text, pos, pos + s.selLength);
    s.selLength = 0;
  }
  s.selStart = pos;
  if (pos >= Size()) return false;
  // Typing the literal under the caret steps over it, so values can be typed with their separators.
  if (At(pos).IsLiteral() && ch == At(pos).literal) {
    s.selStart = pos + 1;
    return true;
  }
  const int target = NextEditable(pos);
  const auto c = Accept(target, ch);
  if (!c) {
    // The separator the caret has just stepped over by itself is taken without complaint.
    return pos > 0 && At(pos - 1).IsLiteral() && ch == At(pos - 1).literal;
  }
  s.text[static_cast<std::size_t>(target)] = *c;
  s.selStart = NextEditable(target + 1);
  return true;
}

bool EditMask::Backspace(MaskEditState& s) const {
  s.text = Normalize(s.text);
  if (s.selLength > 0) {
    ClearRange(s.text, s.selStart, s.selStart + s.selLength);
    s.selLength = 0;
    return true;
  }
  const int p = PrevEditable(s.selStart - 1);
  if (p < 0) return false;
  s.text[static_cast<std::size_t>(p)] = blank_;
  s.selStart = p;
  return true;
}

bool EditMask::Delete(MaskEditState& s) const {
  s.text = Normalize(s.text);
  if (s.selLength > 0) {
    ClearRange(s.text, s.selStart, s.selStart + s.selLength);
    s.selLength = 0;
    return true;
  }
  const int p = NextEditable(s.selStart);
  if (p >= Size()) return false;
  s.text[static_cast<std::size_t>(p)] = blank_;
  return true;
}

bool EditMask::Paste(MaskEditState& s, const String& text) const {
  bool any = false;
  for (Char c : text) any = TypeChar(s, c) || any;
  return any;
}

}  // namespace forms
