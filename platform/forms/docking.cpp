#include "platform/forms/docking.h"

#include <algorithm>
#include <vector>

namespace forms {

const TDockTreeClass kDockTreeClass{u"TDockTree", [](TWinControl* Site) -> TDockTree* { return new TDockTree(Site); }};
const TDockTreeClass kCaptionedDockTreeClass{
    u"TCaptionedDockTree", [](TWinControl* Site) -> TDockTree* { return new TCaptionedDockTree(Site); }};
TDockTreeClass DefaultDockTreeClass = kDockTreeClass;

TRect TDockTree::GrabberRect(const TControl* Control) const {
  const TRect b = Control->BoundsRect();
  return {b.left, b.top - GrabberSize(), b.right, b.top};
}

void TDockTree::ResetBounds() {
  std::vector<TControl*> shown;
  for (int i = 0; i < site_->DockClientCount(); ++i)
    if (TControl* c = site_->DockClients(i); c->Visible() && c->Parent() == site_) shown.push_back(c);
  if (shown.empty()) return;
  const TRect r = site_->ClientRect();
  const int n = static_cast<int>(shown.size()), width = (r.right - r.left) / n, grabber = GrabberSize();
  for (int i = 0; i < n; ++i) {
    // The last one takes what the division leaves over.
    const int left = r.left + i * width, right = i == n - 1 ? r.right : left + width;
    shown[static_cast<size_t>(i)]->SetBounds(left, r.top + grabber, right - left,
                                             std::max(0, r.bottom - r.top - grabber));
  }
}

}  // namespace forms
