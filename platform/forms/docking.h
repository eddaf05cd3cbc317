#pragma once
// Docking, as much of it as the console's controls ask for: a windowed control that is a dock site takes controls
// docked into it (TControl::ManualDock), keeps them as its dock clients and, with UseDockManager, lets a dock tree
// lay them out side by side, each under a grabber strip across its top. The default dock tree class is a
// process-wide choice: the plain tree draws narrow grips, the captioned one taller bars that carry the client's
// caption.
#include <vector>

#include "platform/forms/controls.h"

namespace forms {

// What a control docking into a site brings along: CM_DOCKCLIENT carries it in WParam.
struct TDragDockObject {
  TControl* Control = nullptr;
  TRect DockRect{};  // where the control lands, in screen coordinates
};

// The default dock manager: its clients side by side across the site, each below a grabber GrabberSize high.
class TDockTree {
 public:
  explicit TDockTree(TWinControl* DockSite) : site_(DockSite) {}
  virtual ~TDockTree() = default;
  TWinControl* DockSite() const { return site_; }
  virtual int GrabberSize() const { return 12; }
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  // Places the visible clients anew in the site's client area.
  void ResetBounds();

 private:
  TWinControl* site_;
  std::vector<TControl*> zones_;  // in docking order
};

// The tree whose grabbers are captioned bars.
class TCaptionedDockTree : public TDockTree {
 public:
  using TDockTree::TDockTree;
  int GrabberSize() const override { return 23; }
};

// A dock tree class: its name and how it is made for a site.
struct TDockTreeClass {
  const char16_t* ClassName;
  TDockTree* (*Create)(TWinControl* DockSite);
};
extern const TDockTreeClass kDockTreeClass, kCaptionedDockTreeClass;
// The class dock sites make their dock manager of (kDockTreeClass until a program chooses another).
extern TDockTreeClass DefaultDockTreeClass;

}  // namespace forms
