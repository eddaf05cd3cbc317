#pragma once
// Input and snapshots for the standard-control tests: keys and mouse go through the headless display (so the
// key state and double clicks are the platform's), and a form's image is compared with a golden PNG.
#include <gtest/gtest.h>

#include <string>

#include "platform/display/display.h"
#include "platform/forms/forms.h"

namespace ctltest {

// A key press (down and up) with modifiers held and the characters it types.
void Press(int vk, unsigned mods = 0, std::u16string text = {});
// Types text one key per character.
void Type(const std::u16string& text);
// Mouse events at a point in the control's client coordinates.
void MouseAt(display::EventKind kind, forms::TControl* c, int x, int y, display::Button b = display::Button::Left,
             unsigned mods = 0);
void ClickAt(forms::TControl* c, int x, int y, unsigned mods = 0, display::Button b = display::Button::Left);
// Runs the message loop until the queue is empty.
void Pump();
// Compares a top-level window's image with tests/platform/forms/golden/<name>.png (byte-equal PNG snapshots); with
// LTR_UPDATE_GOLDEN=1 in the environment the golden image is written instead (regenerate on purpose only).
::testing::AssertionResult MatchesGolden(win::HWND top, const std::string& name);

}  // namespace ctltest
