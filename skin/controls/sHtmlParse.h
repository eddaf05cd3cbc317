#pragma once
// Captions written in a small subset of HTML, measured and drawn onto a bitmap canvas: B, I, U, P, BR, FONT (SIZE,
// COLOR, FACE), links (A HREF) whose rectangles are reported, character entities, word wrap inside an area and
// left, right or centred lines. A caption is laid out twice when drawn: a measuring pass records the size of every
// line, and the drawing pass places each line by its measured width.
#include <string_view>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "platform/forms/stdpaint.h"
#include "skin/paint/sConst.h"

namespace skin {

struct TacLink {
  TRect Bounds{};
  String URL;
};
using TacLinks = std::vector<TacLink>;

struct TacLineData {
  forms::TSize Size{};
  String Text;
};

class TsHtml : public rtl::TObject {
 public:
  TsHtml();
  ~TsHtml() override;

  // Prepares a layout of Text on Bmp's canvas inside aRect (aRect.right 0: no wrapping). The canvas font's colour
  // becomes the default text colour. APressedLink and AHotLink are link indexes (0-based, -1 none).
  void Init(TBitmap* Bmp, const String& Text, int APressedLink, int AHotLink, const TRect& aRect);
  // Measures (and, unless CalcOnly, draws) the text: R = (0, 0, width, height) of what was laid out; ALinks gets the
  // links with their rectangles (in measuring coordinates when CalcOnly).
  void HTMLText(TacLinks& ALinks, bool CalcOnly, TRect& R);

  // The skin manager whose palette colours links (nil or inactive: blue, red when pressed and hot).
  rtl::TComponent* SkinManager = nullptr;
  forms::TAlignment Alignment = forms::TAlignment::taLeftJustify;
  bool AlphaChannel = false;                              // text is painted keeping the bitmap's alpha
  forms::TTextLayout Layout = forms::TTextLayout::tlTop;  // stored only
  forms::TBiDiMode BidiMode = forms::TBiDiMode::bdLeftToRight;

  // The state of the last layout, read by the labels and hints that use the renderer.
  const std::vector<TacLineData>& LineSizes() const { return aLineSizes; }
  int MaxBmpWidth = 0, MaxBmpHeight = 0;

 private:
  void LayoutText();
  void FlushWord();
  void DrawSegment(int To, int From);
  void DrawTextAt(const String& Text, int Width, int Height);
  bool DrawEntity();  // at the '&' of CurPos: true when an entity was drawn and scanning moved past it
  void NewLine();
  void StartLine();
  void EnsureRowHeight();
  bool HandleTag(std::u16string_view Tag, int TagPos);
  void PushFont(const String& Tag, bool IsLink, int LinkState);
  void PopFont();
  void ApplyFontAttributes(forms::TFont* Font, const String& Tag);
  void ClearFonts();
  int MeasuredLineWidth() const;
  int MeasuredLineHeight() const;
  String OriginText(int From, int To) const;  // Origin from From to To - 1 (1-based), CR and LF left out
  forms::TSize Extent(const String& Text);
  forms::TCanvas* Canvas() const;

  String Origin, UppedText;
  int Len = 0;
  int CurX = 0, CurY = 0;
  int HotLink = -1, PressedLink = -1;
  int LineNumber = 0;
  int CurWidthValue = 0, CurrentRowHeight = 0;
  int CurPos = 1, LastPos = 1, LinePos = 1;
  int LineStartX = 0;  // where StartLine put the current line
  TRect Area{};
  TacLinks Links;
  bool LinkOpen = false;      // the last link's end tag has not come yet
  TBitmap* Bitmap = nullptr;  // not owned
  bool Calculating = false;
  std::vector<forms::TFont*> aFonts;  // owned
  std::vector<TacLineData> aLineSizes;
  TColor DefaultFontColor = 0;
  unsigned TextFlags = 0;
};

// The text after "HREF" and its '=' with quotes and '>' taken out: the address of an A tag.
String ExtractHref(const String& Text);

}  // namespace skin
