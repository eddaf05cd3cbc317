#pragma once
// Painting helpers the standard controls share (captions etched when disabled are win::DrawControlText): the
// accelerator character of a caption, and the text height of a control's font.
#include "platform/forms/controls.h"
#include "platform/win/menu.h"

namespace forms {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TScrollBarKind { sbHorizontal, sbVertical };

namespace stdpaint {

// The upper-cased character after a single "&" ("&&" is a literal ampersand); 0 when there is none.
Char AccelOf(const String& caption);
// True when a WM_CHAR/CM_DIALOGCHAR character is the caption's accelerator.
bool IsAccel(win::WPARAM ch, const String& caption);
// Selects the control's font into the DC and returns the previous one.
win::HGDIOBJ SelectFont(win::HDC dc, TControl* control);
// Height of one text line in the control's font.
int TextHeightOf(TControl* control);
// Size of a string in the control's font (DrawText DT_CALCRECT; word wrap at maxWidth when it is positive).
TSize TextSizeOf(TControl* control, const String& text, win::UINT format, int maxWidth = 0);
// A glyph bitmap of NumGlyphs equal parts (up, disabled, down, exclusive), drawn with its bottom-left pixel's
// colour transparent.
void Glyph(win::HDC dc, TBitmap* glyph, int numGlyphs, int index, int x, int y);
win::DWORD TextAlign(TAlignment a);
// The answer to a reflected CN_CTLCOLOR* message: the DC takes the control's font and brush colours, the result is
// its brush.
win::LRESULT ControlColors(TWinControl* control, win::WPARAM dc);

}  // namespace stdpaint
}  // namespace forms
