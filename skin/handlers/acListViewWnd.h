#pragma once
// List-view and tree-view handlers. TacListViewWnd skins a list view like an edit (frame, scroll bars, colours)
// and, in the report view, paints its column header itself by standing in front of the header's window procedure;
// thumb dragging on the skinned bars becomes list scrolling by items or pixels. TacTreeViewWnd keeps a tree view's
// colours in step with the skin and replaces its background erase.
#include "skin/handlers/acEditWnd.h"

namespace skin {

enum class TacListViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TacListViewWnd : public TacEditWnd {
 public:
  void BeforeDestruction() override;
  void AfterCreation() override;
  void SaveStdParams() override;
  void RestoreStdParams() override;
  void SetSkinParams() override;
  void acWndProc(forms::TMessage& Message) override;

  void HeaderWndProc(forms::TMessage& Message);
  void PaintHeader(win::HDC DC);
  void PaintHeaderSection(const TRect& R, int Column, win::HDC DC);
  TRect HeaderItemRect(int Position);
  int HeaderColumnAt(const win::POINT& ScreenPt);
  TacListViewStyle ViewStyle();

  win::HWND FhWndHeader = nullptr;
  win::WNDPROC FhHeaderProc = nullptr;
  win::WNDPROC FhDefHeaderProc = nullptr;
  int FPressedColumn = -1;
  int HoverColIndex = -1;

 private:
  void HookHeader(win::HWND Header);
  void UnhookHeader();
  void ClearHeaderStates();
  win::LRESULT DefHeader(forms::TMessage& Message);
};

class TacTreeViewWnd : public TacEditWnd {
 public:
  void RestoreStdParams() override;
  void SetSkinParams() override;
  void acWndProc(forms::TMessage& Message) override;
};

// Whether a tree control paints its own background (then the tree handler leaves the erase to it). Unset: never.
struct TacTreeViewServices {
  std::function<bool(forms::TControl* Tree)> PaintsOwnBackground;
};
TacTreeViewServices& TreeViewServices();

}  // namespace skin
