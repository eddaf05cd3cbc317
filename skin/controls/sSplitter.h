#pragma once
// The splitter painted from the skin, extended into a collapsible splitter: with SizingByClick a click on its grip
// collapses the neighbouring control to nothing or gives it back its former size, with an arrow pointing the way
// the click will move the splitter; a glyph may stand in for the grip. Without an active skin it paints as the class
// library's splitter with the same grip, arrow and glyph drawn in system colours.
#include <cstdint>

#include "platform/forms/containers.h"
#include "platform/forms/graphics.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/BackgroundMemo.h"

namespace skin {

enum class TacSplitterState { ssOpened, ssClosed };

class TsSplitter : public forms::TSplitter {
 public:
  explicit TsSplitter(rtl::TComponent* AOwner);
  ~TsSplitter() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;

  bool SizingByClick() const { return FSizingByClick; }
  void SetSizingByClick(bool Value) { SetBoolean(0, Value); }
  bool ShowGrip() const { return FShowGrip; }
  void SetShowGrip(bool Value) { SetBoolean(1, Value); }
  forms::TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(forms::TBitmap* Value);
  TacSplitterState State() const { return FSplitterState; }
  void SetState(TacSplitterState Value);
  // The grip's look: 0 normal, 1 under the mouse, 2 pressed.
  int GripState() const { return FGripState; }
  // The size the collapsed neighbour gets back when opened; 0 while open.
  int PrevSize() const { return FPrevSize; }
  TsCommonData* SkinData() const { return FCommonData; }
  // The grip's rectangle: the middle third along the splitter, across it whole (Full) or 4 pixels.
  forms::TRect GetGripRect(bool Full) const;
  // Paints the face into the skin data's cache.
  void PrepareCache();

 protected:
  void Paint() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  void MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;
  void MouseMove(forms::TShiftState Shift, int X, int Y) override;
  void MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;

 private:
  void SetBoolean(int Index, bool Value);
  void SetGripState(int S);
  forms::TControl* FindSizedControl();
  // Light and dark dots over R, two pixels apart.
  void PaintDottedGrip(forms::TCanvas* Canvas, const forms::TRect& R);
  // 0 left, 1 up, 2 right, 3 down: toward the collapse while open, away from it while closed.
  int ArrowDirection() const;
  bool Vertical() const;  // aligned left or right
  int SizeOf(forms::TControl* Control) const;
  // A glyph centred over the bitmap's area R (32-bit glyphs by their alpha over the pixels there).
  void DrawGlyph(forms::TBitmap* Dst, win::HDC DC, const forms::TRect& R);
  TCacheInfo BackgroundUnder();
  int FaceState() const;
  void PaintCache(const TCacheInfo& Background);
  // The splitter paints with its parent, which asks it for a new face each time; the face depends on the
  // background under it and on these, besides what sets BGChanged. A glyph is drawn again every time, as its
  // pixels may change in place.
  struct Face {
    int width = -1, height = -1, state = -1, grip = -1, prevSize = -1, skinIndex = -1;
    bool showGrip = false, byClick = false;
    forms::TAlign align = forms::TAlign::alNone;
    TColor parentFont = 0, global = 0;
    const void* skin = nullptr;
    bool operator==(const Face&) const = default;
  };
  Face CurrentFace() const;

  bool FSizing = false;
  bool Pressed = false;
  bool FDragStarted = false;  // the class library's splitter was told of the press
  bool FShowGrip = false;
  bool FSizingByClick = false;
  std::int16_t FPrevSize = 0;
  std::int16_t FGripState = 0;
  forms::TCursor FOldCursor = 0;
  forms::TBitmap* FGlyph;
  forms::TControl* SavedControl = nullptr;
  forms::TControl* FControl = nullptr;
  TsCommonData* FCommonData;
  Face FBuiltFace;
  TacBackgroundMemo FBuiltOver;
  TacSplitterState FSplitterState = TacSplitterState::ssOpened;
};

}  // namespace skin
