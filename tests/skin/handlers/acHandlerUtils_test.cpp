// Routines shared by the window handlers: the skin's main face name in fonts, the cache font of a window without
// font, which borders repaint for hover and focus, rebuilding a handled window's cache (a parent that is not
// ready, the disabled password edit) and the border's see-through corners.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/edits.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

namespace {

// The parent window's answer to the background question: type 1 with a colour, or 3 (not ready).
int gParentAnswer = 1;
TColor gParentColor = 0x0000FF;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == SM_ALPHACMD && (w >> 16) == static_cast<WPARAM>(skcGetBackground) && l) {
    auto* q = reinterpret_cast<TacBackgroundQuery*>(l);
    q->AnswerType = gParentAnswer;
    q->Color = gParentColor;
    return 1;
  }
  return win::DefWindowProcW(h, m, w, l);
}

std::u16string Face(const win::LOGFONTW& lf) {
  return std::u16string(reinterpret_cast<const char16_t*>(lf.lfFaceName));
}

class HandlerUtilsTest : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    gParentAnswer = 1;
    gParentColor = 0x0000FF;
    static bool registered = false;
    if (!registered) {
      win::WNDCLASSEXW wc;
      wc.lpfnWndProc = &ParentProc;
      wc.lpszClassName = u"HandlerTestParent";
      ASSERT_NE(win::RegisterClassExW(&wc), 0);
      wc.lpfnWndProc = &win::DefWindowProcW;
      wc.lpszClassName = u"HandlerTestPlain";
      ASSERT_NE(win::RegisterClassExW(&wc), 0);
      registered = true;
    }
    form = new forms::TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->Show();  // controls are painted on a form on the screen
    parent = win::CreateWindowExW(0, u"HandlerTestParent", u"", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 200, 150,
                                  form->Handle(), nullptr, nullptr, nullptr);
    child = win::CreateWindowExW(0, u"HandlerTestPlain", u"", win::WS_CHILD | win::WS_VISIBLE, 10, 10, 40, 30, parent,
                                 nullptr, nullptr, nullptr);
  }
  void ActivateSkin() {
    manager = NewManagerWith(testskin::StandardSkin());
    ASSERT_TRUE(manager->IsActive());
  }
  std::unique_ptr<TsCommonData> DataFor(const String& section, HWND wnd) {
    auto d = std::make_unique<TsCommonData>(nullptr, true);
    d->FSWHandle = wnd;
    d->Loading = false;
    if (!section.empty()) d->SetSkinSection(section);
    return d;
  }

  // A handler on Wnd with BUTTON skin data (a border whose corner pixels are keyed), its cache built and then
  // filled green, so that what the corner step changes shows.
  TacMainWnd* GreenButtonCache(HWND Wnd, std::unique_ptr<TsCommonData>& Data) {
    Data = DataFor(u"BUTTON", Wnd);
    TacSkinParams p;
    auto* h = NewWndHandler<TacMainWnd>(Wnd, Data.get(), manager, p, false);
    PrepareCtrlCache(Data.get(), Wnd, false);
    TBitmap* c = Data->FCacheBmp;
    FillRectWithColor(c->Canvas()->Handle(), TRect{0, 0, c->Width(), c->Height()}, 0x00FF00);
    return h;
  }

  forms::TForm* form = nullptr;
  TsSkinManager* manager = nullptr;
  HWND parent = nullptr, child = nullptr;
};

TEST_F(HandlerUtilsTest, MainFaceNameByFontMode) {
  ActivateSkin();
  const String longName(40, u'x');
  struct Case {
    TacFontMode mode;
    String custom;
    String expected;  // empty: the font keeps its face
  } cases[] = {
      {TacFontMode::fmDefault, u"Courier", u""},
      {TacFontMode::fmCustom, u"Courier", u"Courier"},
      {TacFontMode::fmCustom, longName, String(31, u'x')},  // a face name holds 31 characters
      {TacFontMode::fmFromSkin, u"Courier", u""},           // the test skin names no font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.custom));
    manager->Fonts()->FMainMode = c.mode;
    manager->Fonts()->FMainFont = c.custom;
    win::LOGFONTW lf{};
    const std::u16string before = u"Tahoma";
    std::copy(before.begin(), before.end(), lf.lfFaceName);
    ApplySkinFontName(lf);
    EXPECT_EQ(Face(lf), c.expected.empty() ? before : c.expected);
  }
}

TEST_F(HandlerUtilsTest, WindowWithoutFontGetsTheMessageFontInItsCache) {
  TacSkinParams p;
  auto* h = NewWndHandler<TacMainWnd>(child, nullptr, nullptr, p, false);
  InitCacheFont(h, false);
  win::LOGFONTW msg{};
  GetNonClientFont(5, msg);
  ASSERT_NE(msg.lfHeight, 0);
  EXPECT_EQ(h->SkinData->FCacheBmp->Canvas()->Font()->Name(), Face(msg));
  FreeWndHandler(h);
}

TEST_F(HandlerUtilsTest, WhichBordersRepaintOnStateChanges) {
  ActivateSkin();
  struct Case {
    const char16_t* section;
    int kind;
    bool forHover;
    bool expected;
  } cases[] = {
      {u"EDIT", 0, false, true},               // one frame, two states
      {u"EDIT", COC_TacEditWnd, true, false},  // edit handlers do not take hover from the mouse
      {u"BUTTON", 0, true, true},              // three frames
      {u"PANEL", 0, false, false},             // no border image
      {u"", 0, false, false},                  // not skinned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.section));
    auto d = DataFor(c.section, child);
    d->COC = static_cast<std::uint8_t>(c.kind);
    if (!*c.section) d->SkinIndex = -1;
    EXPECT_EQ(BorderHasStates(d.get(), c.forHover), c.expected);
  }
  EXPECT_FALSE(BorderHasStates(nullptr, false));
  auto d = DataFor(u"BUTTON", child);
  manager->Options()->FNoMouseHover = true;
  EXPECT_FALSE(BorderHasStates(d.get(), true));
  EXPECT_TRUE(BorderHasStates(d.get(), false));
}

// On the screen or off it (a form not shown yet), the cache is built alike when it is asked for.
TEST_F(HandlerUtilsTest, ParentNotReadyLeavesTheCacheStaleAndTheWindowWaiting) {
  ActivateSkin();
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    form->SetVisible(shown);
    ASSERT_EQ(win::IsWindowVisible(child) != 0, shown);
    auto d = DataFor(u"EDIT", child);
    gParentAnswer = 3;
    PrepareCtrlCache(d.get(), child, false);
    EXPECT_TRUE(d->BGChanged);
    EXPECT_TRUE(d->FUpdating);
    gParentAnswer = 1;
    d->SetUpdating(false);
    PrepareCtrlCache(d.get(), child, false);
    EXPECT_FALSE(d->BGChanged);
    ASSERT_EQ(d->FCacheBmp->Width(), 40);
    EXPECT_EQ(GetPixel32(d->FCacheBmp, 0, 10) & 0xFFFFFF, 0x808080u);   // the EDIT border
    EXPECT_EQ(GetPixel32(d->FCacheBmp, 20, 15) & 0xFFFFFF, 0xFFFFFFu);  // its background
  }
}

TEST_F(HandlerUtilsTest, DisabledPasswordEditShowsCirclesNeverItsText) {
  ActivateSkin();
  // Two disabled password edits of the same length: with circles their caches are the same.
  std::vector<std::vector<std::uint32_t>> images;
  for (const char16_t* text : {u"WWWW", u"iiii"}) {
    auto* e = new forms::TEdit(form);
    e->SetParent(form);
    e->SetBounds(10, 60, 100, 21);
    e->SetPasswordChar(u'*');
    e->SetText(text);
    e->SetEnabled(false);
    e->HandleNeeded();
    auto d = DataFor(u"EDIT", e->Handle());
    d->FOwnerControl = e;
    PrepareCtrlCache(d.get(), e->Handle(), false);
    TBitmap* c = d->FCacheBmp;
    std::vector<std::uint32_t> px;
    int dark = 0;
    for (int y = 0; y < c->Height(); ++y)
      for (int x = 0; x < c->Width(); ++x) {
        px.push_back(GetPixel32(c, x, y) & 0xFFFFFF);
        if ((px.back() & 0xFF) < 0x90) ++dark;
      }
    EXPECT_GT(dark, 4);  // something was written
    images.push_back(px);
  }
  EXPECT_EQ(images[0], images[1]);
}

TEST_F(HandlerUtilsTest, OnlyKeyedCornerPixelsTakeTheParentsBackground) {
  ActivateSkin();
  std::unique_ptr<TsCommonData> d;
  TacMainWnd* h = GreenButtonCache(child, d);
  TBitmap* c = d->FCacheBmp;
  gParentColor = 0xFF0000;  // blue as 0xBBGGRR
  PaintBorderCorners(d.get(), 0, h);
  EXPECT_EQ(GetPixel32(c, 0, 0) & 0xFFFFFF, 0x0000FFu);  // keyed in the skin image: the parent shows
  EXPECT_EQ(GetPixel32(c, 39, 29) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(GetPixel32(c, 1, 0) & 0xFFFFFF, 0x00FF00u);  // opaque border pixel: kept
  EXPECT_EQ(GetPixel32(c, 20, 15) & 0xFFFFFF, 0x00FF00u);
  // In dialog mode nothing is touched.
  FillRectWithColor(c->Canvas()->Handle(), TRect{0, 0, c->Width(), c->Height()}, 0x00FF00);
  h->DlgMode = true;
  PaintBorderCorners(d.get(), 0, h);
  EXPECT_EQ(GetPixel32(c, 0, 0) & 0xFFFFFF, 0x00FF00u);
  FreeWndHandler(h);
}

// A cache painted from the skin takes the parent's background into its border image's keyed corners only outside
// dialog mode (a dialog child is painted from the skin when the skin has no border colour for the plain frame).
TEST_F(HandlerUtilsTest, DialogModeCacheLeavesTheBordersCornersAsTheImageHasThem) {
  ActivateSkin();
  manager->SkinPalette()[static_cast<std::size_t>(TacPaletteColors::pcBorder)] = 0xFF00FF;
  gParentColor = 0xFF0000;  // blue as 0xBBGGRR
  std::uint32_t corner[2], border[2], face[2];
  for (bool dialog : {false, true}) {
    auto d = DataFor(u"BUTTON", child);
    PrepareCtrlCache(d.get(), child, dialog);
    ASSERT_EQ(d->FCacheBmp->Width(), 40);
    corner[dialog] = GetPixel32(d->FCacheBmp, 0, 0) & 0xFFFFFF;
    border[dialog] = GetPixel32(d->FCacheBmp, 1, 0) & 0xFFFFFF;
    face[dialog] = GetPixel32(d->FCacheBmp, 20, 15) & 0xFFFFFF;
  }
  EXPECT_EQ(corner[false], 0x0000FFu);
  EXPECT_EQ(corner[true], face[true]);     // the control's own background, under the keyed pixel
  EXPECT_EQ(border[true], border[false]);  // the border itself as outside dialog mode
}

// Where nothing of a background can show through, the corners keep what the cache holds: a parent whose colour is
// the key colour itself, and a window without a parent.
TEST_F(HandlerUtilsTest, CornersStayWhereNoBackgroundShowsThrough) {
  ActivateSkin();
  const HWND alone = win::CreateWindowExW(0, u"HandlerTestPlain", u"", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 40, 30,
                                          nullptr, nullptr, nullptr, nullptr);
  gParentColor = 0xFF00FF;
  for (HWND wnd : {child, alone}) {
    SCOPED_TRACE(wnd == child ? "key-coloured parent" : "no parent");
    std::unique_ptr<TsCommonData> d;
    TacMainWnd* h = GreenButtonCache(wnd, d);
    TBitmap* c = d->FCacheBmp;
    PaintBorderCorners(d.get(), 0, h);
    EXPECT_EQ(GetPixel32(c, 0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(GetPixel32(c, 39, 29) & 0xFFFFFF, 0x00FF00u);
    FreeWndHandler(h);
  }
  win::DestroyWindow(alone);
}

}  // namespace
