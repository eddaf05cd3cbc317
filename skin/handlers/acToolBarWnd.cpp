#include "skin/handlers/acToolBarWnd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/forms/toolbar.h"
#include "platform/gdi/imagelist.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr BYTE kWholeDropDown = 0x80;

std::vector<String> Words(const String& s) {
  std::vector<String> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == u' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != u' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

String JoinWords(const std::vector<String>& w, size_t from, size_t to) {
  String s;
  for (size_t i = from; i < to; ++i) {
    if (!s.empty()) s += u' ';
    s += w[i];
  }
  return s;
}

}  // namespace

void TacToolBarWnd::PrepareCache() {
  GetWindowAndParentRects(this);
  if (!SkinData->BGChanged) return;
  RECT cr{};
  GetClientRect(CtrlHandle, &cr);
  ClientRect = TRect{cr.left, cr.top, cr.right, cr.bottom};
  PrepareCtrlCache(SkinData, CtrlHandle, false);
  PaintBorderCorners(SkinData, 0, this);
  BorderWidth = (WndSize.cy - (cr.bottom - cr.top)) / 2;
  SkinData->SetBGChanged(false);
}

void TacToolBarWnd::PaintBar(TMessage& Message) {
  PrepareCache();
  TBitmap* cache = SkinData->FCacheBmp;
  if (!cache) return;
  std::unique_ptr<TBitmap> bmp(NewBitmap32(cache->Width(), cache->Height()));
  PaintButtons(bmp.get());
  FillAlphaRect(bmp.get(), TRect{0, 0, bmp->Width(), bmp->Height()}, 255);
  auto dc = reinterpret_cast<HDC>(Message.WParam);
  const bool own = !dc;
  if (own) dc = GetDC(CtrlHandle);
  if (!dc) return;
  BitBlt(dc, 0, 0, cache->Width() - 2 * BorderWidth, cache->Height() - 2 * BorderWidth, bmp->Canvas()->Handle(),
         BorderWidth, BorderWidth, SRCCOPY);
  if (own) ReleaseDC(CtrlHandle, dc);
}

void TacToolBarWnd::PaintButtons(TBitmap* Bmp) {
  TBitmap* cache = SkinData->FCacheBmp;
  BitBlt(Bmp->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
  const int n = static_cast<int>(ProcessMessage(forms::TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (!ProcessMessage(forms::TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
    PaintButton(i, TRect{r.left + BorderWidth, r.top + BorderWidth, r.right + BorderWidth, r.bottom + BorderWidth},
                Bmp->Canvas()->Handle());
  }
}

void TacToolBarWnd::PaintButton(int Index, const TRect& R, HDC DC) {
  forms::TBBUTTON btn{};
  if (!ProcessMessage(forms::TB_GETBUTTON, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&btn))) return;
  const int w = R.right - R.left, h = R.bottom - R.top;
  if (w <= 0 || h <= 0) return;
  TBitmap* cache = SkinData->FCacheBmp;
  TacSkinData* sd = SkinData->CommonSkinData();
  TsSkinManager* m = SkinData->SkinManager();
  if (!sd || !m) return;
  std::unique_ptr<TBitmap> bmp(NewBitmap32(w, h));
  HDC bdc = bmp->Canvas()->Handle();
  const TCacheInfo under = BitmapToCacheInfo(cache, 0, 0);  // the painters add the offset

  if (btn.fsStyle & forms::BTNS_SEP) {
    TsSkinManager* dm = DefaultManager();
    const int div = dm ? dm->GetSkinIndex(u"DIVIDER", sd) : -1;
    const int mask = IsValidSection(sd, div) ? dm->GetMaskIndex(div, u"BORDERSMASK", sd) : -1;
    if (!IsValidImage(sd, mask)) return;
    BitBlt(bdc, 0, 0, w, h, cache->Canvas()->Handle(), R.left, R.top, SRCCOPY);
    const TRect strip{w / 2 - 1, 2, w / 2 + 3, h - 2};
    if (strip.bottom > strip.top)
      PaintSection(div, under, -1, -1, sd, bmp.get(), TPoint{R.left + strip.left, R.top + strip.top}, strip, 0);
    BitBlt(DC, R.left, R.top, w, h, bdc, 0, 0, SRCCOPY);
    return;
  }

  const bool enabled = (btn.fsState & forms::TBSTATE_ENABLED) != 0;
  int state = 0, s = 0;
  if (!enabled) {
    state = 0;
  } else if (btn.fsState & forms::TBSTATE_PRESSED) {
    state = 2;
    s = 1;
  } else {
    POINT p{};
    GetCursorPos(&p);
    RECT wr{};
    GetWindowRect(CtrlHandle, &wr);
    const RECT br{wr.left + R.left, wr.top + R.top, wr.left + R.right, wr.top + R.bottom};
    state = p.x >= br.left && p.x < br.right && p.y >= br.top && p.y < br.bottom ? 1 : 0;
  }
  const int toolSection = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssToolButton)];
  BitBlt(bdc, 0, 0, w, h, cache->Canvas()->Handle(), R.left, R.top, SRCCOPY);
  if (IsValidSection(sd, toolSection))
    PaintSection(toolSection, under, -1, -1, sd, bmp.get(), TPoint{R.left, R.top}, TRect{0, 0, w, h}, state);

  // The text, asked for by command identifier.
  String text;
  const auto len = ProcessMessage(forms::TB_GETBUTTONTEXTW, static_cast<WPARAM>(btn.idCommand), 0);
  if (len > 0) {
    text.assign(static_cast<size_t>(len) + 1, u'\0');
    ProcessMessage(forms::TB_GETBUTTONTEXTW, static_cast<WPARAM>(btn.idCommand), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(len));
  }
  const bool hasText = !text.empty();

  int iw = 0, ih = 0;
  auto images = reinterpret_cast<HIMAGELIST>(ProcessMessage(forms::TB_GETIMAGELIST, 0, 0));
  if (images) ImageList_GetIconSize(images, &iw, &ih);
  if (btn.iBitmap >= 0 && images) {
    ImageList_SetBkColor(images, CLR_NONE);
    if (btn.fsStyle & kWholeDropDown) {
      const int arrow = sd->ScrollBtns[static_cast<size_t>(TacSide::asBottom)].GlyphIndex;
      if (!IsValidImage(sd, arrow)) {
        ImageList_Draw(images, btn.iBitmap, bdc, (w - iw) / 2 + s, s + 4, ILD_NORMAL);
      } else {
        const TsMaskData& a = sd->ma[static_cast<size_t>(arrow)];
        const TPoint ap = hasText ? TPoint{(w - a.Width) / 2 + s, (h - a.Height) / 2 + s}
                                  : TPoint{w - a.Width - s - 1, (h - a.Height) / 2 + s};
        PaintSkinGlyph(bmp.get(), ap, state, BitmapToCacheInfo(bmp.get(), 0, 0), a, 1);
        ImageList_Draw(images, btn.iBitmap, bdc, (w - (iw + a.Width)) / 2 + s, s + 4, ILD_NORMAL);
      }
    } else if (hasText) {
      ImageList_Draw(images, btn.iBitmap, bdc, (w - iw) / 2 + s, s + 4, ILD_NORMAL);
    } else {
      ImageList_Draw(images, btn.iBitmap, bdc, (w - iw) / 2 + s, (h - ih) / 2 + s, ILD_NORMAL);
    }
  }

  if (hasText) {
    forms::TFont* font = bmp->Canvas()->Font();
    // The canvas deletes the font it holds, so it takes a copy of the bar's font: the bar keeps drawing with its own.
    LOGFONTW lf{};
    if (auto f = reinterpret_cast<HFONT>(ProcessMessage(WM_GETFONT, 0, 0));
        f && GetObjectW(f, sizeof lf, &lf) == static_cast<int>(sizeof lf))
      font->SetHandle(CreateFontIndirectW(&lf));
    ApplySkinFontNameToFont(font);
    TRect tr{s + 2, s + 2 + (ih != 0 ? ih + 2 : 0), w + s - 2, h + s - 2};
    int section = state == 0 ? SkinData->SkinIndex : toolSection;
    if (IsValidSection(sd, section) && SectionIsTransparent(m, section, state, nullptr) && ParentWnd) {
      TacBGSectionQuery q;
      q.State = state;
      q.SkinIndex = section;
      q.Manager = m;
      q.R = WndRect;
      const int r = SendBGSectionQuery(ParentWnd, q);
      if (r != 0 && r != -1) section = q.SkinIndex;
    }
    const int textState = state != 0 ? 1 : 0;
    const std::vector<String> words = Words(text);
    if (words.size() <= 2) {
      DrawSectionText(bmp->Canvas(), text, true, m, textState, section, 0x8015, tr);
    } else {
      // All words but the last two on the first line, centred; the last two below it.
      const int lh = bmp->Canvas()->TextHeight(u"Wg");
      const TRect first{tr.left, tr.top, tr.right, tr.top + lh};
      const TRect second{tr.left, tr.top + lh, tr.right, tr.bottom};
      DrawSectionText(bmp->Canvas(), JoinWords(words, 0, words.size() - 2), true, m, textState, section,
                      DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS, first);
      DrawSectionText(bmp->Canvas(), JoinWords(words, words.size() - 2, words.size()), true, m, textState, section,
                      DT_END_ELLIPSIS, second);
    }
  }

  if (!enabled)
    BlendBitmapRectKeyed(bmp.get(), 0, 0, 0xFF00FF, DisabledBlendValue, TRect{R.left, R.top, R.right, R.bottom}, cache);
  BitBlt(DC, R.left, R.top, w, h, bdc, 0, 0, SRCCOPY);
}

void TacToolBarWnd::PaintBorder() {
  if (!(GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
  if (CheckUpdating(SkinData)) return;
  PrepareCache();
  HDC dc = GetWindowDC(CtrlHandle);
  if (!dc) return;
  const int saved = SaveDC(dc);
  RECT cr{};
  GetClientRect(CtrlHandle, &cr);
  const int bw = (WndSize.cx - (cr.right - cr.left)) / 2;
  if (TBitmap* c = SkinData->FCacheBmp; c && bw > 0)
    CopyBorderStrips(dc, 0, 0, c->Width(), c->Height(), c->Canvas()->Handle(), 0, 0, bw, bw, bw, bw);
  RestoreDC(dc, saved);
  ReleaseDC(CtrlHandle, dc);
}

void TacToolBarWnd::acWndProc(TMessage& Message) {
  const bool skinned = !Destroyed && SkinData && SkinData->Skinned();
  if (skinned) {
    switch (Message.Msg) {
      case WM_PAINT:
        if (IsWindowVisible(CtrlHandle)) {
          PAINTSTRUCT ps{};
          BeginPaint(CtrlHandle, &ps);
          if (!CheckUpdating(SkinData)) PaintBar(Message);
          EndPaint(CtrlHandle, &ps);
          return;
        }
        break;
      case WM_ERASEBKGND: Message.Result = 1; return;
      case WM_NCPAINT:
        PaintBorder();
        Message.Result = 0;
        return;
      case WM_PRINTCLIENT: PaintBar(Message); return;
      default: break;
    }
  }
  TacMainWnd::acWndProc(Message);
  if (!skinned || Destroyed) return;
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      SkinData->SetBGChanged(true);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
      break;
    case WM_MOUSEMOVE:
      if (TsSkinManager* dm = DefaultManager(); dm && !dm->IsDesigning() && IsWindowEnabled(CtrlHandle))
        dm->SetActiveControl(CtrlHandle);
      break;
    default: break;
  }
}

}  // namespace skin
