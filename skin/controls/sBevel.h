#pragma once
// The bevel painted from the skin: its area is painted with a section chosen by Shape and Style and only the part
// the shape needs (a 3-pixel frame or line) is copied to the screen, so the rest stays see-through. Without an
// active skin it paints as the class library's bevel.
#include "platform/forms/containers.h"
#include "skin/engine/sCommonData.h"

namespace skin {

constexpr int COC_TsBevel = 92;

class TsBevel : public forms::TBevel {
 public:
  explicit TsBevel(rtl::TComponent* AOwner);
  ~TsBevel() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;
  void Invalidate() override;
  // The section by shape and style: "GROUPBOX" for a frame, else "PANEL_LOW" lowered and "PANEL" raised.
  void CheckSkinSection();
  TsCommonData* SkinData() const { return FCommonData; }

 protected:
  void Paint() override;

 private:
  TsCommonData* FCommonData;
  forms::TBevelStyle StoredBevel;
  forms::TBevelShape StoredShape;
};

}  // namespace skin
