#pragma once
// Actions: a command's caption, enabled state, hint, visibility and handler kept in one component and shown by every
// control linked to it (TControl::SetAction). A change of the action reaches each linked control's ActionChange; a
// click on a linked control without its own OnClick executes the action. An action list gives its actions the
// image list their image indexes point into.
#include <vector>

#include "platform/forms/controls.h"

namespace forms {

class TBasicAction : public TComponent {
 public:
  using TComponent::TComponent;
  ~TBasicAction() override;
  // Runs OnExecute; false when there is none.
  virtual bool Execute();
  TNotifyEvent OnExecute;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Tells every linked control that the action changed.
  void Change();

 private:
  friend class TControl;
  std::vector<TControl*> clients_;
};

class TCustomImageList;
class TCustomActionList;

class TCustomAction : public TBasicAction {
 public:
  using TBasicAction::TBasicAction;
  TCustomActionList* ActionList() const { return action_list_; }
  void SetActionList(TCustomActionList* Value);
  const String& Caption() const { return caption_; }
  void SetCaption(const String& Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  const String& Hint() const { return hint_; }
  void SetHint(const String& Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  String caption_, hint_;
  bool enabled_ = true, visible_ = true;
  int image_index_ = -1;
  TCustomActionList* action_list_ = nullptr;
  friend class TCustomActionList;
};

class TCustomActionList : public TComponent {
 public:
  using TComponent::TComponent;
  TCustomImageList* Images() const { return images_; }
  // Its actions' linked controls hear of the change.
  void SetImages(TCustomImageList* Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TCustomAction;
  TCustomImageList* images_ = nullptr;
  std::vector<TCustomAction*> actions_;
};

class TActionList : public TCustomActionList {
 public:
  using TCustomActionList::TCustomActionList;
};

class TAction : public TCustomAction {
 public:
  using TCustomAction::TCustomAction;
};

}  // namespace forms
