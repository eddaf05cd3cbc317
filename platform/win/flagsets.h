#pragma once
// The flag sets that the platform's own windows and the skin library pass to SetWindowPos and RedrawWindow again
// and again, named once. A set is named for what the call does to the window, so that a reader sees the intent and
// two call sites that mean the same cannot drift apart; a set written once stays written out where it is used.
#include "platform/win/winuser.h"

namespace win {

// ---- SetWindowPos ------------------------------------------------------------------------------------------------
// The window's frame is measured and painted anew; place, size, order and activation stay (0x37).
constexpr UINT swpRecalcFrame = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
// The same, quietly: nothing is told of the change beforehand, the owner's order is untouched and the old client
// bits are not copied (0x737).
constexpr UINT swpFrameChanged = swpRecalcFrame | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// Only the z-order changes; the window is not activated (0x13).
constexpr UINT swpZOrderOnly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
// The window is shown where it is, in the order given, without activating it (0x53).
constexpr UINT swpShowInPlace = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW;
// An overlay window (glow, border, animation cover) is moved and shown without redrawing what lies under it,
// without activation, without touching its owner's order and without telling it beforehand (0x659).
constexpr UINT swpShowOverlayAt =
    SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// The same, shown where it is (0x65B).
constexpr UINT swpShowOverlay = swpShowOverlayAt | SWP_NOMOVE;
// Only the z-order changes, quietly: no activation, the owner's order untouched, nothing told beforehand (0x613).
constexpr UINT swpRestackQuietly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// The same without redrawing what the move uncovers: an overlay window (border, glow, cover) restacked (0x61B).
constexpr UINT swpRestackOverlay = swpRestackQuietly | SWP_NOREDRAW;

// ---- RedrawWindow ------------------------------------------------------------------------------------------------
// The window with its frame and all its children is erased and painted now (0x585).
constexpr UINT rdwRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
// The window with its frame, but none of its children, is erased and painted now (0x545).
constexpr UINT rdwRedrawNoChildren = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN | RDW_UPDATENOW;
// The window with its frame and all its children is marked for erasing and painting later (0x485).
constexpr UINT rdwInvalidateAll = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
// The window with its frame and all its children is marked for painting later; no erasing is asked for (0x481).
constexpr UINT rdwInvalidateAllUnerased = RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN;
// The window with all its children is marked for painting later, any pending erase and internal paint dropped
// (0xB1): a moved control's tree catches up without flicker.
constexpr UINT rdwInvalidateTreeNoErase = RDW_INVALIDATE | RDW_NOERASE | RDW_NOINTERNALPAINT | RDW_ALLCHILDREN;
// The window and its frame are marked for erasing and painting later (0x405).
constexpr UINT rdwInvalidateFrame = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
// The window and its frame are marked for painting later, any pending erase dropped (0x421).
constexpr UINT rdwInvalidateFrameNoErase = RDW_INVALIDATE | RDW_NOERASE | RDW_FRAME;
// The window and its frame, none of its children, are marked for painting later (0x441).
constexpr UINT rdwInvalidateOwnFrame = RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN;
// The window is erased and painted now, its frame left alone (0x105).
constexpr UINT rdwRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
// The window and its frame are painted now; no erasing is asked for (0x501).
constexpr UINT rdwPaintFrameNow = RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW;
// The window and its frame are painted now, any pending erase dropped (0x521).
constexpr UINT rdwPaintFrameNowNoErase = rdwPaintFrameNow | RDW_NOERASE;
// The window with all its children is painted now, frame left alone; no erasing is asked for (0x181).
constexpr UINT rdwPaintTreeNow = RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW;
// The same with the frames (0x581).
constexpr UINT rdwPaintAllNow = rdwPaintTreeNow | RDW_FRAME;

}  // namespace win
