#pragma once
// Handlers of grid-like controls the skin library does not make itself: grids (the class library's grids and
// grids of other component libraries), a second grid family with richer colour settings, and a virtual tree of
// another component library. Besides frame and bars they carry the skin's colours into the control's own colour
// properties, reached by published name since those classes lie outside the library: a property the control
// does not publish is skipped. The control's values are kept before skinning and given back when the skin goes.
#include <any>
#include <functional>

#include "skin/handlers/acEditWnd.h"

namespace skin {

class TacGridWnd : public TacEditWnd {
 public:
  void SaveStdParams() override;
  void RestoreStdParams() override;
  void acWndProc(forms::TMessage& Message) override;
  void SetSkinParams() override;
  bool IsGridHandler() const override { return true; }

  // The owner's values before skinning.
  TColor IndColor = forms::clNone, FixedColor = forms::clNone, TitleColor = forms::clNone, EvenRowColor = forms::clNone,
         OddRowColor = forms::clNone, FooterColor = forms::clNone, GridLineColor = forms::clNone,
         TitleFontColor = forms::clNone, SelectionColor = forms::clNone, FooterCellColor = forms::clNone,
         SelectionTextColor = forms::clNone, GridFixedLineColor = forms::clNone, FixedGradientMirrorTo = forms::clNone,
         FixedGradientMirrorFrom = forms::clNone, ShadowColor = forms::clNone;

 protected:
  void PrintGrid(forms::TMessage& Message);
};

class TacGridEhWnd : public TacGridWnd {
 public:
  void SaveStdParams() override;
  void RestoreStdParams() override;
  void acWndProc(forms::TMessage& Message) override;
  void SetSkinParams() override;

  bool Fixed3D = false;
  TColor DarkColor = forms::clNone, BrightColor = forms::clNone, DataHorzColor = forms::clNone,
         DataVertColor = forms::clNone, DataGroupColor = forms::clNone, CategoriesColor = forms::clNone,
         CategoriesFontColor = forms::clNone, RowDetailColor = forms::clNone;
  int IndHorzLines = 0, IndVertLines = 0, InfFillStyle = 0, TitleFillStyle = 0;
};

// The header paint-info record of the virtual tree's advanced header-draw event, as the handler reads it.
struct TacVTHeaderPaintInfo {
  forms::TCanvas* TargetCanvas = nullptr;
  rtl::TObject* Column = nullptr;  // nil for the area right of the last column
  TRect PaintRectangle{};
  TRect TextRectangle{};
  bool IsHoverIndex = false;
  bool IsDownIndex = false;
  bool ShowSortGlyph = false;
  TPoint SortGlyphPos{};
};
// Elements of the header paint (bits of the element set): background, drop mark, sort glyph, text.
constexpr int hpeBackground = 0x1, hpeDropMark = 0x2, hpeSortGlyph = 0x8, hpeText = 0x10;
using TVTAdvancedHeaderPaintEvent =
    std::function<void(rtl::TObject* Sender, TacVTHeaderPaintInfo& PaintInfo, int Elements)>;
using TVTHeaderPaintQueryElementsEvent =
    std::function<void(rtl::TObject* Sender, TacVTHeaderPaintInfo& PaintInfo, int& Elements)>;

class TacVirtualTreeViewWnd : public TacEditWnd {
 public:
  void SaveStdParams() override;
  void RestoreStdParams() override;
  void acWndProc(forms::TMessage& Message) override;
  void SetSkinParams() override;
  void CreateSkinData() override;
  bool IsVirtualTreeHandler() const override { return true; }

  void HeaderDraw(rtl::TObject* Sender, TacVTHeaderPaintInfo& PaintInfo, int Elements);
  void HeaderQueryElements(rtl::TObject* Sender, TacVTHeaderPaintInfo& PaintInfo, int& Elements);

  TColor HotColor = forms::clNone, FileTextColor = forms::clNone, FolderTextColor = forms::clNone,
         SelectionTextColor = forms::clNone, CompressedTextColor = forms::clNone, FocusedSelectionColor = forms::clNone,
         UnfocusedSelectionColor = forms::clNone, FocusedSelectionBorderColor = forms::clNone,
         UnfocusedSelectionBorderColor = forms::clNone;
  bool OwnerDraw = false;

 private:
  void PrintTree(forms::TMessage& Message);
  void NCPaintTree(forms::TMessage& Message);
  // The events this handler set on the tree (so that only those are cleared again).
  bool FHeaderDrawSet = false, FQueryElementsSet = false;
};

}  // namespace skin
