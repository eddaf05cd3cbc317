#pragma once
// The library command message: the one private window message by which the skin manager, parents and children,
// forms and window handlers talk to skinned windows, and every command code it carries, named once here so that
// a sender and its receivers cannot drift apart. A code means what its receiver makes of it; where two receivers
// give one number different meanings, each meaning has its own name.
#include <cstdint>

#include "platform/forms/controls.h"
#include "platform/win/winuser.h"

namespace skin {

// Msg 0xA100; the command code in the high word of WParam, a parameter in the low word.
constexpr win::UINT SM_ALPHACMD = 0xA100;
constexpr win::WPARAM AlphaCmdWParam(int Code, int Param = 0) {
  return (static_cast<win::WPARAM>(static_cast<std::uint16_t>(Code)) << 16) | static_cast<std::uint16_t>(Param);
}
// The command code of a message built by AlphaCmdWParam.
constexpr int AlphaCmdOf(const forms::TMessage& Message) { return static_cast<int>((Message.WParam >> 16) & 0xFFFF); }

// ---- Codes the skin manager sends ----------------------------------------------------------------------------------
constexpr int skcSkinLoaded = 1, skcSkinRemoved = 2, skcSkinApplied = 3, skcSectionChanged = 13, skcStopAnimation = 16,
              skcInvalidate = 18, skcPrepareCache = 23, skcMouseEnter = 29, skcMouseLeave = 30, skcFontChanged = 36,
              skcGetSkinData = 37, skcScrollBarsChanged = 53, skcSetPPI = 68, skcGetPPI = 69, skcPreviewData = 71,
              skcSkinListSkinChanged = 74, skcSkinListChanged = 75, skcNonClientAreaChanged = 83;

// ---- Codes between controls, their parents and their skin data ------------------------------------------------
constexpr int skcChildPainted = 5, skcParentUpdated = 6, skcIsSkinned = 7, skcSetUpdating = 8, skcGetDefaultSection = 9,
              skcIsUpdating = 10, skcGetHalfVisible = 11, skcGetHandler = 12, skcMenuBorderDrawn = 14,
              skcSetSection = 15, skcSetBGChanged = 17, skcChildMoved = 19, skcCheckRepaint = 20,
              skcSetHalfVisible = 22, skcAdaptControl = 25, skcGetSkinIndex = 26, skcGetCaptionHeight = 27,
              skcBeginUpdate = 31, skcEndUpdate = 32, skcDropCache = 33, skcSetPrintDC = 38, skcPaintOuterEffect = 40,
              skcBeginScroll = 51, skcEndScroll = 52, skcGetApplication = 60, skcGetFormOffset = 61,
              skcTitleChanged = 62, skcSetFormMoving = 63, skcIsFormMoving = 64, skcSetFormAlpha = 65,
              skcGetBGSection = 66, skcGetFormMetric = 67, skcGetBounds = 70, skcDrawsOverParent = 85,
              skcGetCommonSkinData = 86;
// The low word of skcAdaptControl: the children are walked now; or a child window was just made, and the children of
// a control given many in one go are walked once, after the last, not once a child; or (posted by the form to itself)
// the walks so held are due.
constexpr int acAdaptNow = 0, acAdaptChildMade = 1, acAdaptHeldDue = 2;
// The background a child asks its parent for: the colour (answered as the result) and the whole query (LParam:
// the record's address).
constexpr int skcGetBGColor = 21, skcGetBackground = 34;
// A form is asked for its provider: a skinned form answers with the address of its provider as a
// TacSkinnedFormProvider*, any other window with 0.
constexpr int skcGetProvider = 4;
// A control's window is asked for the tone of its glow (LParam: the record that receives it).
constexpr int skcGetGlowTone = 54;
// A skinned dialog hears that new child windows appeared, which it then skins.
constexpr int skcNewChildren = 28;
// A skinned memo writes its disabled look into the byte at LParam.
constexpr int skcGetDisabledKind = 35;
// The owner of an up-down gets this after each paint of the up-down, so that it checks its up-down again.
constexpr int skcCheckUpDown = 78;

// ---- Notifications the skin provider and its border window give the form's own code ------------------------------
// The form's image (LParam: the bitmap) for the border window; its look changed; its alpha changed (LParam: the
// opacity); the window the border window belongs behind (the answer, or 0); the border window is in place; a move
// of the form and of its border window begins.
constexpr int skcFormImage = 76, skcFormChanged = 77, skcFormAlphaChanged = 78, skcGetBorderInsertAfter = 79,
              skcBorderPlaced = 80, skcFormMoveStarted = 81, skcBorderMoveStarted = 82;
// An animated rescale: high word of LParam the new PPI, low word whether the window may be made anew.
constexpr int skcAnimatedRescale = 87;

}  // namespace skin
