#include "platform/forms/editbuf.h"

#include <algorithm>
#include <cstring>

#include "platform/win/clipboard.h"

namespace forms {

using rtl::Char;
using rtl::String;

namespace {
bool IsBlank(Char c) { return c == u' ' || c == u'\t'; }
}  // namespace

String NormalizeBreaks(const String& text) {
  String out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == u'\r' || c == u'\n') {
      out += u"\r\n";
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

void TextBuffer::SetText(const String& text) {
  const int before = Length();
  text_ = breaks_ == LineBreaks::Any ? NormalizeBreaks(text) : text;
  front_ = 0;
  Changed(0, before, Length());
  caret_ = anchor_ = 0;
  EmptyUndo();
}

void TextBuffer::SetSel(int start, int end) {
  EndTyping();
  if (start < 0) {
    anchor_ = caret_;
    return;
  }
  if (end < 0) end = Length();
  anchor_ = Clamp(start);
  caret_ = Clamp(end);
}

void TextBuffer::MoveTo(int pos, bool extend) {
  EndTyping();
  caret_ = Clamp(pos);
  if (!extend) anchor_ = caret_;
}

void TextBuffer::Remember() { undo_ = Snapshot{String(Text()), anchor_, caret_}; }

void TextBuffer::DropFront(int count) {
  front_ += static_cast<std::size_t>(count);
  // The part dropped is given back once it is as long as the text kept: no character is moved more than once
  // for each time it is dropped, and the text takes at most twice its length.
  if (front_ >= text_.size() - front_) {
    text_.erase(0, front_);
    front_ = 0;
  }
}

void TextBuffer::Changed(int start, int removed, int inserted) {
  if (!change_) {
    change_ = TextChange{start, start + removed, start + inserted};
    return;
  }
  // One span holding both: the earlier one's end, where this change reaches past it, moves with this change.
  TextChange& c = *change_;
  const int reach = std::max(c.newEnd, start + removed);
  c.oldEnd += reach - c.newEnd;
  c.newEnd = reach + inserted - removed;
  c.start = std::min(c.start, start);
}

bool TextBuffer::ReplaceSel(const String& s, bool typing, bool undoable) {
  String ins = breaks_ == LineBreaks::Any ? NormalizeBreaks(s) : s;
  // A single-line edit takes pasted text up to its first line break.
  if (breaks_ == LineBreaks::None) ins = ins.substr(0, ins.find_first_of(u"\r\n"));
  if (maxLength_ > 0) {
    const int room = std::max(0, maxLength_ - (Length() - SelLength()));
    if (static_cast<int>(ins.size()) > room) {
      ins.resize(static_cast<std::size_t>(room));
      if (!ins.empty() && ins.back() == u'\r' && s.size() > ins.size() && breaks_ != LineBreaks::None) ins.pop_back();
    }
  }
  if (ins.empty() && (!s.empty() || SelLength() == 0)) return false;
  if (!undoable)
    undo_.reset();
  else if (!(typing && typing_))
    Remember();
  typing_ = typing && undoable;
  const int start = SelStart();
  Changed(start, SelLength(), static_cast<int>(ins.size()));
  if (start == 0 && ins.empty())
    DropFront(SelLength());
  else
    text_.replace(front_ + static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()), ins);
  caret_ = anchor_ = start + static_cast<int>(ins.size());
  return true;
}

bool TextBuffer::Backspace() {
  if (SelLength() == 0) {
    if (caret_ == 0) return false;
    anchor_ = CharLeft(caret_);
  }
  typing_ = false;
  return ReplaceSel(String());
}

bool TextBuffer::DeleteForward() {
  if (SelLength() == 0) {
    if (caret_ >= Length()) return false;
    anchor_ = CharRight(caret_);
  }
  typing_ = false;
  return ReplaceSel(String());
}

bool TextBuffer::Undo() {
  if (!undo_) return false;
  Snapshot now{String(Text()), anchor_, caret_};
  Changed(0, Length(), static_cast<int>(undo_->text.size()));
  text_ = std::move(undo_->text);
  front_ = 0;
  anchor_ = undo_->anchor;
  caret_ = undo_->caret;
  undo_ = std::move(now);
  typing_ = false;
  return true;
}

int TextBuffer::BreakLength(int pos) const {
  if (breaks_ == LineBreaks::None || pos < 0 || pos + 1 >= Length()) return 0;
  return At(pos) == u'\r' && At(pos + 1) == u'\n' ? 2 : 0;
}

int TextBuffer::CharLeft(int pos) const {
  pos = Clamp(pos);
  if (pos >= 2 && BreakLength(pos - 2) == 2) return pos - 2;
  return std::max(pos - 1, 0);
}

int TextBuffer::CharRight(int pos) const {
  pos = Clamp(pos);
  if (BreakLength(pos) == 2) return pos + 2;
  return std::min(pos + 1, Length());
}

int TextBuffer::WordRight(int pos) const {
  pos = Clamp(pos);
  if (int b = BreakLength(pos)) return pos + b;
  while (pos < Length() && !IsBlank(At(pos)) && !BreakLength(pos)) ++pos;
  while (pos < Length() && IsBlank(At(pos))) ++pos;
  return pos;
}

int TextBuffer::WordLeft(int pos) const {
  pos = Clamp(pos);
  if (pos >= 2 && BreakLength(pos - 2) == 2) return pos - 2;
  while (pos > 0 && IsBlank(At(pos - 1))) --pos;
  while (pos > 0 && !IsBlank(At(pos - 1)) && !(pos >= 2 && BreakLength(pos - 2) == 2)) --pos;
  return pos;
}

int TextBuffer::LineCount() const {
  int n = 1;
  for (int i = 0; i < Length(); ++i)
    if (BreakLength(i)) ++n, ++i;
  return n;
}

int TextBuffer::LineIndex(int line) const {
  if (line < 0) return -1;
  int start = 0;
  for (int i = 0; i < Length() && line > 0; ++i)
    if (BreakLength(i)) --line, start = ++i + 1;
  return line == 0 ? start : -1;
}

int TextBuffer::LineFromChar(int pos) const {
  pos = Clamp(pos);
  int n = 0;
  for (int i = 0; i + 2 <= pos; ++i)
    if (BreakLength(i)) ++n, ++i;
  return n;
}

int TextBuffer::LineLength(int line) const {
  const int start = LineIndex(line);
  if (start < 0) return 0;
  int end = start;
  while (end < Length() && !BreakLength(end)) ++end;
  return end - start;
}

String TextBuffer::Line(int line) const {
  const int start = LineIndex(line);
  return start < 0 ? String()
                   : String(Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(LineLength(line))));
}

namespace {

// Lays out visual lines from a place where one starts (a logical line's start, or where a wrapped line goes on):
// where a line ends depends only on the text from its start. Each logical line is measured a piece at a time, only
// as far as its lines reach, and its end is found the same way, so a change at the head of a long line costs as
// much as the lines laid out, not the whole line.
class Wrapper {
 public:
  Wrapper(const TextBuffer& buffer, int width, const TextExtents& extents)
      : b_(buffer), t_(buffer.Text()), width_(width), extents_(extents) {}

  // Passes each line from `pos` to `take` until it returns false or the text ends.
  template <class Take>
  void Run(int pos, Take take) {
    for (int start = pos; start <= b_.Length();) {
      Begin(start);
      // Most lines fit whole (and without a width every line does).
      if (width_ <= 0) {
        while (!ended_) Scan();
        if (!take(VisualLine{start, end_ - start})) return;
      }
      while (width_ > 0) {
        // The longest run from `start` that fits (at least one character, so layout always advances).
        int fit = Fit(start);
        if (!Inside(start + fit)) {
          if (!take(VisualLine{start, fit})) return;
          break;
        }
        // A character that does not fit alone gets a line of its own; a surrogate pair is one character.
        if (fit == 0) fit = IsPair(start) ? 2 : 1;
        int stop = start + fit, resume = stop;
        if (Inside(stop)) {
          // Wrap at the last blank that fits; the blanks at the wrap belong to no line.
          int b = stop;
          while (b > start && !IsBlank(t_[static_cast<std::size_t>(b)])) --b;
          if (b > start) stop = resume = b;
          while (Inside(resume) && IsBlank(t_[static_cast<std::size_t>(resume)])) ++resume;
          while (stop > start && IsBlank(t_[static_cast<std::size_t>(stop - 1)])) --stop;
        }
        if (!take(VisualLine{start, stop - start})) return;
        start = resume;
        if (!Inside(start)) break;
      }
      start = end_ < b_.Length() ? end_ + 2 : b_.Length() + 1;
    }
  }

 private:
  bool IsPair(int pos) {
    return (t_[static_cast<std::size_t>(pos)] & 0xFC00) == 0xD800 && Inside(pos + 1) &&
           (t_[static_cast<std::size_t>(pos) + 1] & 0xFC00) == 0xDC00;
  }
  // Starts on the logical line that holds `pos`: nothing of it measured, its end not yet found.
  void Begin(int pos) {
    base_ = scanned_ = end_ = pos;
    extents_of_.clear();
    ended_ = false;
  }
  // Whether `pos` lies before the end of the logical line, looking further for the end as needed.
  bool Inside(int pos) {
    while (!ended_ && pos >= scanned_) Scan();
    return pos < end_;
  }
  // How many characters from `start` (at or after where measuring began) fit the width: each one's end is read
  // from the running widths, measured as far as needed.
  int Fit(int start) {
    const int from = WidthTo(start);
    int pos = start;
    while (Inside(pos) && WidthTo(pos + 1) - from <= width_) ++pos;
    return pos - start;
  }
  // The width of [base_, pos) of the logical line (pos not past its end).
  int WidthTo(int pos) {
    if (pos == base_) return 0;
    while (pos - base_ > static_cast<int>(extents_of_.size())) Measure();
    return extents_of_[static_cast<std::size_t>(pos - base_ - 1)];
  }
  // Looks for the line's end a piece further: twice the length scanned so far, at least 256 characters.
  void Scan() {
    const int n = b_.Length();
    const int until = std::min(n, scanned_ + std::max(256, scanned_ - base_));
    for (; scanned_ < until; ++scanned_)
      if (t_[static_cast<std::size_t>(scanned_)] == u'\r' && b_.IsBreakAt(scanned_)) break;
    end_ = scanned_;
    ended_ = scanned_ < until || scanned_ == n;
  }
  // Measures the next piece of what is scanned (a surrogate pair is never split between two pieces).
  void Measure() {
    const int from = base_ + static_cast<int>(extents_of_.size());
    int to = std::min(end_, from + std::max(64, from - base_));
    if (to < end_ && (t_[static_cast<std::size_t>(to - 1)] & 0xFC00) == 0xD800) ++to;
    const int offset = extents_of_.empty() ? 0 : extents_of_.back();
    const std::size_t first = extents_of_.size();
    extents_(t_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)), extents_of_);
    extents_of_.resize(first + static_cast<std::size_t>(to - from));  // exactly one width per character
    for (std::size_t i = first; i < extents_of_.size(); ++i) extents_of_[i] += offset;
  }

  const TextBuffer& b_;
  const std::u16string_view t_;
  const int width_;
  const TextExtents& extents_;
  int base_ = 0;     // where measuring began on this logical line
  int scanned_ = 0;  // how far the line's end was looked for
  int end_ = 0;      // the line's end as far as known (where its break starts, or the end of the text)
  bool ended_ = false;
  std::vector<int> extents_of_;  // widths of [base_, base_ + i], i = 0, 1, ...
};

}  // namespace

std::vector<VisualLine> LayoutLines(const TextBuffer& buffer, int width, const TextExtents& extents) {
  std::vector<VisualLine> out;
  Wrapper(buffer, width, extents).Run(0, [&](VisualLine l) {
    out.push_back(l);
    return true;
  });
  return out;
}

void RelayoutLines(std::vector<VisualLine>& lines, const TextBuffer& buffer, const TextChange& change, int width,
                   const TextExtents& extents) {
  const auto startingAt = [&](std::size_t from, int pos) {
    return static_cast<std::size_t>(std::lower_bound(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                                                     pos, [](const VisualLine& l, int p) { return l.start < p; }) -
                                    lines.begin());
  };
  const int shift = change.newEnd - change.oldEnd;
  // Text added at the end of the text (a log adding a line) leaves the lines before as they were where it follows
  // a break: the text then ends with an empty line, where the laying out starts, or the new text starts with one,
  // and the old last line ends where it did, at that break.
  const bool atEnd = !lines.empty() && change.start == change.oldEnd && change.start == buffer.Length() - shift;
  const bool afterBreak = atEnd && lines.back().start == change.start;
  const bool beforeBreak = atEnd && !afterBreak && buffer.IsBreakAt(change.start);
  // Otherwise a wrapped line's end depends on the text up to the end of the line after it (and one character more,
  // where a break could begin): the lines from two before the first one that may hold a changed character are laid
  // out again.
  std::size_t first = afterBreak ? lines.size() - 1 : lines.size();
  if (!afterBreak && !beforeBreak) {
    const std::size_t near = startingAt(0, change.start - 1);
    first = near >= 2 ? near - 2 : 0;
  }
  std::vector<VisualLine> fresh;
  std::size_t kept = lines.size();
  // Once a new line starts past the change where an old line started, the old lines from there on hold.
  const auto holdsFrom = [&](int start) {
    if (start < change.newEnd) return false;
    const std::size_t old = startingAt(first, start - shift);
    if (old >= lines.size() || lines[old].start != start - shift) return false;
    kept = old;
    return true;
  };
  // Text removed up to the start of a line (a log dropping its oldest lines) leaves every line as it was: the
  // first line laid out would already be one of them, so nothing is laid out.
  const int from = beforeBreak ? change.start + 2 : lines.empty() ? 0 : lines[first].start;
  if (!holdsFrom(from)) {
    Wrapper(buffer, width, extents).Run(from, [&](VisualLine l) {
      if (holdsFrom(l.start)) return false;
      fresh.push_back(l);
      return true;
    });
  }
  for (std::size_t i = kept; i < lines.size(); ++i) lines[i].start += shift;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(kept));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
}

bool SetClipboardText(win::HWND owner, const String& text) {
  if (!win::OpenClipboard(owner)) return false;
  win::EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(Char);
  win::HGLOBAL mem = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes);
  bool ok = false;
  if (void* p = mem ? win::GlobalLock(mem) : nullptr) {
    std::memcpy(p, text.c_str(), bytes);
    win::GlobalUnlock(mem);
    ok = win::SetClipboardData(win::CF_UNICODETEXT, mem) != nullptr;
    if (!ok) win::GlobalFree(mem);
  }
  win::CloseClipboard();
  return ok;
}

std::optional<String> GetClipboardText(win::HWND owner) {
  if (!win::OpenClipboard(owner)) return std::nullopt;
  std::optional<String> out;
  if (win::HANDLE h = win::GetClipboardData(win::CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const Char*>(win::GlobalLock(h))) {
      // Bounded by the block's size: a block without a terminating NUL is not read past its end.
      const std::size_t n = win::GlobalSize(h) / sizeof(Char);
      String s(p, n);
      out = s.substr(0, s.find(u'\0'));
      win::GlobalUnlock(h);
    }
  }
  win::CloseClipboard();
  return out;
}

}  // namespace forms
