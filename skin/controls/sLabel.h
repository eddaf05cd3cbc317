#pragma once
// Labels that take their text colour from the skin: TsCustomLabel from the skin palette (and it can paint a skin
// section behind itself), TsLabel from the section its parent paints under it. Labels own no skin data: they
// keep a link to a skin manager (their own or the default one) and follow the skin commands sent to their
// parent's controls. Without an active skin they paint as the class library's label. TsHTMLLabel draws its caption
// as a small HTML subset with links that light up under the mouse and open with the desktop's opener when clicked;
// TsEditLabel is the HTML label a bound label places beside an edit-type control.
#include <functional>

#include "platform/forms/containers.h"
#include "skin/controls/sHtmlParse.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"

namespace skin {

// Where a caption that does not fit is shortened with "...".
enum class TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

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
  // Applies only while AutoSize is off.
  TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
  void SetEllipsisPosition(TEllipsisPosition Value);

  rtl::TNotifyEvent OnMouseEnter, OnMouseLeave;

 protected:
  void Paint() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  void DoDrawText(TRect& Rect, win::UINT Flags) override;
  bool ManagerActive() const;
  // Whether a disabled caption is etched as the class library etches it rather than drawn in CurrentFontColor.
  // Deliberate: without a skin the manager has no palette to mix a disabled colour with (zeros, or the colours of a
  // skin no longer shown), so the caption is etched instead.
  virtual bool EtchesDisabledText() const { return !ManagerActive(); }

 private:
  String FSkinSection;
  int FSkinIndex = -1;
  TsSkinManager* FSkinManager = nullptr;
  bool FSavedParentFont = false;
  bool FTransparentForMouse = false;
  bool LabelAutoSizing = false;
  TEllipsisPosition FEllipsisPosition = TEllipsisPosition::epNone;
};

class TsLabel : public TsCustomLabel {
 public:
  explicit TsLabel(rtl::TComponent* AOwner);
  bool UseSkinColor() const { return FUseSkinColor; }
  void SetUseSkinColor(bool Value);
  // Disabled, with or without a skin: the colour mixed with the parent's background.
  TColor CurrentFontColor() override;

 protected:
  bool EtchesDisabledText() const override { return false; }

 private:
  bool FUseSkinColor = true;
};

// Sender, the link's address (which the handler may change) and whether the link is then opened.
using TLinkClickEvent = std::function<void(const rtl::TObject* Sender, String& ALink, bool& DefaultAction)>;

class TsHTMLLabel : public TsLabel {
 public:
  explicit TsHTMLLabel(rtl::TComponent* AOwner);
  void WndProc(forms::TMessage& Message) override;

  // The caption without its tags: every run from a '<' to the next '>' is taken out.
  String PlainCaption();
  // An auto-sized label wraps its caption at its width instead of growing to one line.
  bool FitToWidth() const { return FFitToWidth; }
  void SetFitToWidth(bool Value);
  bool UseHTML() const { return FUseHTML; }
  void SetUseHTML(bool Value);
  TsWindowShowMode ShowMode() const { return FShowMode; }
  void SetShowMode(TsWindowShowMode Value) { FShowMode = Value; }
  TLinkClickEvent OnLinkClick;

  // Opens link LinkIndex (of the last painted layout): OnLinkClick first, then the desktop's opener unless the
  // handler declined or emptied the address.
  void DoClick(int LinkIndex);
  // The links of the last painted layout, in label coordinates; the hot and pressed one (-1: none).
  const TacLinks& LinkList() const { return Links; }
  int HotLinkIndex() const { return HotLink; }
  int PressedLinkIndex() const { return PressedLink; }

 protected:
  void DoDrawText(TRect& Rect, win::UINT Flags) override;
  // Fitted to its width, the caption wraps within it and the label then narrows to its widest line.
  bool KeepsWidth() const override { return WordWrap() && !FFitToWidth; }

 private:
  int LinkAtCursor(int X, int Y) const;
  void SetHotLink(int Index);

  int HotLink = -1, PressedLink = -1;
  bool FUseHTML = true, LinkClicking = false, FFitToWidth = false;
  TacLinks Links;
  TsWindowShowMode FShowMode = TsWindowShowMode::soDefault;
};

// The label a bound label makes for its edit-type control; it tells the bound label when it goes away.
class TsEditLabel : public TsHTMLLabel, public TacBoundLabelOptions {
 public:
  explicit TsEditLabel(TsBoundLabel* BoundStruct);
  ~TsEditLabel() override;

  void SetUseHTML(bool Value) override { TsHTMLLabel::SetUseHTML(Value); }
  void SetFitToWidth(bool Value) override { TsHTMLLabel::SetFitToWidth(Value); }
  bool UseSkinColor() const override { return TsHTMLLabel::UseSkinColor(); }
  void SetUseSkinColor(bool Value) override { TsHTMLLabel::SetUseSkinColor(Value); }

  TsBoundLabel* BoundLabel = nullptr;
};

}  // namespace skin
