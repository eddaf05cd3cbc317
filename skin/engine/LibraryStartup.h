#pragma once
// Start-up and shutdown of the skin library: every unit's start-up runs once, in the library's fixed unit order,
// before the program creates its first window; shutdown runs the units' shutdowns in the reverse order.
#include <functional>

namespace skin {

// Units of the library's higher layers (skinned controls, form and window-handler skinning) join the order by
// registering before the library starts. Position is the unit's place in the library's order (1 = first); a unit
// registered at a position the library's own units hold runs right after them. Either function may be empty.
// Registering while the library runs has no effect until it is started again.
void RegisterSkinUnit(int Position, std::function<void()> Start, std::function<void()> Stop);

// Places of the units of the higher layers in the order. Deliberate: places 4, 12, 14, 27, 29 and 33 of the library's
// order hold no shutdown code of their own: the arrays and tables they would free are objects that free themselves at
// exit; the unit after the popup controller would free two process-wide objects that nothing here creates; and the two
// captions the bitmap button's unit would load (strings 905 and 900) are read by nothing.
enum TacSkinUnitPosition {
  supMaskEdit = 9,
  supPanel = 10,
  supPopupController = 11,
  supPopupObjects = 12,
  supShellControls = 13,
  supHtmlParse = 14,
  supLabel = 15,
  supSkinMenus = 17,
  supButton = 18,
  supDialogs = 20,
  supScrollBars = 21,
  supAlphaHints = 23,
  supVclUtils = 24,
  supBitBtn = 27,
  supCheckBox = 29,
  supSkinProvider = 32,
  supSpinEdit = 33
};

// Each unit of the higher layers that has start-up or shutdown code joins the order through its register function,
// and each layer names its units in one list, which takes the list of the layer below first. A program registers
// the top layer's list once before starting the library: nothing depends on which object files the linker pulls in.
void RegisterScrollBarUnit();  // skin/handlers
void RegisterMenuWndUnit();
void RegisterPageHandlerUnit();
void RegisterHandlerUnits();  // the list of skin/handlers
void RegisterMaskEditUnit();  // skin/controls
void RegisterPanelUnit();
void RegisterPopupControllerUnit();
void RegisterShellControlsUnit();
void RegisterLabelUnit();
void RegisterButtonUnit();
void RegisterAlphaHintsUnit();
void RegisterControlUnits();   // the list of skin/controls
void RegisterSkinMenusUnit();  // skin/forms
void RegisterSystemMenusUnit();
void RegisterDialogsUnit();
void RegisterSkinProviderUnit();
void RegisterProviderCommandsUnit();
void RegisterFormAnimationsUnit();
void RegisterBorderFormsUnit();
void RegisterCtrlAdapterUnit();
void RegisterSkinUnits();  // the list of skin/forms: every unit of the library

// Calls may nest: only the first start-up and the matching last shutdown do the work.
void StartSkinLibrary();
void StopSkinLibrary();
bool SkinLibraryStarted();

}  // namespace skin
