// The platform's text functions over the font engine: logical fonts, metrics, TextOut/ExtTextOut and DrawText.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/rtl/strings.h"

namespace win {
namespace {

using fonts::Font;
using fonts::Glyph;

fonts::FontRequest RequestFor(const LOGFONTW& lf) {
  fonts::FontRequest rq;
  rq.height = lf.lfHeight;
  rq.width = lf.lfWidth;
  rq.escapement = lf.lfEscapement;
  rq.weight = lf.lfWeight;
  rq.italic = lf.lfItalic != 0;
  rq.underline = lf.lfUnderline != 0;
  rq.strikeOut = lf.lfStrikeOut != 0;
  rq.charSet = lf.lfCharSet;
  rq.quality = lf.lfQuality;
  rq.pitchAndFamily = lf.lfPitchAndFamily;
  rq.face.assign(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
  return rq;
}

// The realised font of a font object, made on first use and kept with the object. Stock fonts are shared by
// every thread, so the first use is serialised.
const Font* FontOf(HGDIOBJ handle) {
  auto* obj = gdi::Find<gdi::FontObject>(handle);
  if (!obj) return nullptr;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (!obj->engine) {
    auto font = fonts::Realize(RequestFor(obj->logfont));
    if (!font) return nullptr;
    obj->engine = std::const_pointer_cast<Font>(font);
  }
  return static_cast<const Font*>(obj->engine.get());
}

const Font* SystemFontEngine() {
  if (const Font* f = FontOf(GetStockObject(SYSTEM_FONT))) return f;
  static const auto fallback = fonts::Realize(RequestFor(fonts::SystemFont(fonts::SystemFontKind::System, 96)));
  return fallback.get();
}

// The font a DC draws with: the selected one, or the system font.
const Font* DcFont(const gdi::DC& dc) {
  if (const Font* f = FontOf(dc.state.font)) return f;
  return SystemFontEngine();
}

// Text as the callers give it: count -1 means "up to the terminating zero" where the platform allows it.
bool TextArg(const WCHAR* text, int count, bool terminated, std::u16string_view* out) {
  if (count == -1 && terminated) {
    *out = text ? std::u16string_view(text) : std::u16string_view();
    return true;
  }
  if (count < 0 || (count > 0 && !text)) return false;
  *out = std::u16string_view(text, std::size_t(count));
  return true;
}

// How a run is measured: the font, the DC's character extra, and the tab width when tabs are expanded.
struct TextStyle {
  const Font& font;
  int extra = 0;
  int tabWidth = 0;  // 0: a tab is an ordinary (invisible) character
};

// Advance of each UTF-16 unit (the second unit of a surrogate pair takes 0); tab stops count from the run's start.
std::atomic<std::uint64_t> charactersTaken{0};

std::vector<int> Advances(const TextStyle& st, std::u16string_view s) {
  charactersTaken.fetch_add(s.size(), std::memory_order_relaxed);
  std::vector<int> adv(s.size(), 0);
  int x = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const char32_t c = fonts::NextCodePoint(s, i);
    const int a =
        c == U'\t' && st.tabWidth > 0 ? (x / st.tabWidth + 1) * st.tabWidth - x : st.font.Advance(c) + st.extra;
    adv[at] = a;
    x += a;
  }
  return adv;
}

int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

// A run's glyphs are blended through one mask up to this size (a long turned run falls back to glyph by glyph).
constexpr std::int64_t kMaxMaskPixels = 1 << 22;

// Blends one coverage bitmap whose pen is at logical `pen`, cut to `clip` (logical) when given.
void Blit(gdi::DC& dc, const Glyph& g, POINT pen, COLORREF color, const RECT* clip) {
  if (g.width <= 0 || g.height <= 0) return;
  RECT r{pen.x + g.x, pen.y + g.y, pen.x + g.x + g.width, pen.y + g.y + g.height};
  const POINT at{r.left, r.top};
  if (clip) {
    r.left = std::max(r.left, clip->left);
    r.top = std::max(r.top, clip->top);
    r.right = std::min(r.right, clip->right);
    r.bottom = std::min(r.bottom, clip->bottom);
    if (r.left >= r.right || r.top >= r.bottom) return;
  }
  const std::uint8_t* p =
      g.coverage.get() + (std::size_t(r.top - at.y) * g.width + std::size_t(r.left - at.x)) * g.channels;
  gdi::BlendCoverage(dc, r.left, r.top, p, r.right - r.left, r.bottom - r.top, g.width * g.channels, g.channels, color);
}

POINT Along(const Font& f, POINT origin, int u, int v) {
  int dx, dy;
  f.Map(u, v, dx, dy);
  return POINT{origin.x + dx, origin.y + dy};
}

// Paints the bar [u, u + length) x [v, v + thickness) of the text's own frame (v down from the baseline):
// cell backgrounds, underlines and strike-outs. Quarter turns are plain rectangles.
void Bar(gdi::DC& dc, const Font& f, POINT origin, int u, int length, int v, int thickness, COLORREF color,
         const RECT* clip) {
  if (length <= 0 || thickness <= 0) return;
  if (f.Escapement() % 900 != 0) {
    Blit(dc, *f.RenderBar(length, v, thickness), Along(f, origin, u, 0), color, clip);
    return;
  }
  const POINT a = Along(f, origin, u, v), b = Along(f, origin, u + length, v + thickness);
  RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (clip) {
    r.left = std::max(r.left, clip->left);
    r.top = std::max(r.top, clip->top);
    r.right = std::min(r.right, clip->right);
    r.bottom = std::min(r.bottom, clip->bottom);
  }
  if (r.left < r.right && r.top < r.bottom) gdi::FillSolid(dc, r, color);
}

// What of a run to paint: the text itself (with its cell background in OPAQUE mode and the font's underline and
// strike-out), and/or the underlines of prefixed characters (`marks`, one per UTF-16 unit).
struct RunPaint {
  bool text = true;
  const std::vector<std::uint8_t>* marks = nullptr;
  const RECT* clip = nullptr;
};

// Paints a run whose pen starts at logical `origin` on the baseline.
void PaintRun(gdi::DC& dc, const Font& f, POINT origin, std::u16string_view s, const std::vector<int>& adv,
              const RunPaint& how) {
  const fonts::FontMetrics& m = f.Metrics();
  const COLORREF ink = dc.state.textColor;
  const int total = Sum(adv);
  if (how.text && dc.state.bkMode == OPAQUE)
    Bar(dc, f, origin, std::min(total, 0), std::abs(total), -m.ascent, m.height, dc.state.bkColor, how.clip);
  // The glyphs are gathered into one coverage mask, so the run costs one blend rather than one per glyph.
  std::vector<std::pair<std::shared_ptr<const Glyph>, POINT>> glyphs;
  RECT box{0, 0, 0, 0};
  int u = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const char32_t c = fonts::NextCodePoint(s, i);
    if (how.text) {
      auto g = f.Render(c);
      const POINT pen = Along(f, origin, u, 0);
      if (g->width > 0 && g->height > 0) {
        const RECT r{pen.x + g->x, pen.y + g->y, pen.x + g->x + g->width, pen.y + g->y + g->height};
        box = glyphs.empty() ? r
                             : RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                                    std::max(box.bottom, r.bottom)};
        glyphs.emplace_back(std::move(g), pen);
      }
    }
    if (how.marks && (*how.marks)[at])
      Bar(dc, f, origin, u, adv[at], m.underlineOffset, m.underlineThickness, ink, how.clip);
    for (std::size_t k = at; k < i; ++k) u += adv[k];
  }
  const std::int64_t area = std::int64_t(box.right - box.left) * (box.bottom - box.top);
  if (glyphs.size() > 1 && area <= kMaxMaskPixels) {
    Glyph mask;
    mask.x = box.left, mask.y = box.top;
    mask.width = box.right - box.left, mask.height = box.bottom - box.top;
    mask.channels = glyphs.front().first->channels;
    const std::size_t bytes = std::size_t(area) * mask.channels;
    mask.coverage.reset(new std::uint8_t[bytes]());
    for (const auto& [g, pen] : glyphs) {
      const int dx = pen.x + g->x - box.left, dy = pen.y + g->y - box.top;
      for (int row = 0; row < g->height; ++row) {
        const std::uint8_t* src = g->coverage.get() + std::size_t(row) * g->width * g->channels;
        std::uint8_t* dst = mask.coverage.get() + (std::size_t(dy + row) * mask.width + dx) * mask.channels;
        for (int k = 0; k < g->width * g->channels; ++k) dst[k] = std::max(dst[k], src[k]);
      }
    }
    Blit(dc, mask, POINT{0, 0}, ink, how.clip);
  } else {
    for (const auto& [g, pen] : glyphs) Blit(dc, *g, pen, ink, how.clip);
  }
  if (how.text && m.underline) Bar(dc, f, origin, 0, total, m.underlineOffset, m.underlineThickness, ink, how.clip);
  if (how.text && m.strikeOut) Bar(dc, f, origin, 0, total, -m.strikeOutOffset, m.strikeOutThickness, ink, how.clip);
}

// ---- DrawText layout ------------------------------------------------------------------------------------------------
// A line of displayed text; `marks` flags the characters a "&" prefix underlines.
struct Line {
  std::u16string text;
  std::vector<std::uint8_t> marks;
  void Add(char16_t c, bool mark) {
    text += c;
    marks.push_back(mark);
  }
  void Append(const Line& o, std::size_t from, std::size_t to) {
    text.append(o.text, from, to - from);
    marks.insert(marks.end(), o.marks.begin() + std::ptrdiff_t(from), o.marks.begin() + std::ptrdiff_t(to));
  }
};

// "&x" underlines x, "&&" shows one "&", a "&" at the very end shows nothing.
Line ParsePrefixes(std::u16string_view s, bool process) {
  Line out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (process && s[i] == u'&') {
      if (++i >= s.size()) break;
      out.Add(s[i], s[i] != u'&');
    } else {
      out.Add(s[i], false);
    }
  }
  return out;
}

// Hard lines: CR LF, CR or LF end a line; a break at the very end opens no further line.
std::vector<Line> SplitLines(const Line& all) {
  std::vector<Line> lines(1);
  for (std::size_t i = 0; i < all.text.size(); ++i) {
    const char16_t c = all.text[i];
    if (c != u'\r' && c != u'\n') {
      lines.back().Append(all, i, i + 1);
      continue;
    }
    if (c == u'\r' && i + 1 < all.text.size() && all.text[i + 1] == u'\n') ++i;
    if (i + 1 < all.text.size()) lines.emplace_back();
  }
  return lines;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Greedy word wrap of one hard line into `avail` pixels. A word wider than the line stays whole unless
// `breakWords` (edit-control rules) cuts it between characters. Blanks at a soft break are dropped.
void Wrap(const Line& l, const TextStyle& st, int avail, bool breakWords, std::vector<Line>& out) {
  const std::size_t n = l.text.size();
  std::size_t pos = 0;
  if (n == 0) out.emplace_back();
  // Tab stops count from each line's start, so expanded tabs are measured again for every line.
  const std::vector<int> whole = Advances(st, l.text);
  while (pos < n) {
    std::vector<int> local;
    if (st.tabWidth > 0) local = Advances(st, std::u16string_view(l.text).substr(pos));
    const std::vector<int>& adv = st.tabWidth > 0 ? local : whole;
    const std::size_t base = st.tabWidth > 0 ? pos : 0;
    std::size_t end = n, lastBreak = std::u16string::npos;
    int x = 0;
    for (std::size_t i = pos; i < n; ++i) {
      const int a = adv[i - base];
      if (!IsBlank(l.text[i]) && i > pos && x + a > avail) {
        if (lastBreak != std::u16string::npos) {
          end = lastBreak;
        } else if (breakWords) {
          end = i;
        } else {
          end = i;
          while (end < n && !IsBlank(l.text[end])) ++end;
        }
        break;
      }
      x += a;
      if (IsBlank(l.text[i]) && i + 1 < n && !IsBlank(l.text[i + 1])) lastBreak = i + 1;
    }
    std::size_t keep = end;
    if (end < n)
      while (keep > pos && IsBlank(l.text[keep - 1])) --keep;
    Line seg;
    seg.Append(l, pos, keep);
    out.push_back(std::move(seg));
    pos = end;
    if (end < n)
      while (pos < n && IsBlank(l.text[pos])) ++pos;
  }
}

constexpr std::u16string_view kEllipsis = u"...";

// Keeps the longest start of `l` that fits with `suffix` ("..." or nothing) after it.
Line EndEllipsis(const Line& l, const TextStyle& st, int avail, std::u16string_view suffix = kEllipsis) {
  const std::vector<int> adv = Advances(st, l.text);
  const int room = avail - Sum(Advances(st, suffix));
  std::size_t k = 0;
  for (int x = 0; k < l.text.size() && x + adv[k] <= room; ++k) x += adv[k];
  if (k > 0 && k < l.text.size() && l.text[k] >= 0xDC00 && l.text[k] < 0xE000) --k;  // keep surrogate pairs whole
  Line out;
  out.Append(l, 0, k);
  for (char16_t c : suffix) out.Add(c, false);
  return out;
}

// Keeps the part after the last backslash and as much of the start as fits, "..." between them.
Line PathEllipsis(const Line& l, const TextStyle& st, int avail) {
  const std::size_t slash = l.text.rfind(u'\\');
  if (slash == std::u16string::npos) return EndEllipsis(l, st, avail);
  const std::vector<int> adv = Advances(st, std::u16string_view(l.text).substr(0, slash));
  const int tail = Sum(Advances(st, std::u16string_view(l.text).substr(slash)));
  const int room = avail - Sum(Advances(st, kEllipsis)) - tail;
  Line out;
  std::size_t k = 0;
  for (int x = 0; k < slash && x + adv[k] <= room; ++k) x += adv[k];
  if (k > 0 && k < slash && l.text[k] >= 0xDC00 && l.text[k] < 0xE000) --k;
  out.Append(l, 0, k);
  for (char16_t c : kEllipsis) out.Add(c, false);
  out.Append(l, slash, l.text.size());
  if (room < 0) return EndEllipsis(out, st, avail);
  return out;
}

int DrawTextImpl(HDC hdc, std::u16string_view text, RECT* r, UINT format, DRAWTEXTPARAMS* params, WCHAR* writable) {
  gdi::DC* dc = gdi::FindDC(hdc);
  if (!dc || !r) return 0;
  int tabChars = 8;
  if (format & DT_TABSTOP) {
    tabChars = int((format >> 8) & 0xFF);
    format &= ~0xFF00u;  // the high byte is the tab length, not flags
  }
  int leftMargin = 0, rightMargin = 0;
  if (params) {
    if (params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
    if (params->iTabLength > 0) tabChars = params->iTabLength;
    leftMargin = params->iLeftMargin;
    rightMargin = params->iRightMargin;
    params->uiLengthDrawn = 0;
  }
  const Font* font = (format & DT_INTERNAL) ? SystemFontEngine() : DcFont(*dc);
  if (!font) return 0;
  const fonts::FontMetrics& m = font->Metrics();
  const TextStyle st{*font, dc->state.charExtra,
                     (format & DT_EXPANDTABS) ? std::max(1, (tabChars > 0 ? tabChars : 8) * m.aveCharWidth) : 0};
  const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
  const int avail = r->right - r->left - leftMargin - rightMargin;
  const bool single = format & DT_SINGLELINE;

  // Nothing to show ("" or a lone "&") measures nothing.
  std::vector<Line> lines;
  const Line all = ParsePrefixes(text, !(format & DT_NOPREFIX));
  if (!all.text.empty()) {
    std::vector<Line> hard = single ? std::vector<Line>{all} : SplitLines(all);
    if (single || !(format & DT_WORDBREAK)) {
      lines = std::move(hard);
    } else {
      for (const Line& h : hard) Wrap(h, st, avail, format & DT_EDITCONTROL, lines);
    }
  }
  const UINT ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  std::vector<std::vector<int>> advances;
  std::vector<int> widths;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    advances.push_back(Advances(st, l.text));
    if (ellipsis && Sum(advances.back()) > avail) {
      // The end ellipsis marks the end of the text only; a line before it is cut without a mark. The other
      // ellipses mark every line that is too wide.
      const bool path = (format & DT_PATH_ELLIPSIS) && l.text.find(u'\\') != std::u16string::npos;
      const bool mark = (format & (DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) || i + 1 == lines.size();
      l = path ? PathEllipsis(l, st, avail) : EndEllipsis(l, st, avail, mark ? kEllipsis : u"");
      advances.back() = Advances(st, l.text);
    }
    widths.push_back(Sum(advances.back()));
  }
  const int maxWidth = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  const int height = int(lines.size()) * lineHeight;
  if (params) params->uiLengthDrawn = UINT(text.size());
  if ((format & DT_MODIFYSTRING) && writable && ellipsis && lines.size() == 1) {
    // The shown text goes back into the caller's buffer, but never past the caller's count.
    const std::u16string& shown = lines[0].text;
    const std::size_t n = std::min(shown.size(), text.size());
    std::copy_n(shown.begin(), n, writable);
    if (n < text.size()) writable[n] = u'\0';
  }
  if (format & DT_CALCRECT) {
    r->right = r->left + (lines.empty() ? 0 : maxWidth + leftMargin + rightMargin);
    r->bottom = r->top + height;
    return height;
  }

  int top = r->top;
  if (single && (format & DT_VCENTER))
    top = r->top + (r->bottom - r->top - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM))
    top = r->bottom - lineHeight;
  const RECT clip = *r;
  RunPaint how;
  how.text = !(format & DT_PREFIXONLY);
  how.clip = (format & DT_NOCLIP) ? nullptr : &clip;
  int y = top;
  for (std::size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
    if ((format & DT_EDITCONTROL) && y + m.height > r->bottom) break;  // no partly visible last line
    int x = r->left + leftMargin;
    if (format & DT_CENTER)
      x += (avail - widths[i]) / 2;
    else if (format & DT_RIGHT)
      x = r->right - rightMargin - widths[i];
    how.marks = (format & DT_HIDEPREFIX) ? nullptr : &lines[i].marks;
    PaintRun(*dc, *font, Along(*font, POINT{x, y}, 0, m.ascent), lines[i].text, advances[i], how);
  }
  return single && (format & (DT_VCENTER | DT_BOTTOM)) ? top - r->top + height : height;
}

}  // namespace

// ---- Fonts ----------------------------------------------------------------------------------------------------------
HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto obj = std::make_unique<gdi::FontObject>();
  obj->logfont = *lf;
  obj->logfont.lfFaceName[LF_FACESIZE - 1] = u'\0';
  return gdi::AddObject(std::move(obj));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (face) std::u16string_view(face).substr(0, LF_FACESIZE - 1).copy(lf.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

int GetTextFaceW(HDC hdc, int count, WCHAR* face) {
  gdi::DC* dc = gdi::FindDC(hdc);
  if (!dc) return 0;
  std::u16string name;
  if (auto* obj = gdi::Find<gdi::FontObject>(dc->state.font)) name = RequestFor(obj->logfont).face;
  if (name.empty())
    if (const Font* f = DcFont(*dc)) name = f->Family();
  if (!face) return int(name.size()) + 1;
  if (count <= 0) return 0;
  const std::size_t n = std::min(name.size(), std::size_t(count - 1));
  name.copy(face, n);
  face[n] = u'\0';
  return int(n) + 1;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  gdi::DC* dc = gdi::FindDC(hdc);
  const Font* f = dc ? DcFont(*dc) : nullptr;
  if (!f || !tm) return FALSE;
  const fonts::FontMetrics& m = f->Metrics();
  *tm = TEXTMETRICW{};
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmExternalLeading = m.externalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = m.weight;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = gdi::Ppi();
  tm->tmFirstChar = m.firstChar;
  tm->tmLastChar = m.lastChar;
  tm->tmDefaultChar = m.defaultChar;
  tm->tmBreakChar = m.breakChar;
  tm->tmItalic = m.italic;
  tm->tmUnderlined = m.underline;
  tm->tmStruckOut = m.strikeOut;
  tm->tmPitchAndFamily = m.pitchAndFamily;
  tm->tmCharSet = m.charSet;
  return TRUE;
}

BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, INT* widths) {
  gdi::DC* dc = gdi::FindDC(hdc);
  const Font* f = dc ? DcFont(*dc) : nullptr;
  if (!f || !widths || last < first) return FALSE;
  for (UINT c = first; c <= last; ++c) widths[c - first] = f->Advance(c);
  return TRUE;
}

BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* abc) {
  gdi::DC* dc = gdi::FindDC(hdc);
  const Font* f = dc ? DcFont(*dc) : nullptr;
  if (!f || !abc || last < first) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    const fonts::AbcWidths w = f->Abc(c);
    abc[c - first] = ABC{w.a, UINT(w.b), w.c};
  }
  return TRUE;
}

// ---- Outlines and in-memory fonts ----------------------------------------------------------------------------------
namespace {

FIXED ToFixed(std::int32_t v26) {  // 26.6 to 16.16
  const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v26) << 10);
  return FIXED{WORD(v & 0xFFFF), SHORT(v >> 16)};
}

std::int32_t FromFixed(const FIXED& f) { return std::int32_t(std::uint32_t(std::uint16_t(f.value)) << 16 | f.fract); }

// Serialises an outline as the platform's polygon records: one TTPOLYGONHEADER per contour, then curves. Lines
// that follow each other share a record; so do quadratic splines whose shared on-curve point is the midpoint of
// their control points (as TrueType implies it). With `bezier` every quadratic becomes a cubic.
std::vector<std::uint8_t> PolygonRecords(const fonts::GlyphOutline& outline, bool bezier) {
  using Kind = fonts::OutlineSegment::Kind;
  std::vector<std::uint8_t> out;
  std::size_t header = 0, record = 0;
  WORD recordType = 0;
  std::int32_t lastX = 0, lastY = 0;        // current point
  std::int32_t controlX = 0, controlY = 0;  // last quadratic control point of the open record
  auto put = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  auto point = [&](std::int32_t x, std::int32_t y) {
    const POINTFX p{ToFixed(x), ToFixed(y)};
    put(&p, sizeof p);
    auto* rec = reinterpret_cast<TTPOLYCURVE*>(out.data() + record);
    ++rec->cpfx;
  };
  auto open = [&](WORD type) {
    record = out.size();
    recordType = type;
    const WORD head[2] = {type, 0};
    put(head, sizeof head);
  };
  auto close = [&] {
    if (header < out.size()) reinterpret_cast<TTPOLYGONHEADER*>(out.data() + header)->cb = DWORD(out.size() - header);
  };
  bool inContour = false;
  for (const fonts::OutlineSegment& s : outline.segments) {
    const int last = s.count - 1;
    if (s.kind == Kind::Move) {
      if (inContour) close();
      inContour = true;
      header = out.size();
      TTPOLYGONHEADER h;
      h.dwType = TT_POLYGON_TYPE;
      h.pfxStart = POINTFX{ToFixed(s.x[0]), ToFixed(s.y[0])};
      put(&h, sizeof h);
      record = out.size();
      recordType = 0;
    } else if (s.kind == Kind::Line) {
      if (recordType != TT_PRIM_LINE) open(TT_PRIM_LINE);
      point(s.x[0], s.y[0]);
    } else if (s.kind == Kind::Conic && !bezier) {
      const bool joins = recordType == TT_PRIM_QSPLINE && 2 * std::int64_t(lastX) == std::int64_t(controlX) + s.x[0] &&
                         2 * std::int64_t(lastY) == std::int64_t(controlY) + s.y[0];
      if (joins) {
        // The record's end point becomes implied: overwrite it with this control point.
        out.resize(out.size() - sizeof(POINTFX));
        --reinterpret_cast<TTPOLYCURVE*>(out.data() + record)->cpfx;
      } else {
        open(TT_PRIM_QSPLINE);
      }
      point(s.x[0], s.y[0]);
      point(s.x[1], s.y[1]);
      controlX = s.x[0], controlY = s.y[0];
    } else {
      if (recordType != TT_PRIM_CSPLINE) open(TT_PRIM_CSPLINE);
      if (s.kind == Kind::Conic) {  // the cubic with the same curve
        point(lastX + (2 * (s.x[0] - lastX)) / 3, lastY + (2 * (s.y[0] - lastY)) / 3);
        point(s.x[1] + (2 * (s.x[0] - s.x[1])) / 3, s.y[1] + (2 * (s.y[0] - s.y[1])) / 3);
        point(s.x[1], s.y[1]);
      } else {
        for (int i = 0; i < 3; ++i) point(s.x[i], s.y[i]);
      }
    }
    lastX = s.x[last], lastY = s.y[last];
  }
  if (inContour) close();
  return out;
}

}  // namespace

DWORD GetGlyphOutlineW(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD size, void* buffer, const MAT2* mat) {
  gdi::DC* dc = gdi::FindDC(hdc);
  const Font* f = dc ? DcFont(*dc) : nullptr;
  const UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  if (!f || !mat || (kind != GGO_METRICS && kind != GGO_NATIVE && kind != GGO_BEZIER)) return GDI_ERROR;
  const std::int32_t matrix[4] = {FromFixed(mat->eM11), FromFixed(mat->eM21), FromFixed(mat->eM12),
                                  FromFixed(mat->eM22)};
  fonts::GlyphOutline outline;
  if (!f->Outline(ch, format & GGO_GLYPH_INDEX, !(format & GGO_UNHINTED), matrix, outline)) return GDI_ERROR;
  if (gm) {
    const int left = outline.xMin >> 6, right = (outline.xMax + 63) >> 6;
    const int bottom = outline.yMin >> 6, top = (outline.yMax + 63) >> 6;
    gm->gmBlackBoxX = UINT(std::max(1, right - left));
    gm->gmBlackBoxY = UINT(std::max(1, top - bottom));
    gm->gmptGlyphOrigin = POINT{left, top};
    gm->gmCellIncX = SHORT(outline.advanceX);
    gm->gmCellIncY = SHORT(-outline.advanceY);  // device direction: y pointing down
  }
  if (kind == GGO_METRICS) return 0;
  const std::vector<std::uint8_t> records = PolygonRecords(outline, kind == GGO_BEZIER);
  if (!buffer || size == 0) return DWORD(records.size());
  if (size < records.size()) return GDI_ERROR;
  std::copy(records.begin(), records.end(), static_cast<std::uint8_t*>(buffer));
  return DWORD(records.size());
}

HANDLE AddFontMemResourceEx(void* data, DWORD size, void* reserved, DWORD* fonts) {
  int count = 0;
  const std::uintptr_t id = fonts::AddMemoryFont(data, size, &count);
  if (fonts) *fonts = DWORD(count);
  return reinterpret_cast<HANDLE>(id);
}

BOOL RemoveFontMemResourceEx(HANDLE font) { return fonts::RemoveMemoryFont(reinterpret_cast<std::uintptr_t>(font)); }

// ---- Measuring ------------------------------------------------------------------------------------------------------
BOOL GetTextExtentPoint32W(HDC hdc, const WCHAR* text, int count, SIZE* size) {
  return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPointW(HDC hdc, const WCHAR* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size) {
  gdi::DC* dc = gdi::FindDC(hdc);
  const Font* f = dc ? DcFont(*dc) : nullptr;
  std::u16string_view s;
  if (!f || !size || !TextArg(text, count, false, &s)) return FALSE;
  const std::vector<int> adv = Advances(TextStyle{*f, dc->state.charExtra}, s);
  int x = 0, fitted = 0;
  for (std::size_t i = 0; i < adv.size(); ++i) {
    x += adv[i];
    if (dx) dx[i] = x;
    if (x <= maxExtent && fitted == int(i)) fitted = int(i) + 1;
  }
  if (fit) *fit = fitted;
  *size = SIZE{x, f->Metrics().height};
  return TRUE;
}

// ---- Output ---------------------------------------------------------------------------------------------------------
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count, const INT* dx) {
  gdi::DC* dc = gdi::FindDC(hdc);
  const Font* f = dc ? DcFont(*dc) : nullptr;
  if (!f || (count > 0 && !text) || count > 0x7FFFFFFF) return FALSE;
  if ((options & ETO_OPAQUE) && rect) gdi::FillSolid(*dc, *rect, dc->state.bkColor);
  const std::u16string_view s(text ? text : u"", count);
  std::vector<int> adv;
  if (dx) {
    // Caller-given advances (with ETO_PDY pairs of x and y, of which the baseline uses x).
    const std::size_t step = (options & ETO_PDY) ? 2 : 1;
    for (std::size_t i = 0; i < s.size(); ++i) adv.push_back(dx[i * step]);
  } else {
    adv = Advances(TextStyle{*f, dc->state.charExtra}, s);
  }
  const fonts::FontMetrics& m = f->Metrics();
  const int total = Sum(adv);
  const UINT align = dc->state.textAlign;
  const POINT ref = (align & TA_UPDATECP) ? dc->state.currentPos : POINT{x, y};
  const UINT horizontal = align & TA_CENTER;  // TA_CENTER covers the TA_RIGHT bit
  const int shift = horizontal == TA_CENTER ? -total / 2 : horizontal == TA_RIGHT ? -total : 0;
  const UINT vertical = align & TA_BASELINE;  // likewise for TA_BOTTOM
  const int drop = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -m.descent : m.ascent;
  RunPaint how;
  how.clip = (options & ETO_CLIPPED) && rect ? rect : nullptr;
  PaintRun(*dc, *f, Along(*f, ref, shift, drop), s, adv, how);
  if (align & TA_UPDATECP) {
    if (horizontal == TA_LEFT)
      dc->state.currentPos = Along(*f, ref, total, 0);
    else if (horizontal == TA_RIGHT)
      dc->state.currentPos = Along(*f, ref, -total, 0);
  }
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, const WCHAR* text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count) {
  if (count < 0 || (count > 0 && !text)) return FALSE;
  const rtl::String wide = rtl::AnsiToString(std::string_view(text ? text : "", std::size_t(count)));
  return TextOutW(hdc, x, y, wide.data(), int(wide.size()));
}

int DrawTextW(HDC hdc, const WCHAR* text, int count, RECT* r, UINT format) {
  std::u16string_view s;
  if (!TextArg(text, count, true, &s)) return 0;
  return DrawTextImpl(hdc, s, r, format, nullptr, nullptr);
}

int DrawTextExW(HDC hdc, WCHAR* text, int count, RECT* r, UINT format, DRAWTEXTPARAMS* params) {
  std::u16string_view s;
  if (!TextArg(text, count, true, &s)) return 0;
  return DrawTextImpl(hdc, s, r, format, params, text);
}

int DrawTextA(HDC hdc, const char* text, int count, RECT* r, UINT format) {
  if (count < -1 || (count > 0 && !text)) return 0;
  const std::string_view bytes = count == -1 ? std::string_view(text ? text : "") : std::string_view(text, count);
  const rtl::String wide = rtl::AnsiToString(bytes);
  return DrawTextImpl(hdc, wide, r, format, nullptr, nullptr);
}

}  // namespace win

namespace win::gdi {
std::uint64_t TextCharactersTaken() { return charactersTaken.load(std::memory_order_relaxed); }
}  // namespace win::gdi
