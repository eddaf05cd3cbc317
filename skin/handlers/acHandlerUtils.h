#pragma once
// Routines every handler family uses: the font of a handler's cache image and the skin's main font, published
// properties of foreign controls by name, the window and parent rectangles a handler keeps, whether a border
// repaints for hover and focus, the rebuilding of a handled window's cache image (background, border, disabled
// text and look) and the filling of a border's see-through corners with the parent's background.
#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"

namespace skin {

class TacMainWnd;

// Font of the platform's non-client metrics: 1 caption, 2 small caption, 3 menu, 4 status, other: message font.
// lfHeight 0 when the metrics cannot be read.
void GetNonClientFont(int Kind, win::LOGFONTW& Font);
// The default manager's main face name (from the skin or custom); Name is left alone otherwise.
void GetSkinMainFontName(String& Name);
void ApplySkinFontName(win::LOGFONTW& Font);
void ApplySkinFontNameToFont(forms::TFont* Font);
void SelectNonClientFont(forms::TCanvas* Canvas, int Kind);
// Prepares the font of the data's cache canvas; with SendFont the window is given the new font too.
void InitCacheFont(TacMainWnd* Handler, bool SendFont);
// Selects a font with the DC's current attributes and the main face name into DC; the font lives until the
// next call or the end of the program.
void SelectSkinMainFont(win::HDC DC);

int GetCtrlOrdProp(forms::TControl* Control, const String& PropName);
void SetCtrlOrdProp(forms::TControl* Control, const String& PropName, int Value);
TColor GetCtrlColorProp(forms::TControl* Control, const String& PropName);

void GetWindowAndParentRects(win::HWND Wnd, win::HWND& ParentWnd, TRect& WndRect, TPoint& WndPos, forms::TSize& WndSize,
                             TRect& ParentRect);
// The handler's window fields, refreshed.
void GetWindowAndParentRects(TacMainWnd* Handler);
bool BorderHasStates(TsCommonData* Data, bool ForHover);
// Rebuilds the cache image of a handled window when its background changed.
void PrepareCtrlCache(TsCommonData* Data, win::HWND Wnd, bool DlgMode);
void PaintBorderCorners(TsCommonData* Data, int State, TacMainWnd* Handler);

}  // namespace skin
