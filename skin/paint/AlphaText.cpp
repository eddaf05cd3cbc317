#include "skin/paint/AlphaText.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

void PaintAlphaText(TBitmap* Bmp, const String& Text, bool AlphaMode, TColor Color, win::UINT Flags, const TRect& R) {
  PixelRows dst;
  if (Text.empty() || R.right <= R.left || R.bottom <= R.top || !dst.Open(Bmp)) return;
  // Only the part of the text's rectangle on the bitmap is drawn: a long run or a large font reaches far past a
  // caption's bitmap, and a coverage map of the whole rectangle would cost tens of megabytes for nothing.
  const TRect on{std::max<int>(R.left, 0), std::max<int>(R.top, 0), std::min<int>(R.right, dst.width),
                 std::min<int>(R.bottom, dst.height)};
  const int w = on.right - on.left, h = on.bottom - on.top;
  if (w <= 0 || h <= 0) return;
  // The coverage map: black text on white, in the target's font, laid out in the whole rectangle.
  std::unique_ptr<TBitmap> cover(NewBitmap32(w, h));
  PixelRows cov;
  TCanvas* c = cover->Canvas();
  c->Font()->Assign(Bmp->Canvas()->Font());
  c->Font()->SetHeight(Bmp->Canvas()->Font()->Height());
  c->Font()->SetColor(forms::clBlack);
  c->Brush()->SetColor(forms::clWhite);
  c->FillRect(TRect{0, 0, w, h});
  const win::HDC dc = c->Handle();
  win::SelectObject(dc, c->Font()->Handle());
  win::SetTextColor(dc, 0);
  win::SetBkMode(dc, win::TRANSPARENT);
  TRect local = MovedRect(R, -on.left, -on.top);
  DrawTextCapped(dc, Text, local, Flags);
  if (!cov.Open(cover.get()) || !dst.Open(Bmp)) return;

  const std::uint32_t rgb = std::uint32_t(forms::ColorToRGB(Color));
  const int col[3] = {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};  // blue, green, red
  for (int j = 0; j < h; ++j) {
    const std::uint32_t* crow = cov.Row(j);
    std::uint32_t* row = dst.Row(on.top + j) + on.left;
    for (int i = 0; i < w; ++i) {
      const std::uint32_t t = crow[i];
      if (t == 0x00FFFFFF || t == 0xFFFFFFFF) continue;
      std::uint32_t& p = row[i];
      int ch[3];
      int a;
      if (!AlphaMode) {
        a = 255;
        for (int k = 0; k < 3; ++k) ch[k] = ((ByteOf(p, k) - col[k]) * ByteOf(t, k) + col[k] * 256) / 256;
      } else if ((t & 0xFFFFFF) == 0) {
        a = std::max(ByteOf(p, 3), 254);
        for (int k = 0; k < 3; ++k) ch[k] = ((ByteOf(p, k) + col[k] * 255) * a) / 65536;
      } else {
        const int l = int(std::nearbyint(0.299 * ByteOf(t, 2) + 0.587 * ByteOf(t, 1) + 0.114 * ByteOf(t, 0)));
        a = std::max(ByteOf(p, 3), 255 - l);
        for (int k = 0; k < 3; ++k) ch[k] = (((ByteOf(p, k) - col[k]) * l + col[k] * 256) * a) / 65536;
      }
      p = MakePixel(ch[0], ch[1], ch[2], a);
    }
  }
}

void PaintSkinTextColors(TBitmap* Bmp, const String& Text, bool AlphaMode, const TsFontColor& Colors, win::UINT Flags,
                         const TRect& R) {
  if (AlphaMode) {
    const struct {
      TColor color;
      int dx, dy;
    } contours[4] = {{Colors.Left, -1, 0}, {Colors.Top, 0, -1}, {Colors.Right, 1, 0}, {Colors.Bottom, 0, 1}};
    for (const auto& c : contours)
      if (c.color != -1) PaintAlphaText(Bmp, Text, true, c.color, Flags, MovedRect(R, c.dx, c.dy));
  }
  PaintAlphaText(Bmp, Text, AlphaMode, Colors.Color, Flags, R);
}

void PaintSkinText(TBitmap* Bmp, const String& Text, bool AlphaMode, TsSkinManager* Manager, int State, int SkinIndex,
                   win::UINT Flags, const TRect& R) {
  if (!Bmp || Text.empty() || R.right <= R.left || R.bottom <= R.top) return;
  if (!Manager) Manager = DefaultManager();
  TacSkinData* data = Manager && Manager->IsValidSkinIndex(SkinIndex) ? Manager->CommonSkinData(96) : nullptr;
  if (!data || SkinIndex >= int(data->gd.size())) {
    PaintAlphaText(Bmp, Text, AlphaMode, Bmp->Canvas()->Font()->Color(), Flags, R);
    return;
  }
  // Deliberate: states beyond the three a section has read the last one: a section keeps colours for three states only,
  // and a caller's state 3 (a default button, a selected item) taken as it stands would read past them.
  PaintSkinTextColors(Bmp, Text, AlphaMode, data->gd[SkinIndex].Props[std::clamp(State, 0, 2)].FontColor, Flags, R);
}

}  // namespace skin
