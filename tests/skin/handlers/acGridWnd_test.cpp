// The grid and virtual-tree handlers carry the skin's colours into the control's colour properties by published
// name and give the control's own values back when they let go. Grids and trees of other component libraries do
// not exist here: the test controls below publish the properties those handlers look for, and nothing more.
#include <gtest/gtest.h>

#include <map>

#include "platform/display/headless/headless.h"
#include "platform/forms/grids.h"
#include "platform/forms/typinfo.h"
#include "platform/win/scrollbar.h"
#include "skin/handlers/acGridWnd.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;
using forms::TColor;

namespace {

// ---- Test controls publishing foreign-library properties ----------------------------------------------------------
// A published object holding ordinal properties and sub-objects by name.
class Bag : public rtl::TPersistent {
 public:
  std::map<String, std::int64_t> ord;
  std::map<String, rtl::TObject*> obj;
};
class LookBag : public Bag {};    // "ControlLook", "LineColors", "TitleParams" and the like
class FontBag : public Bag {};    // "TitleFont", "FixedFont": a Color
class HeaderBag : public Bag {};  // a tree header: Options, Height, SortDirection, Font, Color
class ColumnBag : public Bag {};  // "PaintInfoColumn"

// A grid of another library: the class library's grid (it scrolls and paints) with the extra properties.
class TProbeGrid : public forms::TStringGrid {
 public:
  using forms::TStringGrid::TStringGrid;
  std::map<String, std::int64_t> ord;
  std::map<String, rtl::TObject*> obj;
};
class TProbeGridEh : public TProbeGrid {
 public:
  using TProbeGrid::TProbeGrid;
};
// A data-bound grid of the library whose end of scroll needs no extra position message.
class TwwDBGrid : public TProbeGrid {
 public:
  using TProbeGrid::TProbeGrid;
};
// A grid of a library without the "ControlLook" family of properties.
class TProbeLiteGrid : public forms::TStringGrid {
 public:
  using forms::TStringGrid::TStringGrid;
  std::map<String, std::int64_t> ord;
  std::map<String, rtl::TObject*> obj;
};
class TProbeTree : public forms::TStringGrid {
 public:
  using forms::TStringGrid::TStringGrid;
  std::map<String, std::int64_t> ord;
  std::map<String, rtl::TObject*> obj;
  TVTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
  TVTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;
};

template <class T>
void Ord(const char16_t* Name, forms::TTypeKind Kind = forms::TTypeKind::tkInteger, std::vector<String> Names = {}) {
  const String n = Name;
  forms::RegisterOrdProp<T>(
      n, Kind, [n](T* t) { return t->ord[n]; }, [n](T* t, std::int64_t v) { t->ord[n] = v; }, std::move(Names));
}
template <class T>
void Obj(const char16_t* Name) {
  const String n = Name;
  forms::RegisterObjectProp<T>(
      n, [n](T* t) { return t->obj[n]; }, [n](T* t, rtl::TObject* v) { t->obj[n] = v; });
}

void RegisterProbes() {
  static bool done = false;
  if (done) return;
  done = true;
  using K = forms::TTypeKind;
  for (const char16_t* n : {u"FixedGradientFrom",
                            u"FixedGradientTo",
                            u"FixedGradientMirrorFrom",
                            u"FixedGradientMirrorTo",
                            u"FixedColor",
                            u"DataColor",
                            u"ShadowColor",
                            u"Color",
                            u"SecondColor",
                            u"FillStyle",
                            u"VertLineColor",
                            u"ParentColor",
                            u"BrightColor",
                            u"DarkColor",
                            u"DataHorzColor",
                            u"DataVertColor",
                            u"HorzLines",
                            u"VertLines",
                            u"StartColor",
                            u"EndColor",
                            u"CompressedTextColor",
                            u"FileTextColor",
                            u"FolderTextColor",
                            u"FocusedSelectionColor",
                            u"FocusedSelectionBorderColor",
                            u"UnfocusedSelectionColor",
                            u"UnfocusedSelectionBorderColor",
                            u"SelectionTextColor",
                            u"HotColor"})
    Ord<LookBag>(n);
  Obj<LookBag>(u"Font");
  Ord<FontBag>(u"Color");
  for (const char16_t* n : {u"Color", u"Style"}) Ord<ColumnBag>(n);
  for (const char16_t* n : {u"Color", u"Height", u"SortDirection"}) Ord<HeaderBag>(n);
  Ord<HeaderBag>(u"Options", K::tkSet, {u"hoVisible", u"hoOwnerDraw", u"hoHotTrack"});
  Obj<HeaderBag>(u"Font");
  for (const char16_t* n :
       {u"GridFixedLineColor", u"GridLineColor", u"SelectionColor", u"SelectionTextColor", u"FooterColor",
        u"FooterCellColor", u"TitleColor", u"IndicatorIconColor", u"EvenRowColor", u"OddRowColor", u"DataSource"})
    Ord<TProbeGrid>(n);
  for (const char16_t* n : {u"ControlLook", u"TitleFont", u"FixedFont", u"LineColors", u"GridLineParams",
                            u"IndicatorParams", u"TitleParams", u"DataGrouping", u"RowCategories", u"RowDetailPanel"})
    Obj<TProbeGrid>(n);
  for (const char16_t* n : {u"GridLineColor", u"FooterColor", u"FooterCellColor", u"TitleColor", u"IndicatorIconColor"})
    Ord<TProbeLiteGrid>(n);
  Obj<TProbeLiteGrid>(u"TitleFont");
  Ord<TProbeTree>(u"Themed");
  for (const char16_t* n : {u"VETColors", u"Colors", u"Header", u"PaintInfoColumn"}) Obj<TProbeTree>(n);
  forms::RegisterMethodProp<TProbeTree, TVTAdvancedHeaderPaintEvent>(
      u"OnAdvancedHeaderDraw", [](TProbeTree* t) { return t->OnAdvancedHeaderDraw; },
      [](TProbeTree* t, const TVTAdvancedHeaderPaintEvent& e) { t->OnAdvancedHeaderDraw = e; });
  forms::RegisterMethodProp<TProbeTree, TVTHeaderPaintQueryElementsEvent>(
      u"OnHeaderDrawQueryElements", [](TProbeTree* t) { return t->OnHeaderDrawQueryElements; },
      [](TProbeTree* t, const TVTHeaderPaintQueryElementsEvent& e) { t->OnHeaderDrawQueryElements = e; });
}

class GridWndTest : public controltest::SkinnedForm {
 protected:
  void SetUp() override {
    controltest::SkinnedForm::SetUp();
    RegisterProbes();
  }
  void TearDown() override {
    FreeWndHandler(handler);
    for (Bag* b : bags) delete b;
    controltest::SkinnedForm::TearDown();
  }
  template <class T>
  T* MakeGrid() {
    auto* g = new T(form);
    g->SetParent(form);
    g->SetBounds(10, 10, 200, 120);
    g->HandleNeeded();
    return g;
  }
  template <class B>
  B* NewBag() {
    auto* b = new B();
    bags.push_back(b);
    return b;
  }
  template <class H>
  H* Attach(forms::TWinControl* c) {
    TacSkinParams p;
    p.Control = c;
    p.UseSkinColor = true;
    H* h = NewWndHandler<H>(c->Handle(), nullptr, manager, p, true);
    handler = h;
    // The colours follow the skin from the first painting on.
    win::RedrawWindow(c->Handle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
    return h;
  }
  TColor Pal(TacPaletteColors c) { return manager->PaletteColor(c); }
  static TColor Mix(TColor a, TColor b, int w) {
    return static_cast<TColor>(
        MixColorsWeighted(forms::ColorToRGB(a), forms::ColorToRGB(b), static_cast<std::uint8_t>(w)));
  }
  TacMainWnd* handler = nullptr;
  std::vector<Bag*> bags;
};

TEST_F(GridWndTest, ClassLibraryGridTakesTheSkinsFixedColourAndGetsItsOwnBack) {
  Start(true);
  auto* g = MakeGrid<forms::TStringGrid>();
  g->SetFixedColor(0x123456);
  Attach<TacGridWnd>(g);
  EXPECT_EQ(g->FixedColor(), Pal(TacPaletteColors::pcMainColor));
  FreeWndHandler(handler);
  EXPECT_EQ(g->FixedColor(), 0x123456);
}

TEST_F(GridWndTest, ForeignGridColoursByNameAreSkinnedAndRestored) {
  Start(true);
  auto* g = MakeGrid<TProbeGrid>();
  auto* look = NewBag<LookBag>();
  look->ord[u"FixedGradientFrom"] = forms::clNone;  // kept as none: comes back as the button face
  look->ord[u"FixedGradientTo"] = 0x010203;
  auto* title = NewBag<FontBag>();
  title->ord[u"Color"] = 0x0000AA;
  auto* lines = NewBag<LookBag>();
  lines->ord[u"FixedColor"] = 0x111111;
  lines->ord[u"DataColor"] = 0x222222;
  lines->ord[u"ShadowColor"] = 0x333333;
  g->obj[u"ControlLook"] = look;
  g->obj[u"TitleFont"] = title;
  g->obj[u"LineColors"] = lines;
  g->ord[u"TitleColor"] = 0x555555;
  Attach<TacGridWnd>(g);

  const TColor main = Pal(TacPaletteColors::pcMainColor);
  const TColor line = Mix(manager->GetActiveEditColor(), manager->GetActiveEditFontColor(), 205);
  EXPECT_EQ(look->ord[u"FixedGradientFrom"], Mix(main, manager->GetActiveEditColor(), 127));
  EXPECT_EQ(look->ord[u"FixedGradientTo"], main);
  EXPECT_EQ(title->ord[u"Color"], Pal(TacPaletteColors::pcLabelText));
  EXPECT_EQ(lines->ord[u"FixedColor"], Pal(TacPaletteColors::pcBorder));
  EXPECT_EQ(lines->ord[u"DataColor"], line);
  EXPECT_EQ(lines->ord[u"ShadowColor"], line);

  FreeWndHandler(handler);
  EXPECT_EQ(look->ord[u"FixedGradientFrom"], forms::clBtnFace);
  EXPECT_EQ(look->ord[u"FixedGradientTo"], 0x010203);
  EXPECT_EQ(title->ord[u"Color"], 0x0000AA);
  EXPECT_EQ(lines->ord[u"FixedColor"], 0x111111);
  EXPECT_EQ(lines->ord[u"DataColor"], 0x222222);
  EXPECT_EQ(lines->ord[u"ShadowColor"], 0x333333) << "the shadow colour keeps its own value";
  EXPECT_EQ(g->ord[u"TitleColor"], 0x555555);
}

// Without "ControlLook" the grid still gets its fixed, title-font, footer, title and indicator colours, and the
// properties that need it stay as they are.
TEST_F(GridWndTest, GridWithoutControlLook) {
  Start(true);
  auto* g = MakeGrid<TProbeLiteGrid>();
  auto* title = NewBag<FontBag>();
  g->obj[u"TitleFont"] = title;
  g->ord[u"GridLineColor"] = 0x444444;
  Attach<TacGridWnd>(g);
  EXPECT_EQ(g->FixedColor(), Pal(TacPaletteColors::pcMainColor));
  EXPECT_EQ(title->ord[u"Color"], Pal(TacPaletteColors::pcLabelText));
  EXPECT_EQ(g->ord[u"FooterColor"], g->ord[u"TitleColor"]);
  EXPECT_EQ(g->ord[u"FooterCellColor"], g->ord[u"TitleColor"]);
  EXPECT_NE(g->ord[u"TitleColor"], 0);
  EXPECT_EQ(g->ord[u"GridLineColor"], 0x444444);
}

TEST_F(GridWndTest, SecondGridFamilyKeepsEqualRowColoursAndSkinsTheOthers) {
  Start(true);
  struct Case {
    TColor even, odd;
    bool skinned;
  };
  for (const Case& c : {Case{0x0A0A0A, 0x0A0A0A, false}, Case{0x0A0A0A, 0x0B0B0B, true}}) {
    SCOPED_TRACE(c.skinned);
    auto* g = MakeGrid<TProbeGridEh>();
    g->ord[u"EvenRowColor"] = c.even;
    g->ord[u"OddRowColor"] = c.odd;
    auto* ind = NewBag<LookBag>();
    ind->ord[u"FillStyle"] = 7;
    g->obj[u"IndicatorParams"] = ind;
    Attach<TacGridEhWnd>(g);
    EXPECT_EQ(g->ord[u"EvenRowColor"], c.skinned ? Pal(TacPaletteColors::pcEditBG_EvenRow) : c.even);
    EXPECT_EQ(g->ord[u"OddRowColor"], c.skinned ? Pal(TacPaletteColors::pcEditBG_OddRow) : c.odd);
    EXPECT_EQ(ind->ord[u"FillStyle"], 2);
    FreeWndHandler(handler);
    EXPECT_EQ(g->ord[u"EvenRowColor"], c.even);
    EXPECT_EQ(g->ord[u"OddRowColor"], c.odd);
    EXPECT_EQ(ind->ord[u"FillStyle"], 7);
    g->Free();
  }
}

// A data-bound grid gets its position set again when a scroll ends, except the one class that does it itself.
TEST_F(GridWndTest, EndOfScrollOfDataBoundGrids) {
  Start(true);
  for (bool ww : {false, true}) {
    SCOPED_TRACE(ww);
    TProbeGrid* g = ww ? MakeGrid<TwwDBGrid>() : MakeGrid<TProbeGrid>();
    g->SetRowCount(50);
    int thumbPositions = 0;
    forms::TWndMethod own = g->WindowProc;
    g->WindowProc = [&](forms::TMessage& m) {
      if (m.Msg == win::WM_VSCROLL && win::LOWORD(m.WParam) == win::SB_THUMBPOSITION) ++thumbPositions;
      own(m);
    };
    Attach<TacGridWnd>(g);
    win::SendMessageW(g->Handle(), win::WM_VSCROLL, win::SB_ENDSCROLL, 0);
    EXPECT_EQ(thumbPositions, ww ? 0 : 1);
    FreeWndHandler(handler);
    g->Free();
  }
}

// The skinned bar sends the thumb's messages itself; the grid reads the thumb from the tracking value when the
// thumb is let go. A grid that renews its bars while the thumb is held (rows added by a reply) has put its old
// position back by then: it still goes where the thumb was let go.
TEST_F(GridWndTest, DraggingTheSkinnedThumbScrollsTheGrid) {
  Start(true);
  for (const bool renew : {false, true}) {
    SCOPED_TRACE(renew);
    auto* g = MakeGrid<forms::TStringGrid>();
    g->SetRowCount(50);
    auto* h = dynamic_cast<TacScrollWnd*>(Attach<TacGridWnd>(g));
    ASSERT_TRUE(h && h->sBarVert && h->sBarVert->fScrollVisible);
    TRect bar{};
    ASSERT_TRUE(h->GetBarRect(1, g->Handle(), bar));
    h->sBarVert->ReadScrollInfo();
    int length = 0, start = 0;
    GetThumbRect(h->sBarVert, bar, length, start);
    auto mouse = [&](display::EventKind Kind, int Y) {
      formstest::InjectMouse(Kind, (bar.left + bar.right) / 2, Y);
      Pump();
    };
    const int grab = start + length / 2;
    mouse(display::EventKind::ButtonDown, grab);
    mouse(display::EventKind::MouseMove, grab + 40);
    const int held = win::GetScrollPos(g->Handle(), win::SB_VERT);
    if (renew) g->SetRowCount(51);
    mouse(display::EventKind::ButtonUp, grab + 40);
    const int pos = win::GetScrollPos(g->Handle(), win::SB_VERT);
    EXPECT_GT(pos, 0);
    EXPECT_EQ(pos, held);
    EXPECT_EQ(g->TopRow(), g->FixedRows() + pos);
    FreeWndHandler(handler);
    g->Free();
  }
}

TEST_F(GridWndTest, VirtualTreeKeepsTheApplicationsColoursAndHeaderPainting) {
  Start(true);
  auto* t = MakeGrid<TProbeTree>();
  auto* colors = NewBag<LookBag>();
  colors->ord[u"FocusedSelectionColor"] = static_cast<TColor>(0xFF00000D);  // the system default
  colors->ord[u"UnfocusedSelectionColor"] = 0x00FF00;                       // the application's own
  colors->ord[u"SelectionTextColor"] = static_cast<TColor>(0xFF00000E);
  auto* header = NewBag<HeaderBag>();
  t->obj[u"Colors"] = colors;
  t->obj[u"Header"] = header;
  int ownDraws = 0;
  t->OnAdvancedHeaderDraw = [&](rtl::TObject*, TacVTHeaderPaintInfo&, int) { ++ownDraws; };
  auto* h = Attach<TacVirtualTreeViewWnd>(t);
  EXPECT_EQ(h->SkinData->COC, 232);
  EXPECT_EQ(colors->ord[u"FocusedSelectionColor"], manager->GetHighLightColor(true));
  EXPECT_EQ(colors->ord[u"UnfocusedSelectionColor"], 0x00FF00);
  EXPECT_EQ(colors->ord[u"SelectionTextColor"], manager->GetHighLightFontColor(true));
  // The application's header painting stays; the query event was free and is the handler's now.
  TacVTHeaderPaintInfo info;
  t->OnAdvancedHeaderDraw(t, info, 0);
  EXPECT_EQ(ownDraws, 1);
  ASSERT_TRUE(t->OnHeaderDrawQueryElements);
  int elements = 0;
  t->OnHeaderDrawQueryElements(t, info, elements);
  EXPECT_EQ(elements, 27);
  EXPECT_TRUE(forms::GetSetProp(header, u"Options").find(u"hoOwnerDraw") != String::npos);

  FreeWndHandler(handler);
  EXPECT_EQ(colors->ord[u"FocusedSelectionColor"], static_cast<TColor>(0xFF00000D));
  EXPECT_TRUE(t->OnAdvancedHeaderDraw) << "the application's own event survives the skin";
  EXPECT_FALSE(t->OnHeaderDrawQueryElements);
  EXPECT_EQ(forms::GetSetProp(header, u"Options"), u"");
}

// The handler's header painting: the background element paints the column-header section (the skin's button
// section here) into the target canvas at the paint rectangle.
TEST_F(GridWndTest, VirtualTreeHeaderBackgroundFromTheSkin) {
  Start(true);
  auto* t = MakeGrid<TProbeTree>();
  auto* header = NewBag<HeaderBag>();
  t->obj[u"Header"] = header;
  auto* h = Attach<TacVirtualTreeViewWnd>(t);
  ASSERT_TRUE(t->OnAdvancedHeaderDraw);
  forms::TBitmap* target = FilledBitmap(100, 30, 0x123456);
  TacVTHeaderPaintInfo info;
  info.TargetCanvas = target->Canvas();
  info.Column = header;  // any column object
  info.PaintRectangle = TRect{10, 0, 90, 24};
  info.IsHoverIndex = true;
  t->OnAdvancedHeaderDraw(t, info, hpeBackground);
  EXPECT_EQ(Pixel(target, 50, 12), 0xFFFFFF) << "the hot state of the button section";
  EXPECT_EQ(Pixel(target, 5, 12), 0x123456) << "outside the paint rectangle nothing changes";
  target->Free();
  (void)h;
}

}  // namespace
