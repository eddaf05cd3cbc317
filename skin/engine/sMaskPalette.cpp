// The skin's palette, read from its options and its sections.
#include "skin/engine/sMaskData.h"

#include <array>

#include "platform/rtl/strings.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using namespace maskdata;

namespace {
TColor OpaqueColor(TColor C) { return static_cast<TColor>(static_cast<std::uint32_t>(C) | 0xFF000000u); }

TColor Mix(TColor A, TColor B, int W) {
  return static_cast<TColor>(
      MixColorsWeighted(static_cast<std::uint32_t>(A), static_cast<std::uint32_t>(B), static_cast<std::uint8_t>(W)));
}
}  // namespace

namespace maskdata {
TColor ReadColor64(const TMemIniFile& Ini, const String& Section, const String& Key, TColor Default) {
  rtl::Int64 value;
  const String text = rtl::Trim(Ini.ReadString(Section, Key, String()));
  if (text.empty() || !rtl::TryStrToInt64(text, value)) return Default;
  return static_cast<TColor>(static_cast<std::uint32_t>(value));
}
}  // namespace maskdata

void ReadSkinPalette(const TMemIniFile& Ini, const TacSkinData& Data, std::array<TColor, kPaletteColorCount>& Palette) {
  using P = TacPaletteColors;
  auto set = [&](P c, TColor v) { Palette[Ord(c)] = v; };
  auto get = [&](P c) { return Palette[Ord(c)]; };
  auto num = [&](const char16_t* Key, TColor Default) { return Ini.ReadInteger(kGlobalInfo, Key, Default); };
  auto rgb = [](TColor c) { return static_cast<TColor>(forms::ColorToRGB(c)); };
  // State S (0 or 1) of a section: its font colour and background, false without the section.
  auto section = [&](const char16_t* Name, int S, TColor& Text, TColor& BG) {
    const int i = Data.SectionIndex(Name);
    if (i < 0) return false;
    const TsGeneralData& g = Data.gd[i];
    const TsGenState& st = g.Props[S == 1 && g.States >= 2 ? 1 : 0];
    Text = st.FontColor.Color;
    BG = st.Color;
    return true;
  };

  set(P::pcMainColor, num(u"COLOR", rgb(forms::clBtnFace)));
  set(P::pcLabelText, num(u"FONTCOLOR", 0));
  set(P::pcWebText, num(u"TCBOTTOM", 0xFF0000));
  set(P::pcWebTextHot, num(u"TCTOP", 0x0000FF));
  set(P::pcBorder, num(u"BORDERCOLOR", 0));
  TColor text, bg;
  if (!section(u"EDIT", 0, text, bg)) text = rgb(forms::clWindowText), bg = rgb(forms::clWindow);
  set(P::pcEditText, text);
  set(P::pcEditBG, bg);
  if (!section(u"HINT", 0, text, bg)) text = rgb(forms::clInfoText), bg = rgb(forms::clInfoBk);
  set(P::pcHintText, text);
  set(P::pcHintBG, bg);
  if (!section(u"SELECTION", 0, text, bg)) text = bg = -1;
  set(P::pcSelectionText, text);
  set(P::pcSelectionBG, bg);
  if (!section(u"SELECTION", 1, text, bg)) text = bg = -1;
  set(P::pcSelectionText_Focused, text);
  set(P::pcSelectionBG_Focused, bg);
  if (get(P::pcSelectionText) == -1 || get(P::pcSelectionText) == 0xFF00FF) {
    if (section(u"MENUITEM", 1, text, bg)) {
      if (text == -1 || text == 0xFF00FF) text = forms::clHighlightText;
    } else {
      text = rgb(forms::clHighlightText);
      bg = rgb(forms::clHighlight);
    }
    set(P::pcSelectionText, text);
    set(P::pcSelectionText_Focused, text);
    set(P::pcSelectionBG, bg);
    set(P::pcSelectionBG_Focused, bg);
  }
  set(P::pcEditText_Ok, num(u"EDITTEXT_OK", 0x404000));
  set(P::pcEditText_Warning, num(u"EDITTEXT_WARN", 0x004C4C));
  set(P::pcEditText_Alert, num(u"EDITTEXT_ALERT", 0x00006C));
  set(P::pcEditText_Caution, get(P::pcEditText_Alert));
  set(P::pcEditText_Bypassed, get(P::pcEditText_Alert));
  set(P::pcEditBG_Ok, num(u"EDITBG_OK", 0xC9FFD2));
  set(P::pcEditBG_Warning, num(u"EDITBG_WARN", 0xBAFFFF));
  set(P::pcEditBG_Alert, num(u"EDITBG_ALERT", 0xDBDBFF));
  set(P::pcEditBG_Caution, get(P::pcEditBG_Alert));
  set(P::pcEditBG_Bypassed, get(P::pcEditBG_Alert));
  set(P::pcEditText_Highlight1, num(u"EDITTEXT_H1", 0));
  set(P::pcEditText_Highlight2, num(u"EDITTEXT_H2", 0));
  set(P::pcEditText_Highlight3, num(u"EDITTEXT_H3", 0));
  set(P::pcEditText_Inverted, num(u"EDITTEXT_INV", get(P::pcEditBG)));
  set(P::pcEditBG_Inverted, num(u"EDITBG_INV", get(P::pcEditText)));
  set(P::pcEditBG_OddRow, num(u"EDITBG_ODD", get(P::pcEditBG)));
  set(P::pcEditBG_EvenRow, num(u"EDITBG_EVEN", Mix(get(P::pcEditText), get(P::pcEditBG), 13)));
  const TColor main = get(P::pcMainColor), border = get(P::pcBorder), label = get(P::pcLabelText);
  set(P::pcBtnColor1Active, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR1ACTIVE", OpaqueColor(Mix(main, 0xFFFFFF, 177))));
  set(P::pcBtnColor2Active, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR2ACTIVE", OpaqueColor(main)));
  set(P::pcBtnBorderActive, num(u"BTNBORDERACTIVE", border));
  set(P::pcBtnFontActive, num(u"BTNFONTACTIVE", label));
  set(P::pcBtnColor1Normal, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR1NORMAL", OpaqueColor(main)));
  set(P::pcBtnColor2Normal, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR2NORMAL", OpaqueColor(Mix(main, 0, 244))));
  set(P::pcBtnBorderNormal, num(u"BTNBORDERNORMAL", border));
  set(P::pcBtnFontNormal, num(u"BTNFONTNORMAL", label));
  const TColor pressed = OpaqueColor(Mix(main, 0, 233));
  set(P::pcBtnColor1Pressed, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR1PRESSED", pressed));
  set(P::pcBtnColor2Pressed, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR2PRESSED", pressed));
  set(P::pcBtnBorderPressed, num(u"BTNBORDERPRESSED", border));
  set(P::pcBtnFontPressed, num(u"BTNFONTPRESSED", label));
  struct Tone {
    P tone, toneActive, text, textActive;
    const char16_t *toneKey, *toneActiveKey, *textKey, *textActiveKey;
    TColor toneDefault, textDefault;
  };
  const Tone tones[] = {
      {P::pcBtnToneRed, P::pcBtnToneRedActive, P::pcBtnRedText, P::pcBtnRedTextActive, u"COLORTONERED",
       u"COLORTONEREDACTIVE", u"COLORTONEREDTEXT", u"COLORTONEREDTEXTACTIVE", 0xD5D5FF, 0x0000B4},
      {P::pcBtnToneGreen, P::pcBtnToneGreenActive, P::pcBtnGreenText, P::pcBtnGreenTextActive, u"COLORTONEGREEN",
       u"COLORTONEGREENACTIVE", u"COLORTONEGREENTEXT", u"COLORTONEGREENTEXTACTIVE", 0xE1FFD2, 0x28851A},
      {P::pcBtnToneBlue, P::pcBtnToneBlueActive, P::pcBtnBlueText, P::pcBtnBlueTextActive, u"COLORTONEBLUE",
       u"COLORTONEBLUEACTIVE", u"COLORTONEBLUETEXT", u"COLORTONEBLUETEXTActive", 0xFFEDC9, 0xAE7400},
      {P::pcBtnToneYellow, P::pcBtnToneYellowActive, P::pcBtnYellowText, P::pcBtnYellowTextActive, u"COLORTONEYELLOW",
       u"COLORTONEYELLOWACTIVE", u"COLORTONEYELLOWTEXT", u"COLORTONEYELLOWTEXTActive", 0xCAF3FF, 0x00A5D7},
  };
  for (const Tone& t : tones) {
    set(t.tone, num(t.toneKey, t.toneDefault));
    set(t.toneActive, num(t.toneActiveKey, get(t.tone)));
    set(t.text, num(t.textKey, t.textDefault));
    set(t.textActive, num(t.textActiveKey, get(t.text)));
  }
  TColor grid = num(u"GRIDLINE", -1);
  if (grid == -1) grid = Mix(get(P::pcEditText), get(P::pcEditBG), 30);
  set(P::pcGrid, grid);
}

}  // namespace skin
