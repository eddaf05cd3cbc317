#pragma once
// Docking of the class library: a windowed control that is a dock site takes controls docked into it
// (TControl::ManualDock), keeps them as its dock clients and, with UseDockManager, lets a dock tree lay them out side
// by side, each under a grabber strip across its top. No control of the console docks or is made a dock site: docking
// is here because any windowed control of the class library can be made one (DockSite), the page control then gives
// each docked control a page of its own, and the skinned panel paints the grabbers its dock tree lays out. The
// default dock tree class is a process-wide choice: the plain tree draws narrow grips, the captioned one taller bars
// that carry the client's caption; a site keeps the tree it was given when its dock manager was made.
//
// Floating (CM_FLOAT: a client dragged off its site into a window of its own) is not modelled: a client leaves a
// site only by docking into another one or by going away.
#include "platform/forms/controls.h"

namespace forms {

// What a control docking into a site brings along: CM_DOCKCLIENT carries it in WParam.
struct TDragDockObject {
  TControl* Control = nullptr;
  TRect DockRect{};  // where the control lands, in screen coordinates
};

// The default dock manager: the site's visible dock clients side by side across it, each below a grabber
// GrabberSize high. The clients are the site's own list (TWinControl::DockClients); the tree keeps none of its own.
class TDockTree {
 public:
  explicit TDockTree(TWinControl* DockSite) : site_(DockSite) {}
  virtual ~TDockTree() = default;
  TWinControl* DockSite() const { return site_; }
  virtual int GrabberSize() const { return 12; }
  // Whether the grabbers are bars that carry their client's caption rather than plain grips.
  virtual bool CaptionedGrabbers() const { return false; }
  // The grabber of Control: the strip GrabberSize high just above it, as wide as it, in the site's coordinates.
  TRect GrabberRect(const TControl* Control) const;
  // Places the visible clients anew in the site's client area.
  void ResetBounds();

 private:
  TWinControl* site_;
};

// The tree whose grabbers are captioned bars.
class TCaptionedDockTree : public TDockTree {
 public:
  using TDockTree::TDockTree;
  int GrabberSize() const override { return 23; }
  bool CaptionedGrabbers() const override { return true; }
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
