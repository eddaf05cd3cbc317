#pragma once
// The text behind the edit controls: caret and selection, editing with a length limit, word and line moves,
// the one-step undo of the platform's edit (undoing twice redoes), line breaks, word-wrapped layout and the
// clipboard. It knows no window, so the edit, memo, rich edit and combo edit share it and tests drive it directly.
#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/rtl/wintypes.h"

namespace forms {

// How a text breaks into lines: the edit and memo break only at CR LF (a lone CR or LF is a character); the rich
// edit takes CR, LF and CR LF alike and keeps CR LF.
enum class LineBreaks { None, CrLf, Any };

// Where a text changed: [start, oldEnd) of the text before became [start, newEnd) of the text now.
struct TextChange {
  int start, oldEnd, newEnd;
};

class TextBuffer {
 public:
  explicit TextBuffer(LineBreaks breaks = LineBreaks::None) : breaks_(breaks) {}

  // The text, as a view that holds until the next change.
  std::u16string_view Text() const { return std::u16string_view(text_).substr(front_); }
  // Replaces the whole text (WM_SETTEXT): caret to the start, undo emptied, the limit not applied.
  void SetText(const rtl::String& text);
  int Length() const { return static_cast<int>(text_.size() - front_); }
  LineBreaks Breaks() const { return breaks_; }

  // 0 means the platform's default limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n) { maxLength_ = n > 0 ? n : 0; }

  // The selection runs from the anchor to the caret (the caret is the end that moves).
  int Caret() const { return caret_; }
  int Anchor() const { return anchor_; }
  int SelStart() const { return std::min(anchor_, caret_); }
  int SelEnd() const { return std::max(anchor_, caret_); }
  int SelLength() const { return SelEnd() - SelStart(); }
  rtl::String SelText() const { return rtl::String(Text().substr(SelStart(), SelLength())); }
  // EM_SETSEL: start -1 removes the selection; an end of -1 or past the text means the end; caret at `end`.
  void SetSel(int start, int end);
  // Moves the caret; with `extend` the anchor stays (Shift held).
  void MoveTo(int pos, bool extend);

  // Typing and pasting: replaces the selection with as much of `s` as the limit allows (none of a CR LF pair is
  // split). Returns false when nothing changed. `typing` merges consecutive typed characters into one undo step;
  // a change that cannot be undone leaves nothing to undo (and copies no text for it).
  bool ReplaceSel(const rtl::String& s, bool typing = false, bool undoable = true);
  bool Backspace();
  bool DeleteForward();

  bool CanUndo() const { return undo_.has_value(); }
  bool Undo();
  void EmptyUndo() {
    undo_.reset();
    typing_ = false;
  }
  // Ends a run of typed characters, so the next one starts its own undo step (caret moves, focus changes).
  void EndTyping() { typing_ = false; }

  // Positions for the movement keys.
  int WordLeft(int pos) const;
  int WordRight(int pos) const;
  int CharLeft(int pos) const;  // steps over a CR LF pair as one
  int CharRight(int pos) const;

  // Logical lines (between breaks).
  int LineCount() const;
  int LineIndex(int line) const;  // first character; -1 past the last line
  int LineFromChar(int pos) const;
  int LineLength(int line) const;  // without the break
  rtl::String Line(int line) const;
  // A line break (CR LF) starts at pos.
  bool IsBreakAt(int pos) const { return BreakLength(pos) != 0; }

  // The span changed since the last call (all changes since then in one), so a layout can redo only that part.
  std::optional<TextChange> TakeChange() { return std::exchange(change_, std::nullopt); }
  bool HasChange() const { return change_.has_value(); }

 private:
  int BreakLength(int pos) const;  // length of a break starting at pos (0 if none)
  int Clamp(int pos) const { return std::clamp(pos, 0, Length()); }
  void Remember();
  void Changed(int start, int removed, int inserted);
  rtl::Char At(int pos) const { return text_[front_ + static_cast<std::size_t>(pos)]; }
  void DropFront(int count);

  // The text is text_ from front_ on: text removed from the start (a log dropping its oldest lines) only moves
  // front_, instead of moving all the text after it.
  rtl::String text_;
  std::size_t front_ = 0;
  LineBreaks breaks_;
  int maxLength_ = 0;
  int caret_ = 0, anchor_ = 0;
  struct Snapshot {
    rtl::String text;
    int anchor, caret;
  };
  std::optional<Snapshot> undo_;
  bool typing_ = false;
  std::optional<TextChange> change_;
};

// A text with its breaks turned into CR LF (the rich edit's reading of CR, LF and CR LF).
rtl::String NormalizeBreaks(const rtl::String& text);

// One visual line of a laid-out text: [start, start + length) without the break or wrapping blanks.
struct VisualLine {
  int start;
  int length;
  bool operator==(const VisualLine&) const = default;
};
// The pixel width of a run of text up to and including each of its characters, appended to `extents` (what
// GetTextExtentExPointW gives). A character's width must not depend on the text before the run: a long line is
// measured a piece at a time.
using TextExtents = std::function<void(std::u16string_view run, std::vector<int>& extents)>;
// Breaks the text into visual lines; with a positive width, lines longer than it wrap at blanks (or mid-word when
// a word alone is too long). Each character is measured once or twice, so the time is linear in the text.
std::vector<VisualLine> LayoutLines(const TextBuffer& buffer, int width, const TextExtents& extents);
// Brings `lines`, the layout at `width` of the text before `change`, up to date with the text now, as
// LayoutLines would lay it out, laying out again only the lines around the change.
void RelayoutLines(std::vector<VisualLine>& lines, const TextBuffer& buffer, const TextChange& change, int width,
                   const TextExtents& extents);

// Clipboard text through the platform clipboard (CF_UNICODETEXT).
bool SetClipboardText(win::HWND owner, const rtl::String& text);
std::optional<rtl::String> GetClipboardText(win::HWND owner);

}  // namespace forms
