#pragma once
// Labels that take their text colour from the skin: TsCustomLabel from the skin palette (and it can paint a skin
// section behind itself), TsLabel from the section its parent paints under it. Labels own no skin data: they
// keep a link to a skin manager (their own or the default one) and follow the skin commands sent to their
// parent's controls. Without an active skin they paint as the class library's label.
#include "platform/forms/containers.h"
#include "skin/engine/sSkinManager.h"

namespace skin {

class TsCustomLabel : public forms::TLabel {
 public:
  explicit TsCustomLabel(rtl::TComponent* AOwner);
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;

  // The label's own manager, else the default one.
  TsSkinManager* SkinManager() const;
  void SetSkinManager(TsSkinManager* Value);
  const String& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const String& Value);
  bool TransparentForMouse() const { return FTransparentForMouse; }
  void SetTransparentForMouse(bool Value) { FTransparentForMouse = Value; }
  // The index of SkinSection in the active skin; -1 without one.
  int CurrentSkinIndex();
  virtual forms::TFont* CurrentFont() { return Font(); }
  virtual TColor CurrentFontColor();

  rtl::TNotifyEvent OnMouseEnter, OnMouseLeave;

 protected:
  void Paint() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  bool ManagerActive() const;
  // The caption in CurrentFontColor (only while a skin is active).
  void DrawSkinnedText();

 private:
  String FSkinSection;
  int FSkinIndex = -1;
  TsSkinManager* FSkinManager = nullptr;
  bool FSavedParentFont = false;
  bool FTransparentForMouse = false;
  bool LabelAutoSizing = false;
};

class TsLabel : public TsCustomLabel {
 public:
  explicit TsLabel(rtl::TComponent* AOwner);
  bool UseSkinColor() const { return FUseSkinColor; }
  void SetUseSkinColor(bool Value);
  TColor CurrentFontColor() override;

 private:
  bool FUseSkinColor = true;
};

}  // namespace skin
