#pragma once
// The flag sets the skin library passes to SetWindowPos and RedrawWindow again and again, named once. A set is
// named for what the call does to the window, so that a reader sees the intent and two call sites that mean the
// same cannot drift apart; a set written once stays written out where it is used.
#include "platform/win/winuser.h"

namespace skin {

// ---- SetWindowPos ------------------------------------------------------------------------------------------------
// The window's frame is measured and painted anew; place, size, order and activation stay, nothing is told of the
// change beforehand and the old client bits are not copied (0x737).
constexpr win::UINT swpFrameChanged = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                                      win::SWP_FRAMECHANGED | win::SWP_NOCOPYBITS | win::SWP_NOOWNERZORDER |
                                      win::SWP_NOSENDCHANGING;
// Only the z-order changes; the window is not activated (0x13).
constexpr win::UINT swpZOrderOnly = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE;
// The window is shown where it is, in the order given, without activating it (0x53).
constexpr win::UINT swpShowInPlace = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW;
// An overlay window (glow, border, animation cover) is moved and shown without redrawing what lies under it,
// without activation, without touching its owner's order and without telling it beforehand (0x659).
constexpr win::UINT swpShowOverlayAt = win::SWP_NOSIZE | win::SWP_NOREDRAW | win::SWP_NOACTIVATE |
                                       win::SWP_SHOWWINDOW | win::SWP_NOOWNERZORDER | win::SWP_NOSENDCHANGING;
// The same, shown where it is (0x65B).
constexpr win::UINT swpShowOverlay = swpShowOverlayAt | win::SWP_NOMOVE;
// Only the z-order changes, quietly: no activation, the owner's order untouched, nothing told beforehand (0x613).
constexpr win::UINT swpRestackQuietly = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE |
                                        win::SWP_NOOWNERZORDER | win::SWP_NOSENDCHANGING;
// The same without redrawing what the move uncovers: an overlay window (border, glow, cover) restacked (0x61B).
constexpr win::UINT swpRestackOverlay = swpRestackQuietly | win::SWP_NOREDRAW;

// ---- RedrawWindow ------------------------------------------------------------------------------------------------
// The window with its frame and all its children is erased and painted now (0x585).
constexpr win::UINT rdwRedrawAll =
    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW;
// The window with its frame, but none of its children, is erased and painted now (0x545).
constexpr win::UINT rdwRedrawNoChildren =
    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_NOCHILDREN | win::RDW_UPDATENOW;
// The window with its frame and all its children is marked for erasing and painting later (0x485).
constexpr win::UINT rdwInvalidateAll = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN;
// The window with its frame and all its children is marked for painting later; no erasing is asked for (0x481).
constexpr win::UINT rdwInvalidateAllUnerased = win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_ALLCHILDREN;
// The window with all its children is marked for painting later, any pending erase and internal paint dropped
// (0xB1): a moved control's tree catches up without flicker.
constexpr win::UINT rdwInvalidateTreeNoErase =
    win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_NOINTERNALPAINT | win::RDW_ALLCHILDREN;
// The window and its frame are marked for erasing and painting later (0x405).
constexpr win::UINT rdwInvalidateFrame = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME;
// The window and its frame are marked for painting later, any pending erase dropped (0x421).
constexpr win::UINT rdwInvalidateFrameNoErase = win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_FRAME;
// The window is erased and painted now, its frame left alone (0x105).
constexpr win::UINT rdwRedrawNow = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;
// The window and its frame are painted now; no erasing is asked for (0x501).
constexpr win::UINT rdwPaintFrameNow = win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW;
// The window and its frame are painted now, any pending erase dropped (0x521).
constexpr win::UINT rdwPaintFrameNowNoErase = rdwPaintFrameNow | win::RDW_NOERASE;
// The window with all its children is painted now, frame left alone; no erasing is asked for (0x181).
constexpr win::UINT rdwPaintTreeNow = win::RDW_INVALIDATE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW;
// The same with the frames (0x581).
constexpr win::UINT rdwPaintAllNow = rdwPaintTreeNow | win::RDW_FRAME;

}  // namespace skin
