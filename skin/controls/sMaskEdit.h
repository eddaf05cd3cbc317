#pragma once
// The skinned masked edit: the twin of the skinned edit over the masked edit. Its frame is one pixel wider than the
// platform's and its glyph area counts as client area. Without a skin the platform paints it.
#include <functional>

#include "platform/forms/edits.h"
#include "skin/controls/sEdit.h"

namespace skin {

class TsMaskEdit : public forms::TMaskEdit {
 public:
  explicit TsMaskEdit(TComponent* AOwner);
  ~TsMaskEdit() override;
  void AfterConstruction() override;
  void Loaded() override;

  TsCtrlSkinData* SkinData() const { return FCommonData; }
  TacAddedGlyph* AddedGlyph() const { return FAddedGlyph; }
  TacPadding* Padding() const { return FPadding; }
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  forms::TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(forms::TVerticalAlignment Value);
  // False: leaving the edit accepts an incomplete mask.
  bool CheckOnExit() const { return FCheckOnExit; }
  void SetCheckOnExit(bool Value) { FCheckOnExit = Value; }

  int BorderWidth() const;
  bool GlyphVisible() const;
  int GlyphSpace() const;
  TRect GlyphRect();
  TRect EditRect();
  const TRect& AddedPadding() const { return FAddedPadding; }

  // Validates the mask when CheckOnExit is set; a mask error is reported to OnValidateError before it is raised.
  void ValidateEdit() override;
  virtual bool PrepareCache();
  virtual void PaintText();

  std::function<void(rtl::TObject* Sender, const String& Text)> OnValidateError;

 protected:
  void WndProc(forms::TMessage& Message) override;
  void Dispatch(forms::TMessage& Message) override;
  void Change() override;

 private:
  void PaddingChanged();
  void FrameChanged();
  void PaintHandler(win::HDC DC);
  void PaintBorder(win::HDC DC);

  bool FCheckOnExit = true;
  TacAddedGlyph* FAddedGlyph = nullptr;
  TsCtrlSkinData* FCommonData = nullptr;
  TsDisabledKind FDisabledKind;
  forms::TVerticalAlignment FVerticalAlignment = forms::TVerticalAlignment::taAlignTop;
  TacPadding* FPadding = nullptr;
  TRect FAddedPadding{};
  TRect FAddedGlyphRect{-1, 0, 0, 0};
};

}  // namespace skin
