#pragma once
// Hint templates: a PNG picture with a transparent shadow, cut into nine parts around the hint text, one picture
// per pointer corner, with a font and an alignment rule; the template stream ("AShh") the hint component reads and
// writes and the template files built on it; the default template made at start-up from the built-in picture.
// The hint component that draws the application's hints as 32-bit pictures on layered windows (from the skin's hint
// section or from a template), fades and slides them in and hides them, and its two hint window classes.
#include <cstdint>
#include <functional>
#include <span>

#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/forms/stdpaint.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "skin/paint/acPNG.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sConst.h"

namespace skin {

// The corner of the hint that points at the hinted spot (left-top: the hint lies below and right of the spot).
enum class TacMousePosition { mpLeftTop, mpLeftBottom, mpRightTop, mpRightBottom };
enum class TacBorderDrawMode : std::uint8_t { dmRepeat, dmStretch };
enum class TacHintAlign { haHorzCenter, haVertCenter };

class TacHintImage;
class TacHintTemplate;
class TacHintTemplates;
class TsAlphaHints;

// Four sizes in pixels. Reading through the properties gives 0 for a negative value; the stream keeps it raw.
class TacBordersSizes : public rtl::TPersistent {
 public:
  explicit TacBordersSizes(TacHintImage* Owner) : FOwner(Owner) {}

  // Index 0 Top, 1 Left, 2 Bottom, 3 Right.
  int GetByIndex(int Index) const;
  // Stores a changed value and tells the owning hint component.
  void SetInteger(int Index, int Value);
  void SetValues(int Left, int Top, int Right, int Bottom);
  int Top() const { return GetByIndex(0); }
  int Left() const { return GetByIndex(1); }
  int Bottom() const { return GetByIndex(2); }
  int Right() const { return GetByIndex(3); }
  void SetTop(int V) { SetInteger(0, V); }
  void SetLeft(int V) { SetInteger(1, V); }
  void SetBottom(int V) { SetInteger(2, V); }
  void SetRight(int V) { SetInteger(3, V); }

  // Top, Left, Right, Bottom as little-endian 32-bit values; loading does not notify. False when the stream ends.
  bool LoadFromStream(rtl::TStream* Stream);
  void SaveToStream(rtl::TStream* Stream) const;

  int FTop = 0, FLeft = 0, FRight = 0, FBottom = 0;
  TacHintImage* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

// Whether each side strip and the centre of the picture is tiled or stretched.
class TacBorderDrawModes : public rtl::TPersistent {
 public:
  explicit TacBorderDrawModes(TacHintImage* Owner) : FOwner(Owner) {}

  // Index 0 Top, 1 Left, 2 Bottom, 3 Right, 4 Center.
  TacBorderDrawMode GetByIndex(int Index) const;
  // Stores the value and tells the owning hint component, also when it did not change.
  void SetByIndex(int Index, TacBorderDrawMode Value);

  // Top, Left, Right, Bottom, Center, a byte each. False when the stream ends.
  bool LoadFromStream(rtl::TStream* Stream);
  void SaveToStream(rtl::TStream* Stream) const;

  TacBorderDrawMode FTop = TacBorderDrawMode::dmStretch, FLeft = TacBorderDrawMode::dmStretch,
                    FRight = TacBorderDrawMode::dmStretch, FCenter = TacBorderDrawMode::dmStretch,
                    FBottom = TacBorderDrawMode::dmStretch;
  TacHintImage* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

// One picture of a template with its nine-part division, content margins, shadow bands and placement offsets.
class TacHintImage : public rtl::TPersistent {
 public:
  explicit TacHintImage(TacHintTemplate* Owner);
  ~TacHintImage() override;

  int OffsetHorz() const { return FOffsetHorz; }
  void SetOffsetHorz(int Value);
  int OffsetVert() const { return FOffsetVert; }
  void SetOffsetVert(int Value);
  int ImageWidth() const { return FImage->Empty() ? 0 : FImage->Width(); }
  int ImageHeight() const { return FImage->Empty() ? 0 : FImage->Height(); }
  TPNGGraphic* Image() const { return FImage; }
  // Takes the picture, derives borders and margins from its size, then notifies.
  void SetImage(forms::TGraphic* Value);
  TacBordersSizes* BordersWidths() const { return FBordersWidths; }
  TacBordersSizes* ClientMargins() const { return FClientMargins; }
  TacBordersSizes* ShadowSizes() const { return FShadowSizes; }
  TacBorderDrawModes* BorderDrawModes() const { return FBorderDrawModes; }
  void SetBordersWidths(TacBordersSizes* Value) { FBordersWidths->Assign(Value); }
  void SetClientMargins(TacBordersSizes* Value) { FClientMargins->Assign(Value); }
  void SetShadowSizes(TacBordersSizes* Value) { FShadowSizes->Assign(Value); }
  void SetBorderDrawModes(TacBorderDrawModes* Value) { FBorderDrawModes->Assign(Value); }
  // The PNG file bytes of the picture when it came from PNG data; empty otherwise.
  rtl::TMemoryStream* ImageData() const { return FImageData; }

  // Borders and margins from the picture's size: left and right (w - 1) div 2, top and bottom (h - 1) div 2.
  void ImageChanged();
  // Decodes the picture from the PNG bytes when there are any, then notifies.
  void StreamChanged();

  // The "ImgData" property of a stored form: the PNG bytes, read without decoding them.
  void ReadImgData(rtl::TStream* Stream);
  void WriteImgData(rtl::TStream* Stream) const;

  // One image block of the template stream. Loading raises the picture reader's error for a picture that does
  // not decode; false when the block is cut short or its picture size is out of range.
  bool LoadFromStream(rtl::TStream* Stream);
  void SavetoStream(rtl::TStream* Stream);

  // Tells the owning hint component (image, template, collection, component) of a change.
  void Changed();

  int FOffsetHorz = 0, FOffsetVert = 0;
  TacBordersSizes* FShadowSizes;
  TacBordersSizes* FClientMargins;
  TacBordersSizes* FBordersWidths;
  TacBorderDrawModes* FBorderDrawModes;
  TacHintTemplate* FOwner;
  TPNGGraphic* FImage;
  rtl::TMemoryStream* FImageData;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

class TacHintTemplate : public rtl::TCollectionItem {
 public:
  // Collection nil: a template outside any hint component.
  explicit TacHintTemplate(rtl::TCollection* Collection);
  ~TacHintTemplate() override;

  // Index 0 the default (left-top) image, 1 left-bottom, 2 right-bottom, 3 right-top.
  TacHintImage* GetImage(int Index) const;
  void SetImage(int Index, TacHintImage* Value) { GetImage(Index)->Assign(Value); }
  TacHintImage* ImageDefault() const { return FImageDefault; }
  TacHintImage* Img_LeftBottom() const { return FImageLeftBottom; }
  TacHintImage* Img_RightBottom() const { return FImageRightBottom; }
  TacHintImage* Img_RightTop() const { return FImageRightTop; }
  forms::TFont* Font() const { return FFont; }
  void SetFont(forms::TFont* Value);
  TacHintAlign HintAlign() const { return FHintAlign; }
  void SetHintAlign(TacHintAlign Value) { FHintAlign = Value; }
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }

  // A template without a left-bottom picture draws every hint with its default image.
  bool SingleImageUsed() const;
  // The hint component of the collection, or nil.
  TsAlphaHints* Component() const;

  TacHintImage* FImageDefault;
  TacHintImage* FImageRightTop;
  TacHintImage* FImageLeftBottom;
  TacHintImage* FImageRightBottom;
  forms::TFont* FFont;
  String FName;
  TacHintAlign FHintAlign = TacHintAlign::haHorzCenter;
  TacHintTemplates* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

class TacHintTemplates : public rtl::TCollection {
 public:
  explicit TacHintTemplates(TsAlphaHints* Owner);
  TacHintTemplate* Items(int Index) const { return static_cast<TacHintTemplate*>(rtl::TCollection::Items(Index)); }
  TacHintTemplate* Add() { return static_cast<TacHintTemplate*>(rtl::TCollection::Add()); }

  TsAlphaHints* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

enum class TacHintState { hsNormal, hsInit };

// A hint with content given by code: a caption and an image side by side in a box of Width x Height.
struct TacShowHintData {
  int Width = 0, Height = 0;  // the content's size; 0: no explicit data
  TPoint Position{};          // screen point (used when Control is nil)
  String Caption;
  forms::TControl* Control = nullptr;
  TBitmap* Image = nullptr;  // not owned
  TacSide ImageAlignment = TacSide::asLeft;
};

using TacShowHintEvent =
    std::function<void(String& HintStr, bool& CanShow, forms::THintInfo& HintInfo, forms::TFrame*& Frame)>;
using TacMeasureEvent =
    std::function<void(const String& HintStr, const forms::THintInfo& HintInfo, int& NewWidth, int& NewHeight)>;
using TacPaintEvent = std::function<void(const String& HintStr, const forms::THintInfo& HintInfo, TRect ARect,
                                         TBitmap* ABmp, bool& DefaultDraw)>;

class TacCustomHintWindow;
class TsShowTimer;

// Replaces the application's hints with 32-bit pictures on layered windows: from the skin section (when told to
// use the skin) or from a hint template. Hints fade in; a hint that replaces a visible one slides from the old
// place to the new one while the two pictures cross-fade. The last active component loaded is the current one.
class TsAlphaHints : public rtl::TComponent {
 public:
  explicit TsAlphaHints(rtl::TComponent* AOwner);
  ~TsAlphaHints() override;
  void AfterConstruction() override;
  void Loaded() override;

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  bool AutoAlignment() const { return FAutoAlignment; }
  void SetAutoAlignment(bool Value);
  bool Animated() const { return FAnimated; }
  void SetAnimated(bool Value) { FAnimated = Value; }
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int Value) { FMaxWidth = Value; }
  TacHintTemplates* Templates() const { return FTemplates; }
  void SetTemplates(TacHintTemplates* Value) { FTemplates->Assign(Value); }
  const String& TemplateName() const { return FTemplateName; }
  // Selects the first template of that name (letter case ignored); none: the default template.
  void SetTemplateName(const String& Value);
  forms::TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(forms::TAlignment Value) { FTextAlignment = Value; }
  bool HTMLMode() const { return FHTMLMode; }
  void SetHTMLMode(bool Value) { FHTMLMode = Value; }
  int PauseHide() const { return FPauseHide; }
  void SetPauseHide(int Value);
  const String& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const String& Value) { FSkinSection = Value; }
  bool UseSkinData() const { return FUseSkinData; }
  void SetUseSkinData(bool Value) { FUseSkinData = Value; }
  TacMousePosition DefaultMousePos() const { return FDefaultMousePos; }
  void SetDefaultMousePos(TacMousePosition Value) { FDefaultMousePos = Value; }
  int TemplateIndex() const { return FTemplateIndex; }
  void SetTemplateIndex(int Value) { FTemplateIndex = Value; }
  // Calls OnChange unless the component is loading.
  void Changed();

  // The skin section is used: a current component told to use the skin, whose section the active skin has.
  bool Skinned();
  // The hint section's index (-1 in the template look); notes whether its outer effect is part of the picture.
  int GetSkinIndex();
  // Picks the current template and its picture for the preferred pointer corner.
  void InitTemplate();
  // With automatic alignment: the hint's spot against the hinted control.
  void CheckAutoHintPos();
  // Application.OnShowHint while this component is installed.
  void OnShowHintApp(String& HintStr, bool& CanShow, forms::THintInfo& HintInfo);

  // HideTime in ms; 0 keeps the hint while the mouse stays on the control.
  void ShowHint(forms::TControl* TheControl, const String& HintText, int HideTime);
  void ShowHint(const TPoint& Position, const String& HintText, int HideTime);
  void ShowHint(const TacShowHintData& ShowHintData, int HideTime);
  void HideHint();
  void HideAll();
  void KillTimer();
  void RepaintHint();
  void StartHideTimer(int HideTime);
  void StartCheckTimer();
  void FreeHintFrame();
  // Asks OnShowHint (which is set) about a hint, the frame of the previous ask freed first; keeps the frame it
  // gives, scaled to the skin.
  void AskShowHint(String& Text, bool& CanShow, forms::THintInfo& Info);
  TacCustomHintWindow* CreateHintWindow();

  // Reads one template stream from the start of AStream and appends the template; nil (with the message
  // "Unknown file format") for a stream that is not a whole template, and nothing is added then.
  TacHintTemplate* LoadFromStream(rtl::TMemoryStream* AStream);
  // Writes the current template (Templates[TemplateIndex], else the default template) into the emptied stream.
  void SaveToStream(rtl::TMemoryStream* AStream);
  // The template is named after the file, without its folder and without everything from its first '.'.
  TacHintTemplate* LoadFromFile(const String& FileName);
  // The old file is replaced only once the new one is written whole.
  void SaveToFile(const String& FileName);

  rtl::TNotifyEvent OnChange;
  rtl::TNotifyEvent OnHideHint;
  TacShowHintEvent OnShowHint;
  TacMeasureEvent OnMeasure;
  TacPaintEvent OnPaint;

  // State of the hint being shown, read by the hint windows.
  int FMaxWidth = 120;
  int FPauseHide = 5000;
  int FOldHintPause = 0;  // Application.HintPause saved by the first show animation; 0: none saved
  bool FAnimated = true;
  bool FHTMLMode = false;
  bool FAutoAlignment = false;
  TPoint FHintPos{-1, -1};
  forms::TAlignment FTextAlignment = forms::TAlignment::taCenter;
  TacShowHintData TmpShowData;
  TacMousePosition FDefaultMousePos = TacMousePosition::mpLeftTop;
  bool FActive = true;
  bool FUseSkinData = false;
  forms::TControl* HintTimeCtrl = nullptr;
  int FTemplateIndex = -1;
  String FTemplateName;
  String FSkinSection;
  TacHintTemplates* FTemplates;
  TacThreadedTimer* HideTimer = nullptr;
  TacThreadedTimer* CheckTimer = nullptr;
  TBitmap* FCacheBmp = nullptr;
  TBitmap* OldAlphaBmp = nullptr;
  double Blend = 0;
  TacHintState State = TacHintState::hsNormal;
  TsShowTimer* ShowTimer = nullptr;
  bool ShadowCalculated = false;
  TacGlowForm* NewWindow = nullptr;
  TacGlowForm* AnimWindow = nullptr;
  TPoint FHintLocation{};
  TRect NewBounds{};
  forms::TFrame* HintFrame = nullptr;
  win::HWND HintWindowHandle = nullptr;
  bool HintCreating = false;
  bool HintShowing = false;
  forms::THintInfo CurrentHintInfo;
  TacCustomHintWindow* HintWindow = nullptr;

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  void AssignTo(rtl::TPersistent* Dest) override;

 private:
  void UpdateHintWindowClass();
  bool Designing() const;
  bool Skipped() const;
  int TextWidthLimit();
  void EndShowAnimation();
  void HideTimerExpired();
  void WatchHintControl();
  void CheckTimerTick();
  void SwapHintControl(forms::TControl* Control);
};

// The fade-in and slide of a hint: 20 steps of 12 ms.
class TsShowTimer : public TacThreadedTimer {
 public:
  TsShowTimer();
  void Init(TacCustomHintWindow* HintForm, int w, int h);
  void IntOnTimer();

  double x = 0, y = 0, dx = 0, dy = 0, StepB = 0;
  int HintWidth = 0, HintHeight = 0, Step = 0, StepCount = 20, Transparency = 0;
  TRect SrcRect{};
  forms::TSize FBmpSize{};
  TPoint FBmpTopLeft{};
  TacCustomHintWindow* CurrentHintForm = nullptr;
};

// The hint window of the skinned look: measures the hint and builds its picture from the hint section. The window
// itself is layered and shows nothing; the picture goes to the component's animation window.
class TacCustomHintWindow : public forms::THintWindow {
 public:
  explicit TacCustomHintWindow(rtl::TComponent* AOwner);
  ~TacCustomHintWindow() override;
  void WndProc(forms::TMessage& Message) override;
  void ActivateHint(TRect Rect, const String& AHint) override;
  TRect CalcHintRect(int MaxWidth, const String& AHint, void* AData) override;
  virtual void CreateAlphaBmp(int Width, int Height);
  virtual void DoDestroy();

  // Rebuilds and shows the picture of a shown hint (0: the current size).
  void RefreshAlphaImage(int Width, int Height);
  void PaintContent(TBitmap* Bitmap);
  TBitmap* PaintBody();
  TBitmap* MakeRegionMask();
  void UpdateRegion();
  TPoint GetHintPos();
  void HintHidden();
  int ScaledHintMargin();
  void ScaleHintFont(forms::TFont* Font, bool TemplateLook);
  // Places R (with its shadow margins) against P on the nearest monitor and answers the pointer corner it takes.
  TacMousePosition AdjustToMonitor(TRect& R, const TPoint& P);
  TRect GetShadowMargins();
  bool HasOwnShadow();
  // Side 0 left, 1 top, 2 right, 3 bottom.
  int GetBorderSize(int Side);
  TacGlowForm* CreateAnimWindow(const TRect& R);

  String Text;
  TBitmap* BodyBmp = nullptr;
  TBitmap* MaskBmp = nullptr;
  TBitmap* AlphaBmp = nullptr;
  win::HRGN rgn = nullptr;
  int SkinIndex = -1;
  bool AlphaUsed = false;
  forms::TWndMethod OldSDProc;
  forms::TWndMethod OldFrameProc;
  TacMousePosition FMousePos = TacMousePosition::mpLeftTop;

 protected:
  void CreateParams(forms::TCreateParams& Params) override;
  void Paint() override {}
  void FrameWndProc(forms::TMessage& Message);
  // The hint section's data of the active skin, nil without one.
  // (DoDestroy runs once per window handle: on WM_DESTROY, or from the destructor.)
  TsGeneralData* Section();
  TsMaskData* BorderImage();

 private:
  bool destroyed_ = false;
};

// The class installed as the application's hint window: adds the template look.
class TacPngHintWindow : public TacCustomHintWindow {
 public:
  explicit TacPngHintWindow(rtl::TComponent* AOwner);
  ~TacPngHintWindow() override;
  TRect CalcHintRect(int MaxWidth, const String& AHint, void* AData) override;
  void CreateAlphaBmp(int Width, int Height) override;
  void DoDestroy() override;
};

// The default template (outside any collection) made at start-up, and the template and picture of the hint
// being drawn.
extern TacHintTemplate* acDefaultHintTemplate;
extern TacHintTemplate* acCurrentHintTemplate;
extern TacHintImage* acCurrentHintImage;
// The hint component in charge and the hint window shown last.
extern TsAlphaHints* acCurrentHints;
extern TacCustomHintWindow* acCurrentHintWindow;

// The built-in picture of the default template (a 27 x 27 PNG with alpha).
std::span<const std::uint8_t> DefaultHintPicture();
void StartHintTemplates();
void StopHintTemplates();

}  // namespace skin
