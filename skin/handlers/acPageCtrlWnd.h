#pragma once
// The page-control handler: a tab control whose pages are child windows. Besides the tab-control painting it
// gives every page window a page handler that paints the page with the page control's skin background, so that
// the page blends into the skinned page frame; pages created later are found on the next frame paint, child
// notification, page switch or tab change.
#include "platform/forms/comctrls.h"
#include "skin/handlers/acTabWnd.h"

namespace skin {

class TacPageControlWnd : public TacTabControlWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  TRect DisplayRect() override { return TacTabControlWnd::DisplayRect(); }
  TRect PageRect() override { return TacTabControlWnd::PageRect(); }

  void AttachPages();
};

class TacPageWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  // The tab side of the page control: 0 top, 1 bottom, 2 left, 3 right.
  int PageSide();
  void PaintPage(forms::TMessage& Message);

  forms::TTabSheet* Page = nullptr;
};

// The page handlers made so far (they live until the library shuts down).
const std::vector<TacPageWnd*>& PageHandlers();

}  // namespace skin
