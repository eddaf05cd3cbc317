#include "platform/forms/docking.h"

#include <algorithm>

namespace forms {

const TDockTreeClass kDockTreeClass{u"TDockTree", [](TWinControl* Site) -> TDockTree* { return new TDockTree(Site); }};
const TDockTreeClass kCaptionedDockTreeClass{
    u"TCaptionedDockTree", [](TWinControl* Site) -> TDockTree* { return new TCaptionedDockTree(Site); }};
TDockTreeClass DefaultDockTreeClass = kDockTreeClass;

void TDockTree::InsertControl(TControl* Control) {
  if (!Control || std::find(zones_.begin(), zones_.end(), Control) != zones_.end()) return;
  zones_.push_back(Control);
  ResetBounds();
}

void TDockTree::RemoveControl(TControl* Control) {
  std::erase(zones_, Control);
  if (!(site_->ComponentState() & rtl::csDestroying)) ResetBounds();
}

void TDockTree::ResetBounds() {
  std::vector<TControl*> shown;
  for (TControl* c : zones_)
    if (c->Visible() && c->Parent() == site_) shown.push_back(c);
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
