// The hint component and its windows: installation as the application's hints, template selection, the size and
// place of a hint, its picture, the fade and the slide on the virtual clock, hiding by time and by the mouse, and
// the skin's hint section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/containers.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "skin/controls/acAlphaHints.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;

namespace {

constexpr char kStandardHint[] = "[HINT]\r\nCOLOR=14745599\r\nFONTCOLOR=4210752\r\nPATTERN=FORMBG.BMP\r\n";

class Hints : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    StartDCUtils();  // layered windows
    StartHintTemplates();
    form = new forms::TForm(forms::Application);
    form->SetBounds(100, 100, 400, 300);
    target = AddPanel(20, 20, 100, 40);
    other = AddPanel(250, 180, 100, 40);
    form->Show();
    Pump();
    forms::Application->SetHintPause(500);
  }
  void TearDown() override {
    delete hints;
    hints = nullptr;
    StopHintTemplates();
    ManagerTest::TearDown();
  }
  forms::TPanel* AddPanel(int X, int Y, int W, int H) {
    auto* p = new forms::TPanel(form);
    p->SetParent(form);
    p->SetBounds(X, Y, W, H);
    return p;
  }
  // A component made and loaded as a form would load it.
  TsAlphaHints* Install(bool Animated = true) {
    hints = new TsAlphaHints(nullptr);
    hints->AfterConstruction();
    hints->SetAnimated(Animated);
    hints->Loaded();
    return hints;
  }
  // The skin's hint section replaced by Section; the manager loads and activates the skin.
  void LoadSkin(const std::string& Section) {
    testskin::Skin s = testskin::StandardSkin();
    const auto at = s.options.find(kStandardHint);
    ASSERT_NE(at, std::string::npos);
    s.options.replace(at, sizeof kStandardHint - 1, Section);
    TsSkinManager* m = NewManagerWith(s);
    ASSERT_TRUE(m->IsActive());
  }
  static void MouseTo(forms::TControl* C) {
    const TPoint p = C->ClientToScreen(TPoint{5, 5});
    win::SetCursorPos(p.x, p.y);
  }
  // The constant alpha the display was last given for the window.
  static int ShownAlpha(forms::TWinControl* W) {
    if (!W || !W->HandleAllocated()) return -1;
    const auto st = display::Headless().State(win::DisplaySurfaceOf(W->Handle()));
    return st ? st->config.alpha : -1;
  }
  // A template whose four pictures all have PNG bytes, with shadow bands of 6, 5, 7 and 8 pixels.
  TacHintTemplate* FourImageTemplate(const String& Name) {
    TacHintTemplate* t = hints->Templates()->Add();
    t->SetName(Name);
    for (int i = 0; i < 4; ++i) {
      TacHintImage* img = t->GetImage(i);
      const auto png = DefaultHintPicture();
      img->ImageData()->WriteBuffer(png.data(), std::int64_t(png.size()));
      img->StreamChanged();
      img->ShadowSizes()->SetValues(6, 5, 7, 8);
    }
    return t;
  }
  // Virtual time passes, and what fell due at its end is handled too.
  void Wait(unsigned Ms) {
    RunFor(Ms);
    Pump();
  }
  // One frame of the animation timer.
  void Tick() { Wait(12); }
  // Runs the show animation to its end; the constant alpha of the animation window after every tick.
  std::vector<int> RunShowAnimation() {
    std::vector<int> alphas;
    while (hints->ShowTimer && hints->ShowTimer->Enabled() && alphas.size() < 100) {
      Tick();
      alphas.push_back(ShownAlpha(hints->AnimWindow));
    }
    return alphas;
  }
  // Pixels of the hint picture darker than 0x60 in every channel (text), inside R.
  static int DarkPixels(TBitmap* B, const TRect& R) {
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
      for (int x = R.left; x < R.right; ++x) {
        const win::COLORREF c = win::GetPixel(B->Canvas()->Handle(), x, y);
        if ((c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) ++n;
      }
    return n;
  }

  forms::TForm* form = nullptr;
  forms::TPanel* target = nullptr;
  forms::TPanel* other = nullptr;
  TsAlphaHints* hints = nullptr;
};

TEST_F(Hints, FreshComponentInstallsItselfAsTheApplicationsHints) {
  forms::Application->SetHintHidePause(2500);
  hints = new TsAlphaHints(nullptr);
  hints->AfterConstruction();
  EXPECT_EQ(hints->PauseHide(), 5000);
  EXPECT_EQ(hints->MaxWidth(), 120);
  EXPECT_EQ(hints->TextAlignment(), forms::TAlignment::taCenter);
  EXPECT_TRUE(hints->Animated());
  EXPECT_TRUE(hints->Active());
  EXPECT_FALSE(hints->AutoAlignment());
  EXPECT_EQ(hints->SkinSection(), u"HINT");
  EXPECT_EQ(acCurrentHints, nullptr) << "only loading installs it";

  hints->Loaded();
  EXPECT_EQ(acCurrentHints, hints);
  EXPECT_EQ(forms::Application->HintHidePause(), 5000);
  EXPECT_TRUE(static_cast<bool>(forms::Application->OnShowHint));
  forms::THintWindow* w = forms::Application->HintWindowClass(nullptr);
  EXPECT_NE(dynamic_cast<TacPngHintWindow*>(w), nullptr);
  w->Free();
  hints->SetPauseHide(700);
  EXPECT_EQ(forms::Application->HintHidePause(), 700);

  hints->SetActive(false);
  EXPECT_EQ(acCurrentHints, nullptr);
  w = forms::Application->HintWindowClass(nullptr);
  EXPECT_EQ(dynamic_cast<TacCustomHintWindow*>(w), nullptr) << "the standard hint window is back";
  w->Free();
  delete hints;
  hints = nullptr;
  EXPECT_FALSE(static_cast<bool>(forms::Application->OnShowHint));
}

TEST_F(Hints, LastComponentLoadedWinsAndKeepsTheHintsWhenAnotherGoes) {
  auto* first = new TsAlphaHints(nullptr);
  first->AfterConstruction();
  first->Loaded();
  Install();
  EXPECT_EQ(acCurrentHints, hints);
  delete first;
  EXPECT_EQ(acCurrentHints, hints);
  EXPECT_TRUE(static_cast<bool>(forms::Application->OnShowHint)) << "the current component keeps its handler";
  forms::THintWindow* w = forms::Application->HintWindowClass(nullptr);
  EXPECT_NE(dynamic_cast<TacPngHintWindow*>(w), nullptr);
  w->Free();
}

TEST_F(Hints, ComponentTaggedToBeSkippedLeavesTheApplicationAlone) {
  forms::Application->SetHintHidePause(1234);
  bool appHandler = false;
  forms::Application->OnShowHint = [&](String&, bool&, forms::THintInfo&) { appHandler = true; };
  hints = new TsAlphaHints(nullptr);
  hints->AfterConstruction();
  hints->SetTag(SkipSkinTag);
  hints->Loaded();
  hints->SetPauseHide(300);
  EXPECT_EQ(acCurrentHints, nullptr);
  EXPECT_EQ(forms::Application->HintHidePause(), 1234);
  String text = u"x";
  bool canShow = true;
  forms::THintInfo info;
  forms::Application->OnShowHint(text, canShow, info);
  EXPECT_TRUE(appHandler) << "the application's own handler stays";
  delete hints;
  hints = nullptr;
  EXPECT_FALSE(static_cast<bool>(forms::Application->OnShowHint)) << "its end still resets the handler";
}

TEST_F(Hints, TemplateNamesAreFoundIgnoringLetterCase) {
  Install();
  FourImageTemplate(u"BLUE");
  FourImageTemplate(u"Red");
  const struct {
    const char16_t* name;
    int index;
  } cases[] = {{u"Blue", 0}, {u"rED", 1}, {u"Green", -1}};
  for (const auto& c : cases) {
    hints->SetTemplateName(c.name);
    EXPECT_EQ(hints->TemplateIndex(), c.index) << rtl::StringToUtf8(c.name);
    hints->InitTemplate();
    EXPECT_EQ(acCurrentHintTemplate, c.index < 0 ? acDefaultHintTemplate : hints->Templates()->Items(c.index));
    EXPECT_EQ(acCurrentHintImage, acCurrentHintTemplate->ImageDefault());
  }
  hints->SetTemplateName(u"Blue");
  hints->SetDefaultMousePos(TacMousePosition::mpRightBottom);
  hints->InitTemplate();
  EXPECT_EQ(acCurrentHintImage, hints->Templates()->Items(0)->Img_RightBottom()) << "a four-image template";
}

TEST_F(Hints, TemplateHintSizeIsTheContentPlusTheImagesClientMargins) {
  Install();
  int w = 100, h = 13;
  hints->OnMeasure = [&](const String&, const forms::THintInfo&, int& NewWidth, int& NewHeight) {
    NewWidth = w;
    NewHeight = h;
  };
  TacCustomHintWindow* win = hints->CreateHintWindow();
  TRect r = win->CalcHintRect(0, u"Some text", nullptr);
  EXPECT_EQ(r, (TRect{0, 0, 127, 36})) << "default template margins 11 + 16 and 8 + 15";
  w = 200;
  h = 50;
  r = win->CalcHintRect(0, u"Some text", nullptr);
  EXPECT_EQ(r, (TRect{0, 0, 227, 73}));

  hints->OnMeasure = nullptr;
  const TRect one = win->CalcHintRect(0, u"Word", nullptr);
  const TRect many = win->CalcHintRect(0, u"Several words that cannot fit into one line of the hint", nullptr);
  EXPECT_GT(one.right, 27);
  EXPECT_LE(many.right - 27, 120) << "text wraps at MaxWidth";
  EXPECT_GT(many.bottom, one.bottom);
  win->Free();
}

TEST_F(Hints, TextWrapsAtMaxWidthScaledAsTheManagerScalesNotAsTheMonitor) {
  Install();
  TacCustomHintWindow* win = hints->CreateHintWindow();
  const String text = u"Several words that cannot fit into one line of the hint";
  const TRect plain = win->CalcHintRect(0, text, nullptr);
  NewManager()->Options()->SetScaleMode(TacScaleMode::sm200);
  const TRect scaled = win->CalcHintRect(0, text, nullptr);
  EXPECT_LE(plain.right - 27, 120);
  EXPECT_GT(scaled.right - 27, 120) << "the limit is MaxWidth at the manager's 192 PPI";
  EXPECT_LE(scaled.right - 27, 240);
  win->Free();
}

TEST_F(Hints, HintsAreKeptOnTheMonitorWithThePointerCornerThatFits) {
  Install();
  const int sw = forms::Screen->Width(), sh = forms::Screen->Height();
  TacCustomHintWindow* win = hints->CreateHintWindow();

  // Four pictures: a hint that would cross the bottom goes above the spot and points down.
  FourImageTemplate(u"Four");
  hints->SetTemplateIndex(0);
  hints->InitTemplate();
  win->FMousePos = TacMousePosition::mpLeftTop;
  TPoint p{100, sh - 10};
  TRect r{p.x, p.y, p.x + 120, p.y + 60};
  EXPECT_EQ(win->AdjustToMonitor(r, p), TacMousePosition::mpLeftBottom);
  const int h = 60 - 5 - 8;
  EXPECT_EQ(r.top, p.y - h - 5) << "the visible part ends at the spot";
  EXPECT_EQ(r.left, p.x);

  // Inside the monitor nothing moves and the preferred corner stays.
  r = TRect{300, 300, 420, 360};
  EXPECT_EQ(win->AdjustToMonitor(r, TPoint{300, 300}), TacMousePosition::mpLeftTop);
  EXPECT_EQ(r, (TRect{300, 300, 420, 360}));

  // One picture: a hint crossing the right edge moves left by its overflow and keeps its picture.
  hints->SetTemplateIndex(-1);
  hints->InitTemplate();
  p = TPoint{sw - 50, 100};
  r = TRect{p.x, p.y, p.x + 120, p.y + 60};
  const int overflow = (r.right - 7) - sw;
  EXPECT_EQ(win->AdjustToMonitor(r, p), TacMousePosition::mpRightTop);
  EXPECT_EQ(r.left, p.x - overflow);
  EXPECT_EQ(r.left + 120 - 7, sw) << "the visible edge touches the monitor's edge";

  hints->FHintLocation = p;
  hints->OnMeasure = [](const String&, const forms::THintInfo&, int& W, int& H) { W = 100, H = 13; };
  win->CalcHintRect(0, u"text", nullptr);
  EXPECT_EQ(acCurrentHintImage, acDefaultHintTemplate->ImageDefault());
  win->Free();
}

TEST_F(Hints, AutoAlignedHintPointsAtTheMiddleOfTheControlsBottomEdge) {
  Install();
  hints->SetAutoAlignment(true);
  forms::THintInfo info;
  info.HintControl = target;
  info.HintPos = TPoint{1, 1};
  String text = u"Hint";
  bool canShow = true;
  forms::Application->OnShowHint(text, canShow, info);
  const TPoint origin = target->ClientToScreen(TPoint{0, 0});
  EXPECT_EQ(info.HintPos, (TPoint{origin.x + 50 + 6, origin.y + 40 + 5})) << "moved by the shadow bands";
  EXPECT_EQ(hints->CurrentHintInfo.HintControl, target);

  // A graphic control lies in its parent's client area, whatever the parent's frame.
  auto* shape = new forms::TShape(form);
  shape->SetParent(form);
  shape->SetBounds(150, 60, 40, 20);
  info.HintControl = shape;
  forms::Application->OnShowHint(text, canShow, info);
  const TPoint at = form->ClientToScreen(TPoint{150, 60});
  EXPECT_EQ(info.HintPos, (TPoint{at.x + 20 + 6, at.y + 20 + 5}));
}

TEST_F(Hints, HintFadesInOverTwentyTicksAndHidesWhenTheMouseLeaves) {
  Install();
  int hidden = 0;
  hints->OnHideHint = [&](rtl::TObject*) { ++hidden; };
  MouseTo(target);
  hints->ShowHint(target, u"Hint text", 0);
  ASSERT_NE(hints->AnimWindow, nullptr);
  EXPECT_EQ(forms::Application->HintPause(), 100) << "hints follow each other quickly meanwhile";
  const std::vector<int> alphas = RunShowAnimation();
  ASSERT_EQ(alphas.size(), 21u) << "twenty steps and the final picture";
  EXPECT_EQ(alphas[0], 13);
  EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
  EXPECT_EQ(alphas.back(), 255);
  EXPECT_TRUE(win::IsWindowVisible(hints->AnimWindow->Handle()));
  EXPECT_EQ(hints->AnimWindow->BoundsRect(), hints->NewBounds);
  ASSERT_NE(hints->OldAlphaBmp, nullptr);
  EXPECT_EQ(hints->OldAlphaBmp->Width(), hints->NewBounds.right - hints->NewBounds.left);

  Wait(1000);
  EXPECT_NE(hints->HintWindow, nullptr) << "kept while the mouse stays on the control";
  MouseTo(other);
  Wait(300);
  EXPECT_EQ(hints->HintWindow, nullptr);
  EXPECT_EQ(hints->AnimWindow, nullptr);
  EXPECT_EQ(hidden, 1);
  Wait(forms::Application->HintShortPause() + 300);
  EXPECT_EQ(forms::Application->HintPause(), 500) << "the saved pause comes back";
  EXPECT_EQ(hints->OldAlphaBmp, nullptr);
}

TEST_F(Hints, HintWithAHideTimeHidesAfterIt) {
  Install(false);
  MouseTo(target);
  hints->ShowHint(target, u"Hint text", 2000);
  ASSERT_NE(hints->AnimWindow, nullptr);
  EXPECT_EQ(ShownAlpha(hints->AnimWindow), 255) << "without animation the hint shows at once";
  EXPECT_EQ(hints->ShowTimer, nullptr);
  Wait(1990);
  EXPECT_NE(hints->HintWindow, nullptr);
  Wait(20);
  EXPECT_EQ(hints->HintWindow, nullptr);
  Wait(forms::Application->HintShortPause() + 300);
  EXPECT_EQ(forms::Application->HintPause(), 500) << "no animation saved the pause: it is left as it is";
}

// A form frees the components it owns before their destructors run: the component's timers are its own to free.
TEST_F(Hints, AComponentFreedWithItsFormAfterAHintLeavesTheApplicationsHintsStandard) {
  auto* owned = new TsAlphaHints(form);
  owned->AfterConstruction();
  owned->SetAnimated(false);
  owned->Loaded();
  MouseTo(target);
  owned->ShowHint(target, u"Hint text", 2000);
  ASSERT_NE(owned->HideTimer, nullptr);
  form->Free();
  form = nullptr;
  EXPECT_EQ(acCurrentHints, nullptr);
  forms::THintWindow* w = forms::Application->HintWindowClass(nullptr);
  EXPECT_EQ(dynamic_cast<TacCustomHintWindow*>(w), nullptr);
  w->Free();
}

TEST_F(Hints, NewHintSlidesFromTheOldPlaceWhileThePicturesCrossFade) {
  Install();
  MouseTo(target);
  hints->ShowHint(target, u"First", 0);
  RunShowAnimation();
  const TRect first = hints->AnimWindow->BoundsRect();
  hints->ShowHint(other, u"Second hint", 0);
  const TRect second = hints->NewBounds;
  ASSERT_NE(first.left, second.left);
  Tick();
  ASSERT_NE(hints->NewWindow, nullptr) << "the new picture comes on its own window";
  const int x1 = hints->AnimWindow->Left();
  EXPECT_GT(x1, first.left);
  EXPECT_LT(x1, second.left);
  EXPECT_EQ(hints->NewWindow->Left(), x1);
  EXPECT_EQ(ShownAlpha(hints->AnimWindow), 255 - 13) << "the old picture fades out";
  EXPECT_EQ(ShownAlpha(hints->NewWindow), 13) << "the new one fades in";
  Tick();
  EXPECT_GT(hints->AnimWindow->Left(), x1);
  RunShowAnimation();
  EXPECT_EQ(hints->NewWindow, nullptr);
  EXPECT_EQ(hints->AnimWindow->BoundsRect(), second);
  EXPECT_EQ(ShownAlpha(hints->AnimWindow), 255);
}

TEST_F(Hints, TemplatePictureHoldsTheTextUnlessOnPaintDrawsIt) {
  Install(false);
  MouseTo(target);
  hints->ShowHint(target, u"WWWW", 0);
  ASSERT_NE(hints->OldAlphaBmp, nullptr);
  TBitmap* pic = hints->OldAlphaBmp;
  const int w = pic->Width(), h = pic->Height();
  const TRect content{11, 8, w - 16, h - 15};
  EXPECT_GT(DarkPixels(pic, content), 0);
  std::uint8_t* rows = nullptr;
  std::ptrdiff_t stride = 0;
  ASSERT_TRUE(GetScanLineInfo(pic, rows, stride));
  auto alpha = [&](int x, int y) { return rows[y * stride + x * 4 + 3]; };
  EXPECT_EQ(alpha(w / 2, h / 2), 255) << "the body is opaque";
  EXPECT_LT(alpha(0, 0), 255) << "the shadow band is see-through";

  TRect painted{};
  hints->OnPaint = [&](const String& Text, const forms::THintInfo&, TRect R, TBitmap*, bool& DefaultDraw) {
    EXPECT_EQ(Text, u"WWWW");
    painted = R;
    DefaultDraw = false;
  };
  hints->ShowHint(other, u"WWWW", 0);
  pic = hints->OldAlphaBmp;
  EXPECT_EQ(painted.left, 11);
  EXPECT_EQ(DarkPixels(pic, content), 0) << "no text drawn";
}

TEST_F(Hints, TextAlignmentPlacesTheTextInTheContentArea) {
  Install(false);
  hints->SetMaxWidth(200);
  // A wide content area with one short word in it.
  hints->OnMeasure = [](const String&, const forms::THintInfo&, int& W, int& H) { W = 200, H = 16; };
  const int inner = 11 + 200;  // the content area's right edge
  auto rightmostText = [&](forms::TAlignment A) {
    hints->SetTextAlignment(A);
    MouseTo(target);
    hints->ShowHint(target, u"WW", 0);
    TBitmap* pic = hints->OldAlphaBmp;
    for (int x = inner - 1; x >= 11; --x)
      if (DarkPixels(pic, TRect{x, 8, x + 1, pic->Height() - 15}) > 0) return x;
    return -1;
  };
  const int right = rightmostText(forms::TAlignment::taRightJustify);
  EXPECT_LT(right, inner - 1) << "one pixel left of the content area";
  EXPECT_GT(right, inner - 6);
  EXPECT_LT(rightmostText(forms::TAlignment::taCenter), inner - 50);
}

TEST_F(Hints, HandlerThatRefusesAHintIsHeard) {
  Install(false);
  int calls = 0;
  hints->OnShowHint = [&](String& Text, bool& CanShow, forms::THintInfo& Info, forms::TFrame*&) {
    ++calls;
    EXPECT_EQ(Info.HintControl, target);
    if (Text == u"no") CanShow = false;
    // A hint asked for from inside the handler is ignored.
    hints->ShowHint(other, u"inner", 0);
  };
  MouseTo(target);
  hints->ShowHint(target, u"no", 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(hints->AnimWindow, nullptr);
  EXPECT_FALSE(hints->HintCreating);
  hints->ShowHint(target, u"yes", 0);
  EXPECT_EQ(calls, 2);
  EXPECT_NE(hints->AnimWindow, nullptr);
}

TEST_F(Hints, ApplicationHintsAndTitleBarHintsGoThroughTheComponent) {
  Install(false);
  target->SetHint(u"Application hint");
  target->SetShowHint(true);
  MouseTo(target);
  TPoint cursor{};
  win::GetCursorPos(&cursor);
  forms::Application->ActivateHint(cursor);
  auto* appWindow = dynamic_cast<TacPngHintWindow*>(forms::Application->HintWindow());
  ASSERT_NE(appWindow, nullptr);
  EXPECT_EQ(appWindow->Text, u"Application hint");
  ASSERT_NE(hints->AnimWindow, nullptr);
  EXPECT_EQ(ShownAlpha(hints->AnimWindow), 255);
  forms::Application->CancelHint();
  EXPECT_EQ(hints->AnimWindow, nullptr) << "the picture goes with its window";

  forms::THintWindow* title = ShowHintText(u"Title button", TPoint{300, 200});
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title, hints->HintWindow);
  EXPECT_NE(hints->AnimWindow, nullptr);
  MouseTo(other);
  hints->StartHideTimer(0);
  Wait(300);
  EXPECT_EQ(hints->HintWindow, nullptr);
}

TEST_F(Hints, HintWithExplicitDataPlacesImageBesideTheCaption) {
  Install(false);
  TBitmap* img = NewBitmap32(10, 10);
  FillColorRect(img, TRect{0, 0, 10, 10}, 0x0000FF, 255);
  TacShowHintData d;
  d.Width = 80;
  d.Height = 30;
  d.Position = TPoint{300, 300};
  d.Image = img;
  d.ImageAlignment = TacSide::asLeft;
  hints->ShowHint(d, 0);
  ASSERT_NE(hints->OldAlphaBmp, nullptr);
  TBitmap* pic = hints->OldAlphaBmp;
  EXPECT_EQ(pic->Width(), 80 + 27);
  EXPECT_EQ(pic->Height(), 30 + 23);
  // The image sits at the content's left edge, centred in the data's height.
  const win::COLORREF c = win::GetPixel(pic->Canvas()->Handle(), 11 + 5, 8 + 15);
  EXPECT_GE(c & 0xFF, 0xF0u) << "red";
  EXPECT_LT((c >> 8) & 0xFFFF, 0x1010u);
  EXPECT_EQ(hints->TmpShowData.Width, 0) << "the data is forgotten afterwards";
  delete img;
}

// A frame's child that asks its parent for the background while it paints.
class AskingChild : public forms::TCustomControl {
 public:
  using forms::TCustomControl::TCustomControl;
  TBitmap* answer = nullptr;
  int answerType = -1;

 protected:
  void Paint() override {
    TacBackgroundQuery q;
    Parent()->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBackground), reinterpret_cast<win::LPARAM>(&q));
    answer = q.Bmp;
    answerType = q.AnswerType;
  }
};

TEST_F(Hints, FrameGivenByTheHandlerIsTheHintsContent) {
  Install(false);
  forms::TFrame* given = nullptr;
  AskingChild* asking = nullptr;
  hints->OnShowHint = [&](String&, bool&, forms::THintInfo&, forms::TFrame*& Frame) {
    given = new forms::TFrame(nullptr);
    given->SetBounds(0, 0, 60, 20);
    auto* swatch = new forms::TPanel(given);
    swatch->SetParent(given);
    swatch->SetBounds(10, 5, 20, 10);
    swatch->SetBevelOuter(forms::TPanelBevel::bvNone);
    swatch->SetColor(0x0000FF);
    asking = new AskingChild(given);
    asking->SetParent(given);
    asking->SetBounds(40, 5, 10, 10);
    Frame = given;
  };
  acDefaultHintTemplate->Font()->SetColor(forms::clInfoText);
  MouseTo(target);
  hints->ShowHint(target, u"ignored", 0);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->Font()->Color(), forms::clInfoText) << "the frame takes the template's colour as it is";
  ASSERT_NE(hints->OldAlphaBmp, nullptr);
  TBitmap* pic = hints->OldAlphaBmp;
  EXPECT_EQ(pic->Width(), 60 + 27) << "the frame's size plus the margins";
  EXPECT_EQ(pic->Height(), 20 + 23);
  const win::COLORREF c = win::GetPixel(pic->Canvas()->Handle(), 11 + 15, 8 + 10);
  EXPECT_GE(c & 0xFF, 0xF0u) << "the frame's child is painted into the picture";
  EXPECT_LT((c >> 8) & 0xFFFF, 0x1010u);
  ASSERT_NE(asking, nullptr);
  EXPECT_EQ(asking->answerType, 2) << "the frame answers with the picture being built";
  EXPECT_EQ(asking->answer, pic);
  rtl::TComponent* watch = given;
  bool freed = false;
  struct Watcher : rtl::TComponent {
    bool* flag;
    Watcher(bool* f) : rtl::TComponent(nullptr), flag(f) {}
    void Notification(rtl::TComponent*, rtl::TOperation Op) override {
      if (Op == rtl::opRemove) *flag = true;
    }
  } watcher(&freed);
  watch->FreeNotification(&watcher);
  hints->HideHint();
  EXPECT_TRUE(freed) << "the frame goes with the hint window";
  EXPECT_EQ(hints->HintFrame, nullptr);
}

TEST_F(Hints, HtmlTextIsMeasuredAndPaintedWithoutItsTags) {
  Install(false);
  TacCustomHintWindow* win = hints->CreateHintWindow();
  const String text = u"<b>Bold</b> <i>and</i> plain";
  const int plain = win->CalcHintRect(0, text, nullptr).right;
  hints->SetHTMLMode(true);
  const int html = win->CalcHintRect(0, text, nullptr).right;
  EXPECT_LT(html, plain) << "the tags take no room";
  EXPECT_GT(html, 27);
  win->Free();
  MouseTo(target);
  hints->ShowHint(target, text, 0);
  ASSERT_NE(hints->OldAlphaBmp, nullptr);
  TBitmap* pic = hints->OldAlphaBmp;
  EXPECT_GT(DarkPixels(pic, TRect{11, 8, pic->Width() - 16, pic->Height() - 15}), 0);
}

TEST_F(Hints, RepaintRebuildsThePictureOfTheShownHint) {
  Install(false);
  TColor fill = 0x00FF00;
  hints->OnPaint = [&](const String&, const forms::THintInfo&, TRect R, TBitmap* B, bool& DefaultDraw) {
    FillColorRect(B, R, fill, 255);
    DefaultDraw = false;
  };
  MouseTo(target);
  hints->ShowHint(target, u"text", 0);
  auto centre = [&] {
    TBitmap* pic = hints->OldAlphaBmp;
    return win::GetPixel(pic->Canvas()->Handle(), pic->Width() / 2, pic->Height() / 2) & 0xFFFFFF;
  };
  ASSERT_NE(hints->OldAlphaBmp, nullptr);
  EXPECT_GE((centre() >> 8) & 0xFF, 0xF0u) << "green";
  fill = 0xFF0000;
  hints->RepaintHint();
  EXPECT_GE((centre() >> 16) & 0xFF, 0xF0u) << "blue after the repaint";
}

TEST_F(Hints, AssignCopiesTemplatesAndSettings) {
  Install();
  FourImageTemplate(u"Blue");
  hints->SetTemplateName(u"blue");
  hints->SetAnimated(false);
  hints->SetAutoAlignment(true);
  hints->SetHTMLMode(true);
  hints->SetPauseHide(1500);
  hints->SetSkinSection(u"MYHINT");
  hints->SetUseSkinData(true);
  hints->SetDefaultMousePos(TacMousePosition::mpRightTop);
  TsAlphaHints copy(nullptr);
  copy.SetTag(SkipSkinTag);
  copy.Assign(hints);
  ASSERT_EQ(copy.Templates()->Count(), 1);
  EXPECT_EQ(copy.Templates()->Items(0)->Name(), u"Blue");
  EXPECT_EQ(copy.TemplateIndex(), 0);
  EXPECT_FALSE(copy.Animated());
  EXPECT_TRUE(copy.AutoAlignment());
  EXPECT_TRUE(copy.HTMLMode());
  EXPECT_EQ(copy.PauseHide(), 1500);
  EXPECT_EQ(copy.SkinSection(), u"MYHINT");
  EXPECT_TRUE(copy.UseSkinData());
  EXPECT_EQ(copy.DefaultMousePos(), TacMousePosition::mpRightTop);
}

TEST_F(Hints, SkinnedHintGrowsByTheSectionsBordersAndFadesToItsTransparency) {
  LoadSkin(
      "[HINT]\r\nCOLOR=14745599\r\nFONTCOLOR=4210752\r\nTRANSPARENCY=40\r\n"
      "BORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n");
  Install();
  hints->SetUseSkinData(true);
  EXPECT_TRUE(hints->Skinned());
  hints->OnMeasure = [](const String&, const forms::THintInfo&, int& W, int& H) { W = 100, H = 13; };
  TacCustomHintWindow* win = hints->CreateHintWindow();
  EXPECT_EQ(win->CalcHintRect(0, u"text", nullptr), (TRect{0, 0, 114, 27})) << "3 + 3 + 2 x 4 each way";
  win->Free();

  MouseTo(target);
  hints->ShowHint(target, u"Skinned", 0);
  const std::vector<int> alphas = RunShowAnimation();
  ASSERT_FALSE(alphas.empty());
  EXPECT_EQ(alphas.back(), 153) << "255 - 40 % of 255";
  EXPECT_EQ(*std::max_element(alphas.begin(), alphas.end()), 153) << "the fade never goes above it";
  // The picture is the section: its colour in the margin beside the text, opaque inside the border.
  TBitmap* pic = hints->OldAlphaBmp;
  ASSERT_NE(pic, nullptr);
  const win::COLORREF c = win::GetPixel(pic->Canvas()->Handle(), 5, pic->Height() / 2);
  EXPECT_EQ(c & 0xFFFFFF, 0xE0FFFFu) << "COLOR=14745599";
}

TEST_F(Hints, SectionWithItsOwnAlphaNeedsNoRegionAndKeepsItsBody) {
  LoadSkin(
      "[HINT]\r\nCOLOR=14745599\r\nFONTCOLOR=4210752\r\n"
      "BORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^0^17\r\n");
  Install(false);
  hints->SetUseSkinData(true);
  MouseTo(target);
  hints->ShowHint(target, u"Skinned", 0);
  ASSERT_NE(hints->HintWindow, nullptr);
  EXPECT_TRUE(hints->HintWindow->AlphaUsed);
  EXPECT_EQ(hints->HintWindow->MaskBmp, nullptr);
  win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(win::GetWindowRgn(hints->HintWindow->Handle(), r), win::ERROR) << "no window region";
  win::DeleteObject(r);
  TBitmap* pic = hints->OldAlphaBmp;
  ASSERT_NE(pic, nullptr);
  const int y = pic->Height() / 2;
  EXPECT_EQ(win::GetPixel(pic->Canvas()->Handle(), 5, y) & 0xFFFFFF, 0xE0FFFFu) << "the body is kept";
  std::uint8_t* rows = nullptr;
  std::ptrdiff_t stride = 0;
  ASSERT_TRUE(GetScanLineInfo(pic, rows, stride));
  EXPECT_EQ(rows[y * stride + 5 * 4 + 3], 255);
}

TEST_F(Hints, WithoutTheSkinsSectionTheTemplateLookIsUsed) {
  LoadSkin("[HINT2]\r\nCOLOR=0\r\n");
  Install(false);
  hints->SetUseSkinData(true);
  EXPECT_FALSE(hints->Skinned()) << "the skin has no hint section";
  hints->OnMeasure = [](const String&, const forms::THintInfo&, int& W, int& H) { W = 100, H = 13; };
  TacCustomHintWindow* win = hints->CreateHintWindow();
  EXPECT_EQ(win->CalcHintRect(0, u"text", nullptr), (TRect{0, 0, 127, 36}));
  win->Free();
}

}  // namespace
