#pragma once
// For controls that keep a border of their own around their client area, outside it (the tool bar's and the status
// bar's BorderWidth): the two halves of the non-client handling they share.
#include "platform/forms/controls.h"

namespace forms {

// WM_NCCALCSIZE, after the default handling: the client rectangle the message carries shrunk by the given widths
// (never past empty).
void ShrinkClientRect(TMessage& Message, int Left, int Top, int Right, int Bottom);
// WM_NCPAINT: the band Width wide along the inside of R (window coordinates) filled with Brush; the inside is left
// clipped out of DC.
void FillBorderBand(win::HDC DC, const win::RECT& R, int Width, win::HBRUSH Brush);

}  // namespace forms
