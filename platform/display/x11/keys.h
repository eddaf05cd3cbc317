#pragma once
// Keyboard translation of the X11 back end: X key symbols to the platform's virtual-key codes and to the UTF-16
// characters a key press types. Pure functions over key symbol numbers, so they need no X connection.
#include <string>

namespace display::x11 {

// The virtual-key code of a key symbol: letters and digits by their Latin symbol, punctuation as the OEM codes of a
// US keyboard, function, editing, keypad and modifier keys by their own codes; 0 for symbols with no code.
int VirtualKeyOfKeysym(unsigned long keysym);

// The virtual-key code of a key from the symbols its groups give at level 1. The current group decides for Latin
// letters, digits and non-printing keys; otherwise a Latin letter or digit of any group wins, so Cyrillic letters
// keep the codes of the Latin letters on the same keys, and then the first group's symbol (punctuation keeps its
// US codes in every layout). Keys no group names get the code of their place on a US keyboard (evdev keycodes).
int VirtualKeyOfKey(unsigned keycode, unsigned long currentGroupSym, const unsigned long* groupSyms, int groups);

// The character of a key symbol as UTF-16 (Latin-1, Cyrillic, Unicode symbols, keypad, Return, Tab, BackSpace,
// Escape); empty for symbols that type nothing.
std::u16string TextOfKeysym(unsigned long keysym);

// The text a key press produces given its virtual key and modifiers: with Control (and not Alt) only the control
// characters the platform produces (letters 1..26, [ \ ] as 27..29, Return as 10, BackSpace as 127).
std::u16string TypedText(unsigned long keysym, int vk, bool control, bool alt);

}  // namespace display::x11
