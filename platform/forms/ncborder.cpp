#include "platform/forms/ncborder.h"

namespace forms {

void ShrinkClientRect(TMessage& Message, int Left, int Top, int Right, int Bottom) {
  auto* r = Message.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                           : reinterpret_cast<win::RECT*>(Message.LParam);
  r->left += Left;
  r->top += Top;
  r->right -= Right;
  r->bottom -= Bottom;
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

void FillBorderBand(win::HDC DC, const win::RECT& R, int Width, win::HBRUSH Brush) {
  if (Width <= 0) return;
  win::ExcludeClipRect(DC, R.left + Width, R.top + Width, R.right - Width, R.bottom - Width);
  win::FillRect(DC, &R, Brush);
}

}  // namespace forms
