#include "platform/forms/actions.h"

#include <algorithm>

#include "platform/forms/imglist.h"

namespace forms {

TBasicAction::~TBasicAction() {
  for (TControl* c : std::exchange(clients_, {})) c->action_ = nullptr;
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove) std::erase(clients_, AComponent);
}

void TBasicAction::Change() {
  // A client may drop its link while it is told.
  for (TControl* c : std::vector<TControl*>(clients_))
    if (std::find(clients_.begin(), clients_.end(), c) != clients_.end()) c->ActionChange(this, false);
}

void TCustomAction::SetCaption(const String& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Change();
}
void TCustomAction::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  Change();
}
void TCustomAction::SetHint(const String& Value) {
  if (hint_ == Value) return;
  hint_ = Value;
  Change();
}
void TCustomAction::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Change();
}
void TCustomAction::SetImageIndex(int Value) {
  if (image_index_ == Value) return;
  image_index_ = Value;
  Change();
}

void TCustomAction::SetActionList(TCustomActionList* Value) {
  if (action_list_ == Value) return;
  if (action_list_) std::erase(action_list_->actions_, this);
  SetLinked<TCustomActionList>(this, action_list_, Value);
  if (action_list_) action_list_->actions_.push_back(this);
  Change();
}

void TCustomAction::Notification(TComponent* AComponent, TOperation Operation) {
  TBasicAction::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == action_list_) action_list_ = nullptr;
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
  if (!SetLinked<TCustomImageList>(this, images_, Value)) return;
  for (TCustomAction* a : std::vector<TCustomAction*>(actions_)) a->Change();
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  if (AComponent == images_) images_ = nullptr;
  std::erase(actions_, AComponent);
}

}  // namespace forms
