#pragma once
// Real input through the headless display (so the key state and double clicks are the platform's): a key press
// (down and up) with modifiers (display::kShift...) and the characters it types; a mouse event at a screen point.
// Header only, for the tests of every layer above the class library.
#include <string>
#include <utility>

#include "platform/display/display.h"
#include "platform/display/headless/headless.h"

namespace formstest {

inline void InjectKey(int vk, unsigned modifiers = 0, std::u16string text = {}) {
  display::Event e;
  e.kind = display::EventKind::KeyDown;
  e.vk = vk;
  e.modifiers = modifiers;
  e.text = std::move(text);
  display::Headless().Inject(e);
  e.kind = display::EventKind::KeyUp;
  e.text.clear();
  display::Headless().Inject(e);
}

inline void InjectMouse(display::EventKind kind, int x, int y, display::Button button = display::Button::Left,
                        unsigned modifiers = 0) {
  display::Event e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.modifiers = modifiers;
  display::Headless().Inject(e);
}

}  // namespace formstest
