// Key symbols to virtual keys and text.
#include "platform/display/x11/keys.h"

#include <X11/keysym.h>

#include <iterator>

#include "platform/rtl/charcase.h"

namespace display::x11 {
namespace {

bool IsLatinLetterOrDigit(unsigned long s) {
  return (s >= XK_a && s <= XK_z) || (s >= XK_A && s <= XK_Z) || (s >= XK_0 && s <= XK_9);
}
bool IsNonPrinting(unsigned long s) { return s >= 0xfe00 && s <= 0xffff; }

struct Pair {
  unsigned long sym;
  int vk;
};
constexpr Pair kVirtualKeys[] = {
    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_ISO_Left_Tab, 0x09},
    {XK_Clear, 0x0C},
    {XK_Return, 0x0D},
    {XK_Pause, 0x13},
    {XK_Scroll_Lock, 0x91},
    {XK_Escape, 0x1B},
    {XK_Home, 0x24},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Print, 0x2C},
    {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_Menu, 0x5D},
    {XK_Break, 0x03},
    {XK_Num_Lock, 0x90},
    {XK_KP_Space, 0x20},
    {XK_KP_Tab, 0x09},
    {XK_KP_Enter, 0x0D},
    {XK_KP_Home, 0x24},
    {XK_KP_Left, 0x25},
    {XK_KP_Up, 0x26},
    {XK_KP_Right, 0x27},
    {XK_KP_Down, 0x28},
    {XK_KP_Prior, 0x21},
    {XK_KP_Next, 0x22},
    {XK_KP_End, 0x23},
    {XK_KP_Begin, 0x0C},
    {XK_KP_Insert, 0x2D},
    {XK_KP_Delete, 0x2E},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    {XK_Shift_L, 0x10},
    {XK_Shift_R, 0x10},
    {XK_Control_L, 0x11},
    {XK_Control_R, 0x11},
    {XK_Caps_Lock, 0x14},
    {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12},
    {XK_Meta_L, 0x12},
    {XK_Meta_R, 0x12},
    {XK_ISO_Level3_Shift, 0x12},
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    // Punctuation, shifted or not, as the OEM codes of a US keyboard.
    {XK_space, 0x20},
    {XK_semicolon, 0xBA},
    {XK_colon, 0xBA},
    {XK_equal, 0xBB},
    {XK_plus, 0xBB},
    {XK_comma, 0xBC},
    {XK_less, 0xBC},
    {XK_minus, 0xBD},
    {XK_underscore, 0xBD},
    {XK_period, 0xBE},
    {XK_greater, 0xBE},
    {XK_slash, 0xBF},
    {XK_question, 0xBF},
    {XK_grave, 0xC0},
    {XK_asciitilde, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_braceleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bar, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_braceright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_quotedbl, 0xDE},
};

// Keys of the main block by evdev keycode, for layouts that name none of their letters in Latin.
constexpr Pair kUsPlaces[] = {
    {10, '1'}, {11, '2'},  {12, '3'},  {13, '4'},  {14, '5'},  {15, '6'},  {16, '7'},  {17, '8'},
    {18, '9'}, {19, '0'},  {20, 0xBD}, {21, 0xBB}, {24, 'Q'},  {25, 'W'},  {26, 'E'},  {27, 'R'},
    {28, 'T'}, {29, 'Y'},  {30, 'U'},  {31, 'I'},  {32, 'O'},  {33, 'P'},  {34, 0xDB}, {35, 0xDD},
    {38, 'A'}, {39, 'S'},  {40, 'D'},  {41, 'F'},  {42, 'G'},  {43, 'H'},  {44, 'J'},  {45, 'K'},
    {46, 'L'}, {47, 0xBA}, {48, 0xDE}, {49, 0xC0}, {51, 0xDC}, {52, 'Z'},  {53, 'X'},  {54, 'C'},
    {55, 'V'}, {56, 'B'},  {57, 'N'},  {58, 'M'},  {59, 0xBC}, {60, 0xBE}, {61, 0xBF}, {94, 0xE2},
};

// Cyrillic key symbols 0x6a1..0x6bf (Serbian, Macedonian, Ukrainian, Belarusian letters and the numero sign).
constexpr char16_t kCyrillicExtra[] = {0x0452, 0x0453, 0x0451, 0x0454, 0x0455, 0x0456, 0x0457, 0x0458,
                                       0x0459, 0x045A, 0x045B, 0x045C, 0x0491, 0x045E, 0x045F, 0x2116,
                                       0x0402, 0x0403, 0x0401, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408,
                                       0x0409, 0x040A, 0x040B, 0x040C, 0x0490, 0x040E, 0x040F};
// Cyrillic key symbols 0x6c0..0x6df, lower case in the order of the key symbol table; 0x6e0..0x6ff are the
// same letters in upper case.
constexpr char16_t kCyrillicLower[] = {0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
                                       0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,
                                       0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,
                                       0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A};

}  // namespace

int VirtualKeyOfKeysym(unsigned long s) {
  if (s >= XK_a && s <= XK_z) return static_cast<int>(s - XK_a + 'A');
  if ((s >= XK_A && s <= XK_Z) || (s >= XK_0 && s <= XK_9)) return static_cast<int>(s);
  if (s >= XK_KP_0 && s <= XK_KP_9) return static_cast<int>(0x60 + s - XK_KP_0);
  if (s >= XK_F1 && s <= XK_F24) return static_cast<int>(0x70 + s - XK_F1);
  for (const Pair& p : kVirtualKeys)
    if (p.sym == s) return p.vk;
  return 0;
}

int VirtualKeyOfKey(unsigned keycode, unsigned long current, const unsigned long* groupSyms, int groups) {
  if (IsLatinLetterOrDigit(current) || IsNonPrinting(current)) return VirtualKeyOfKeysym(current);
  for (int g = 0; g < groups; ++g)
    if (IsLatinLetterOrDigit(groupSyms[g])) return VirtualKeyOfKeysym(groupSyms[g]);
  for (const Pair& p : kUsPlaces)
    if (p.sym == keycode) return p.vk;
  if (int vk = groups > 0 ? VirtualKeyOfKeysym(groupSyms[0]) : 0) return vk;
  return VirtualKeyOfKeysym(current);
}

std::u16string TextOfKeysym(unsigned long s) {
  char32_t c = 0;
  if ((s >= 0x20 && s <= 0x7e) || (s >= 0xa0 && s <= 0xff))
    c = static_cast<char32_t>(s);
  else if (s >= 0x01000100 && s <= 0x0110FFFF)
    c = static_cast<char32_t>(s & 0xFFFFFF);
  else if (s >= 0x6a1 && s <= 0x6bf)
    c = kCyrillicExtra[s - 0x6a1];
  else if (s >= 0x6c0 && s <= 0x6df)
    c = kCyrillicLower[s - 0x6c0];
  else if (s >= 0x6e0 && s <= 0x6ff)
    c = rtl::UpperChar(kCyrillicLower[s - 0x6e0]);
  else if (s >= XK_KP_0 && s <= XK_KP_9)
    c = static_cast<char32_t>('0' + s - XK_KP_0);
  else if (s == XK_EuroSign)
    c = 0x20AC;
  else {
    static constexpr struct {
      unsigned long sym;
      char16_t c;
    } kOthers[] = {{XK_Return, u'\r'},     {XK_KP_Enter, u'\r'},  {XK_Tab, u'\t'},         {XK_ISO_Left_Tab, u'\t'},
                   {XK_KP_Tab, u'\t'},     {XK_BackSpace, u'\b'}, {XK_Escape, 0x1B},       {XK_KP_Space, u' '},
                   {XK_KP_Multiply, u'*'}, {XK_KP_Add, u'+'},     {XK_KP_Separator, u','}, {XK_KP_Subtract, u'-'},
                   {XK_KP_Decimal, u'.'},  {XK_KP_Divide, u'/'},  {XK_KP_Equal, u'='}};
    for (auto& o : kOthers)
      if (o.sym == s) c = o.c;
  }
  if (!c || (c >= 0xD800 && c <= 0xDFFF)) return {};
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

std::u16string TypedText(unsigned long keysym, int vk, bool control, bool alt) {
  if (!control || alt) return TextOfKeysym(keysym);
  if (vk >= 'A' && vk <= 'Z') return std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
  switch (vk) {
    case 0xDB: return u"\x1b";
    case 0xDC: return u"\x1c";
    case 0xDD: return u"\x1d";
    case 0x0D: return u"\n";
    case 0x08: return u"\x7f";
    case 0x20: return u" ";
  }
  return {};
}

}  // namespace display::x11
