#pragma once
// Where a window puts its texts: the label of a caption among a parent's controls, and whether a label heads a
// column of controls.
#include <gtest/gtest.h>

#include <string>

#include "platform/forms/controls.h"
#include "platform/rtl/strings.h"

namespace console::test {

// The first control with this caption among the parent's own controls; nullptr when there is none.
inline forms::TControl* ChildWithCaption(forms::TWinControl* parent, const std::string& caption) {
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (rtl::StringToUtf8(parent->Controls(i)->Caption()) == caption) return parent->Controls(i);
  return nullptr;
}

// The header stands above the control, on the same parent, over its column (their horizontal extents overlap).
inline ::testing::AssertionResult HeadsColumn(forms::TControl* header, forms::TControl* c) {
  if (!header) return ::testing::AssertionFailure() << "no header";
  if (header->Parent() != c->Parent()) return ::testing::AssertionFailure() << "header on another parent";
  if (header->Top() + header->Height() > c->Top()) return ::testing::AssertionFailure() << "header not above";
  if (header->Left() >= c->Left() + c->Width() || c->Left() >= header->Left() + header->Width())
    return ::testing::AssertionFailure() << "header at " << header->Left() << ".." << header->Left() + header->Width()
                                         << ", column at " << c->Left() << ".." << c->Left() + c->Width();
  return ::testing::AssertionSuccess();
}

}  // namespace console::test
