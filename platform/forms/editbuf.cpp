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
  text_ = breaks_ == LineBreaks::Any ? NormalizeBreaks(text) : text;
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

void TextBuffer::Remember() { undo_ = Snapshot{text_, anchor_, caret_}; }

bool TextBuffer::ReplaceSel(const String& s, bool typing) {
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
  if (!(typing && typing_)) Remember();
  typing_ = typing;
  const int start = SelStart();
  text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()), ins);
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
  Snapshot now{text_, anchor_, caret_};
  text_ = std::move(undo_->text);
  anchor_ = undo_->anchor;
  caret_ = undo_->caret;
  undo_ = std::move(now);
  typing_ = false;
  return true;
}

int TextBuffer::BreakLength(int pos) const {
  if (breaks_ == LineBreaks::None || pos < 0 || pos + 1 >= Length()) return 0;
  return text_[static_cast<std::size_t>(pos)] == u'\r' && text_[static_cast<std::size_t>(pos) + 1] == u'\n' ? 2 : 0;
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
  auto at = [&](int i) { return text_[static_cast<std::size_t>(i)]; };
  while (pos < Length() && !IsBlank(at(pos)) && !BreakLength(pos)) ++pos;
  while (pos < Length() && IsBlank(at(pos))) ++pos;
  return pos;
}

int TextBuffer::WordLeft(int pos) const {
  pos = Clamp(pos);
  if (pos >= 2 && BreakLength(pos - 2) == 2) return pos - 2;
  auto at = [&](int i) { return text_[static_cast<std::size_t>(i)]; };
  while (pos > 0 && IsBlank(at(pos - 1))) --pos;
  while (pos > 0 && !IsBlank(at(pos - 1)) && !(pos >= 2 && BreakLength(pos - 2) == 2)) --pos;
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
                   : text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(LineLength(line)));
}

std::vector<VisualLine> LayoutLines(const TextBuffer& buffer, int width,
                                    const std::function<int(const String&)>& measure) {
  std::vector<VisualLine> out;
  const String& t = buffer.Text();
  // One pass over the text, logical line by logical line.
  for (int next = 0, lineStart = 0; lineStart <= buffer.Length(); lineStart = next) {
    int start = lineStart, end = lineStart;
    while (end < buffer.Length() && !buffer.IsBreakAt(end)) ++end;
    next = end < buffer.Length() ? end + 2 : buffer.Length() + 1;
    // Most lines fit whole: one measurement.
    if (width <= 0 ||
        measure(t.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))) <= width) {
      out.push_back({start, end - start});
      continue;
    }
    do {
      // The longest run from `start` that fits (at least one character, so layout always advances).
      int lo = 1, hi = end - start;
      while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (measure(t.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(mid))) <= width)
          lo = mid;
        else
          hi = mid - 1;
      }
      int stop = start + std::min(lo, end - start);
      int resume = stop;
      if (stop < end) {
        // Wrap at the last blank that fits; the blanks at the wrap belong to no line.
        int b = stop;
        while (b > start && !IsBlank(t[static_cast<std::size_t>(b)])) --b;
        if (b > start) stop = resume = b;
        while (resume < end && IsBlank(t[static_cast<std::size_t>(resume)])) ++resume;
        while (stop > start && IsBlank(t[static_cast<std::size_t>(stop - 1)])) --stop;
      }
      out.push_back({start, stop - start});
      start = resume;
    } while (start < end);
  }
  return out;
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
