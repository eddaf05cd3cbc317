// Skinned menus with the generated test skin: hooking and unhooking the item handlers, item kinds and measures,
// the extra line of the skin-selection menu, popup items painted over the cached background (selected, normal,
// disabled, checked, divider and caption items), a menu-bar item over the form's menu line, and the popup window
// shaped and framed from the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/forms/imglist.h"
#include "platform/forms/menus.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sPageControl.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acMnuWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acAlphaImageList.h"
#include "tests/platform/win/support/locale.h"
#include "tests/skin/forms/support/formfixture.h"

using namespace skin;
using forms::TMenuItem;
using forms::TOwnerDrawState;
using forms::TOwnerDrawStateFlag;

namespace {

// Section colours as 0xRRGGBB; the skin's files take them as TColor (see formtest::Bgr).
constexpr std::uint32_t kMenuRgb = 0x336699, kIcoRgb = 0x88AA44, kCaptionRgb = 0x5522CC, kLineRgb = 0x224466;
constexpr std::uint32_t kItemRgb = 0xF0F0F0, kItemHotRgb = 0x333399;  // the test skin's MENUITEM
constexpr std::uint32_t kBorderRgb = 0x808080;                        // its BORDERCOLOR (pcBorder)

class MenuTest : public formtest::FormTest {
 protected:
  // Metrics: the skin's global metric lines in place of its title height line.
  void StartMenus(const std::string& Extra = "", const std::string& Metrics = "TITLEHEIGHT=24\r\n") {
    testskin::Skin s = testskin::StandardSkin();
    s.options = formtest::Replace(s.options, "TITLEHEIGHT=24\r\n", Metrics);
    // The check mark: the master bitmap's 16 x 16 navy square.
    s.options = formtest::Replace(s.options, "[GLOBALINFO]\r\n", "[GLOBALINFO]\r\nCHECK=@0000@0000@0016@0016@1@0\r\n");
    s.options += "[MAINMENU]\r\nCOLOR=" + formtest::Bgr(kMenuRgb) + "\r\n[ICOLINE]\r\nCOLOR=" + formtest::Bgr(kIcoRgb) +
                 "\r\n[MENUCAPTION]\r\nCOLOR=" + formtest::Bgr(kCaptionRgb) +
                 "\r\nFONTCOLOR=0\r\n[MENULINE]\r\nCOLOR=" + formtest::Bgr(kLineRgb) + "\r\nFONTCOLOR=0\r\n" + Extra;
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(s, rtl::StringToUtf8(dir), "Menus");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Menus");
    ASSERT_TRUE(manager->IsActive());
    painter = dynamic_cast<TsSkinableMenus*>(manager->SkinableMenus());
    ASSERT_NE(painter, nullptr);
  }
  void TearDown() override {
    ClearMenuInfos();
    formtest::FormTest::TearDown();
  }
  static TMenuItem* Add(TMenuItem* Parent, const String& Caption) {
    auto* item = new TMenuItem(Parent);
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
  }
  forms::TPopupMenu* NewPopup(std::initializer_list<const char16_t*> Captions) {
    auto* menu = new forms::TPopupMenu(forms::Application);
    for (const char16_t* c : Captions) Add(menu->Items(), c);
    return menu;
  }
  // Measures an item as the platform asks for it.
  std::pair<int, int> Measure(TMenuItem* Item) {
    forms::TBitmap* b = NewBitmap32(10, 10);
    int w = 0, h = 0;
    Item->OnMeasureItem(Item, b->Canvas(), w, h);
    b->Free();
    return {w, h};
  }
  static std::uint32_t Px(forms::TBitmap* Bmp, int X, int Y) { return GetPixel32(Bmp, X, Y) & 0xFFFFFF; }

  TsSkinableMenus* painter = nullptr;
};

TEST_F(MenuTest, HookingKeepsHandlersItemsHaveAndUnhookingRemovesOnlyThePaintersOwn) {
  StartMenus();
  forms::TPopupMenu* menu = NewPopup({u"Open", u"Own"});
  TMenuItem* sub = Add(menu->Items()->Items(0), u"Deep");
  TMenuItem* own = menu->Items()->Items(1);
  int ownCalls = 0;
  own->OnMeasureItem = [&](TObject*, forms::TCanvas*, int&, int&) { ++ownCalls; };
  painter->HookPopupMenu(menu, true);
  EXPECT_TRUE(painter->HasPopupHandlers(menu->Items()->Items(0)));
  EXPECT_TRUE(painter->HasPopupHandlers(sub)) << "items at every depth";
  EXPECT_TRUE(own->OnAdvancedDrawItem);
  Measure(own);
  EXPECT_EQ(ownCalls, 1) << "the item's own measure stays";
  EXPECT_TRUE(menu->OwnerDraw());
  EXPECT_TRUE(menu->MenuAnimation().Contains(forms::TMenuAnimationFlag::maNone));

  painter->HookPopupMenu(menu, false);
  EXPECT_FALSE(menu->Items()->Items(0)->OnMeasureItem);
  EXPECT_FALSE(sub->OnAdvancedDrawItem);
  EXPECT_FALSE(own->OnAdvancedDrawItem);
  ASSERT_TRUE(own->OnMeasureItem);
  Measure(own);
  EXPECT_EQ(ownCalls, 2);
  EXPECT_FALSE(menu->OwnerDraw());
  EXPECT_FALSE(menu->MenuAnimation().Contains(forms::TMenuAnimationFlag::maNone));

  // A main menu: its top-level items are menu-bar items, their sub-items popup items.
  auto* bar = new forms::TMainMenu(forms::Application);
  TMenuItem* file = Add(bar->Items(), u"&File");
  TMenuItem* exit = Add(file, u"Exit");
  painter->InitMenuLine(bar, true);
  painter->HookItem(bar->Items(), true);
  EXPECT_TRUE(file->OnAdvancedDrawItem);
  EXPECT_FALSE(painter->HasPopupHandlers(file));
  EXPECT_TRUE(painter->HasPopupHandlers(exit));
  painter->InitMenuLine(bar, false);
  EXPECT_FALSE(file->OnAdvancedDrawItem);
  EXPECT_FALSE(bar->OwnerDraw());
  bar->Free();
  menu->Free();
}

TEST_F(MenuTest, ItemKindsAndHeights) {
  StartMenus();
  struct Case {
    const char16_t* caption;
    TsMenuItemType kind;
  };
  for (const Case c : {Case{u"-", TsMenuItemType::smDivider}, Case{u"-Title-", TsMenuItemType::smCaption},
                       Case{u"-x", TsMenuItemType::smNormal}, Case{u"Open", TsMenuItemType::smNormal}})
    EXPECT_EQ(MenuItemKind(c.caption), c.kind) << rtl::StringToUtf8(c.caption);

  forms::TPopupMenu* menu = NewPopup({u"Open", u"-", u"-Title-", u""});
  auto* images = new forms::TImageList(menu);
  images->SetSize(32, 32);
  painter->HookPopupMenu(menu, true);
  const auto [openW, openH] = Measure(menu->Items()->Items(0));
  EXPECT_EQ(Measure(menu->Items()->Items(1)).second, 2);
  const int captionH = Measure(menu->Items()->Items(2)).second;
  EXPECT_GE(openH, 16 + 2 * 2 + 2) << "at least the 16-pixel glyph square";
  EXPECT_EQ(Measure(menu->Items()->Items(3)).first, 2 * 16 + 3 * 2 + 8) << "without text: glyph columns and spacing";
  menu->SetImages(images);
  EXPECT_EQ(Measure(menu->Items()->Items(0)).second, 32 + 2 * 2 + 2) << "the menu's image height";
  EXPECT_EQ(Measure(menu->Items()->Items(2)).second, captionH) << "a caption item has no glyph";
  EXPECT_GT(Measure(menu->Items()->Items(0)).first, openW + 2 * 15) << "two glyph columns";
  menu->Free();
}

// Scaled to 150 %, a menu's images take their room at the menu's PPI: the glyph column of popup items, where the
// library's list draws its image at that PPI, centred, and the width of menu-bar items.
TEST_F(MenuTest, ImagesTakeTheirRoomAtTheMenusPPI) {
  StartMenus();
  manager->Options()->SetScaleMode(TacScaleMode::sm150);
  forms::TPopupMenu* popup = NewPopup({u"Open"});
  auto* images = new TsAlphaImageList(popup);
  images->AfterConstruction();
  images->SetSize(32, 32);
  constexpr std::uint32_t kImageRgb = 0x118833;
  forms::TBitmap* image = NewBitmap32(32, 32);
  FillColorRect(image, TRect{0, 0, 32, 32}, 0x338811 /* kImageRgb as 0xBBGGRR */, 255);
  images->Add(image, nullptr);
  image->Free();
  popup->SetImages(images);
  painter->HookPopupMenu(popup, true);
  TMenuItem* open = popup->Items()->Items(0);
  open->SetImageIndex(0);
  const auto [w, h] = Measure(open);
  ASSERT_EQ(painter->PPI, 144);
  EXPECT_EQ(h, 48 + 2 * painter->GetMargin() + 2);
  forms::TBitmap* canvas = NewBitmap32(w, h);
  open->OnAdvancedDrawItem(open, canvas->Canvas(), TRect{0, 0, w, h}, {});
  const int left = (48 + painter->GetMargin() + painter->GetSpacing() - 48) / 2;
  EXPECT_EQ(Px(canvas, left, h / 2), kImageRgb);
  EXPECT_NE(Px(canvas, left - 1, h / 2), kImageRgb);
  canvas->Free();

  auto* bar = new forms::TMainMenu(popup);
  TMenuItem* file = Add(bar->Items(), u"File");
  painter->InitMenuLine(bar, true);
  const int plain = Measure(file).first;
  bar->SetImages(images);
  file->SetImageIndex(0);
  EXPECT_EQ(Measure(file).first, plain + 48 + 6);
  popup->Free();
}

TEST_F(MenuTest, OnlyTheSkinSelectionMenuGetsTheExtraLineAndOnlyWhenItIsOn) {
  StartMenus();
  struct Case {
    bool useExtraLine;
    const char16_t* firstName;
    int extra;
  };
  int plainSecond = -1, plainThird = -1;
  for (const Case c : {Case{false, u"Other", 0}, Case{true, u"Other", 0}, Case{false, u"SkinSelectItem", 0},
                       Case{true, u"SkinSelectItem", 32}}) {
    SCOPED_TRACE(rtl::StringToUtf8(c.firstName) + (c.useExtraLine ? " on" : " off"));
    ClearMenuInfos();
    manager->MenuSupport()->SetUseExtraLine(c.useExtraLine);
    forms::TPopupMenu* menu = NewPopup({u"First", u"Second", u"Third"});
    menu->Items()->Items(0)->SetName(c.firstName);
    menu->Items()->Items(2)->SetBreak(forms::TMenuBreak::mbBreak);
    painter->HookPopupMenu(menu, true);
    Measure(menu->Items()->Items(0));
    const int second = Measure(menu->Items()->Items(1)).first;
    const int third = Measure(menu->Items()->Items(2)).first;
    if (plainSecond < 0) plainSecond = second, plainThird = third;
    EXPECT_EQ(second, plainSecond + c.extra) << "items of the first column are widened";
    EXPECT_EQ(third, plainThird) << "the second column is not";
    menu->Free();
  }
}

TEST_F(MenuTest, ExtraLineIsPaintedAlongTheSkinSelectionMenuWithItsCaptionFreeOfHotkeyMarks) {
  constexpr std::uint32_t kExtraRgb = 0x7733AA;
  StartMenus("[EXTRALINE]\r\nCOLOR=" + formtest::Bgr(kExtraRgb) + "\r\nFONTCOLOR=16777215\r\n");
  manager->MenuSupport()->SetUseExtraLine(true);
  manager->OnGetPopupLineData = [](forms::TMenuItem*, String&, String& Caption, forms::TBitmap*&, bool&) {
    Caption = u"Sk&ins";
  };
  forms::TPopupMenu* menu = NewPopup({u"Styles", u"One"});
  menu->Items()->Items(0)->SetName(u"SkinSelectItem");
  painter->HookPopupMenu(menu, true);
  const auto [w, h] = Measure(menu->Items()->Items(0));
  Measure(menu->Items()->Items(1));
  forms::TBitmap* canvas = NewBitmap32(w, 2 * h);
  TMenuItem* item = menu->Items()->Items(1);
  item->OnAdvancedDrawItem(item, canvas->Canvas(), TRect{0, h, w, 2 * h}, {});
  ASSERT_EQ(MenuInfos.size(), 1u);
  forms::TBitmap* image = MenuInfos[0]->Bmp;
  EXPECT_TRUE(MenuInfos[0]->HaveExtraLine);
  EXPECT_EQ(ExtraCaption, u"Skins");
  EXPECT_EQ(Px(image, 1, 1), kExtraRgb) << "the line runs down the menu's left side";
  EXPECT_EQ(Px(image, 31, 1), kExtraRgb);
  EXPECT_EQ(Px(image, 32, 1), kIcoRgb) << "the icon column follows it";
  // The caption runs up the line, centred across it.
  int lo = image->Width(), hi = -1;
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x)
      if (Px(image, x, y) == 0xFFFFFF) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  ASSERT_GE(hi, lo) << "the caption is written";
  EXPECT_GE(lo, 1);
  EXPECT_LE(hi, 31);
  // The text's cell is centred; its ink, with no descender, lies a little towards the top of the letters.
  EXPECT_NEAR((lo + hi) / 2.0, 16, 3) << lo << ".." << hi;
  // The item starts after the line: its own background lies right of it.
  EXPECT_EQ(Px(canvas, 40, h + h / 2), kItemRgb);
  canvas->Free();
  menu->Free();
}

// On a system written from right to left, a menu laid out that way has its extra line on the right, with its caption
// in it, and its items' backgrounds left of the line.
TEST_F(MenuTest, ARightToLeftMenuHasItsExtraLineOnTheRight) {
  constexpr std::uint32_t kExtraRgb = 0x7733AA;
  StartMenus("[EXTRALINE]\r\nCOLOR=" + formtest::Bgr(kExtraRgb) + "\r\nFONTCOLOR=16777215\r\n");
  manager->MenuSupport()->SetUseExtraLine(true);
  manager->OnGetPopupLineData = [](forms::TMenuItem*, String&, String& Caption, forms::TBitmap*&, bool&) {
    Caption = u"Skins";
  };
  wintest::ScopedLocale locale("he_IL.UTF-8");
  forms::TPopupMenu* menu = NewPopup({u"Styles", u"One", u"-Head-"});
  menu->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  menu->Items()->Items(0)->SetName(u"SkinSelectItem");
  menu->Items()->Items(1)->SetShortCut(forms::ShortCut(win::VK_F4, {}));
  painter->HookPopupMenu(menu, true);
  const auto [w, h] = Measure(menu->Items()->Items(0));
  Measure(menu->Items()->Items(1));
  const int hc = Measure(menu->Items()->Items(2)).second;
  forms::TBitmap* canvas = NewBitmap32(w, 2 * h + hc);
  TMenuItem* item = menu->Items()->Items(1);
  item->OnAdvancedDrawItem(item, canvas->Canvas(), TRect{0, h, w, 2 * h}, {});
  TMenuItem* head = menu->Items()->Items(2);
  head->OnAdvancedDrawItem(head, canvas->Canvas(), TRect{0, 2 * h, w, 2 * h + hc}, {});
  ASSERT_EQ(MenuInfos.size(), 1u);
  forms::TBitmap* image = MenuInfos[0]->Bmp;
  const int W = image->Width();
  EXPECT_EQ(Px(image, W - 2, 1), kExtraRgb);
  EXPECT_EQ(Px(image, W - 32, 1), kExtraRgb);
  EXPECT_EQ(Px(image, W - 33, 1), kIcoRgb) << "the icon column lies left of it";
  EXPECT_EQ(Px(image, 1, 1), kMenuRgb);
  // The caption is written in the line where it now lies.
  auto white = [&](int From, int To) {
    int n = 0;
    for (int y = 0; y < image->Height(); ++y)
      for (int x = From; x < To; ++x) n += Px(image, x, y) == 0xFFFFFF;
    return n;
  };
  EXPECT_GT(white(W - 32, W), 0);
  EXPECT_EQ(white(0, W - 32), 0);
  EXPECT_EQ(Px(canvas, w - 30, h + h / 2), kExtraRgb);
  // The shortcut stands at the item's left, twice the skin's spacing in.
  int lo = w;
  for (int y = h; y < 2 * h; ++y)
    for (int x = 0; x < w; ++x)
      if (Px(canvas, x, y) != kItemRgb) lo = std::min(lo, x);
  EXPECT_GE(lo, 2 * painter->sd->Spacing);
  EXPECT_LE(lo, 2 * painter->sd->Spacing + 4);
  // A caption item's section keeps off the line too.
  EXPECT_EQ(Px(canvas, 1, 2 * h + 1), kCaptionRgb);
  EXPECT_EQ(Px(canvas, w - 30, 2 * h + 1), kExtraRgb);
  canvas->Free();
  menu->Free();
  manager->OnGetPopupLineData = nullptr;
}

// The extra line's handler may paint the line in another section of the skin, or hide the line: the menu is then
// built as any other, and a glyph it gave is let go.
TEST_F(MenuTest, ExtraLineHandlerMayChangeTheLinesSectionOrHideIt) {
  constexpr std::uint32_t kExtraRgb = 0x7733AA, kOtherRgb = 0x22AA44;
  StartMenus("[EXTRALINE]\r\nCOLOR=" + formtest::Bgr(kExtraRgb) + "\r\nFONTCOLOR=16777215\r\n[OTHERLINE]\r\nCOLOR=" +
             formtest::Bgr(kOtherRgb) + "\r\nFONTCOLOR=16777215\r\n");
  manager->MenuSupport()->SetUseExtraLine(true);
  struct Case {
    const char* name;
    const char16_t* section;  // nullptr: keep the preset one
    bool visible;
    std::uint32_t atLeft;  // the image's pixel at (1, 1)
    int widened;
  } cases[] = {{"preset", nullptr, true, kExtraRgb, 32},
               {"other section", u"OTHERLINE", true, kOtherRgb, 32},
               {"hidden", nullptr, false, kIcoRgb, 0}};
  int plain = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMenuInfos();
    String presetSection;
    forms::TMenuItem* seenFirst = nullptr;
    manager->OnGetPopupLineData = [&](forms::TMenuItem* First, String& Section, String&, forms::TBitmap*& Glyph,
                                      bool& Visible) {
      seenFirst = First;
      presetSection = Section;
      if (c.section) Section = c.section;
      Glyph = new forms::TBitmap;
      Glyph->SetSize(8, 8);
      Visible = c.visible;
    };
    forms::TPopupMenu* menu = NewPopup({u"Styles", u"One"});
    menu->Items()->Items(0)->SetName(u"SkinSelectItem");
    painter->HookPopupMenu(menu, true);
    const auto [w, h] = Measure(menu->Items()->Items(0));
    const int second = Measure(menu->Items()->Items(1)).first;
    forms::TBitmap* canvas = NewBitmap32(w, 2 * h);
    TMenuItem* item = menu->Items()->Items(1);
    item->OnAdvancedDrawItem(item, canvas->Canvas(), TRect{0, h, w, 2 * h}, {});
    ASSERT_EQ(MenuInfos.size(), 1u);
    EXPECT_EQ(seenFirst, menu->Items()->Items(0));
    EXPECT_EQ(presetSection, u"EXTRALINE");
    EXPECT_EQ(MenuInfos[0]->HaveExtraLine, c.visible);
    EXPECT_EQ(Px(MenuInfos[0]->Bmp, 1, 1), c.atLeft);
    EXPECT_EQ(ExtraGlyph, nullptr) << "the glyph is let go once drawn, or at once when the line is hidden";
    if (plain < 0) plain = second - c.widened;
    EXPECT_EQ(second, plain + c.widened);
    canvas->Free();
    menu->Free();
  }
  manager->OnGetPopupLineData = nullptr;
}

// Popup items painted onto a canvas of their own, as the platform's owner drawing does, without a menu window.
class PopupPaintTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    StartMenus();
    menu = NewPopup({u"Selected", u"Normal", u"-", u"-Head-", u"Disabled", u"Checked"});
    menu->Items()->Items(4)->SetEnabled(false);
    menu->Items()->Items(5)->SetChecked(true);
    LayOut();
  }
  // Hooks the menu and stands its items one under another on a canvas, each as wide as the widest.
  void LayOut() {
    painter->HookPopupMenu(menu, true);
    rects.clear();
    width = 0;
    int y = 0;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      const auto [w, h] = Measure(menu->Items()->Items(i));
      width = std::max(width, w);
      rects.push_back(TRect{0, y, 0, y + h});
      y += h;
    }
    for (TRect& r : rects) r.right = width;
    canvasBmp = NewBitmap32(width, y);
  }
  void TearDown() override {
    canvasBmp->Free();
    menu->Free();
    MenuTest::TearDown();
  }
  void Draw(int Index, TOwnerDrawState State = {}) {
    TMenuItem* item = menu->Items()->Items(Index);
    item->OnAdvancedDrawItem(item, canvasBmp->Canvas(), rects[static_cast<size_t>(Index)], State);
  }
  // A pixel at the right end of an item, away from its text.
  std::uint32_t Right(int Index) { return Px(canvasBmp, width - 4, (rects[Index].top + rects[Index].bottom) / 2); }
  forms::TPopupMenu* menu = nullptr;
  std::vector<TRect> rects;
  int width = 0;
  forms::TBitmap* canvasBmp = nullptr;
};

TEST_F(PopupPaintTest, ItemsArePaintedOverOneCachedBackgroundInTheirStates) {
  Draw(0, {TOwnerDrawStateFlag::odSelected});
  ASSERT_EQ(MenuInfos.size(), 1u);
  forms::TBitmap* image = MenuInfos[0]->Bmp;
  ASSERT_NE(image, nullptr);
  // The background: the menu section with the icon column at its left, inside the (borderless) frame; the manager,
  // made in code, names the icon column's default section.
  EXPECT_EQ(Px(image, image->Width() - 2, image->Height() - 2), kMenuRgb);
  EXPECT_EQ(Px(image, 2, image->Height() / 2), kIcoRgb);
  EXPECT_EQ(GlyphColumnWidth, 16 + 2 + 8);
  for (int i = 1; i < menu->Items()->Count(); ++i) Draw(i);
  EXPECT_EQ(MenuInfos.size(), 1u);
  EXPECT_EQ(MenuInfos[0]->Bmp, image) << "the background is built once per menu";
  EXPECT_TRUE(MenuInfos[0]->ItemsIterated);

  EXPECT_EQ(Right(0), kItemHotRgb);
  EXPECT_EQ(Right(1), kItemRgb);
  // The divider: a line in the skin's border colour on its top row, the image background below it.
  EXPECT_EQ(Px(canvasBmp, width / 2, rects[2].top), kBorderRgb);
  EXPECT_EQ(Px(canvasBmp, width / 2, rects[2].top + 1), Px(image, 3 + width / 2, 3 + rects[2].top + 1));
  // It starts past the icon column and the skin's spacing.
  const int lineFrom = painter->GetMargin() + painter->sd->Spacing + GlyphColumnWidth;
  EXPECT_EQ(Px(canvasBmp, lineFrom, rects[2].top), kBorderRgb);
  EXPECT_NE(Px(canvasBmp, lineFrom - 1, rects[2].top), kBorderRgb);
  EXPECT_EQ(Right(3), kCaptionRgb);
  // The disabled item is mixed toward the background.
  EXPECT_NE(Right(4), kItemRgb);
  EXPECT_NE(Right(4), Px(image, 3 + width - 4, 3 + (rects[4].top + rects[4].bottom) / 2));
  // Only the checked item shows the skin's check mark, centred in the glyph column.
  const int column = 16 + 2 + 8;
  auto centre = [&](int Index) { return Px(canvasBmp, column / 2, (rects[Index].top + rects[Index].bottom) / 2); };
  EXPECT_EQ(centre(1), kItemRgb);
  EXPECT_EQ(centre(5), testskin::MasterPixel(8, 8));

  ClearMenuInfos();
  EXPECT_TRUE(MenuInfos.empty());
}

// The keys reach grayed items: the one holding the selection shows it with the lit plate, its text staying grey
// (never the lit item's white).
TEST_F(PopupPaintTest, AGrayedItemHoldingTheSelectionShowsTheLitPlateWithGreyText) {
  const TOwnerDrawState grayed{TOwnerDrawStateFlag::odGrayed, TOwnerDrawStateFlag::odDisabled};
  Draw(4, grayed);
  const std::uint32_t plain = Right(4);
  Draw(4, grayed + TOwnerDrawState{TOwnerDrawStateFlag::odSelected});
  // The disabled blend of a pixel with itself may round a channel down by one.
  auto plate = [](std::uint32_t p) {
    for (int shift : {0, 8, 16})
      if (((kItemHotRgb >> shift) & 0xFF) - ((p >> shift) & 0xFF) > 1u) return false;
    return true;
  };
  EXPECT_NE(Right(4), plain);
  EXPECT_TRUE(plate(Right(4))) << std::hex << Right(4);
  const TRect& r = rects[4];
  int text = 0, white = 0;
  for (int y = r.top + 2; y < r.bottom - 2; ++y)
    for (int x = 0; x < width - 4; ++x) {
      const std::uint32_t p = Px(canvasBmp, x, y);
      if (plate(p)) continue;
      ++text;
      white += ((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 > 200;
    }
  EXPECT_GT(text, 20);
  EXPECT_EQ(white, 0);
}

// A menu laid out from right to left, on a system written that way, is mirrored: the icon column and the check mark
// on the right, the text ending at the column, a divider's line starting at the left margin.
TEST_F(PopupPaintTest, ARightToLeftMenuOnARightToLeftSystemIsMirrored) {
  struct {
    const char* locale;
    forms::TBiDiMode bidi;
    bool mirrored;
  } cases[] = {{"ar_EG.UTF-8", forms::TBiDiMode::bdRightToLeft, true},
               {"ar_EG.UTF-8", forms::TBiDiMode::bdLeftToRight, false},
               {"en_GB.UTF-8", forms::TBiDiMode::bdRightToLeft, false}};
  const int column = 16 + 2 + 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.mirrored ? " mirrored" : " not mirrored"));
    wintest::ScopedLocale locale(c.locale);
    ClearMenuInfos();
    menu->SetBiDiMode(c.bidi);
    for (int i = 0; i < menu->Items()->Count(); ++i) Draw(i);
    ASSERT_EQ(MenuInfos.size(), 1u);
    forms::TBitmap* image = MenuInfos[0]->Bmp;
    const int W = image->Width(), H = image->Height();
    EXPECT_EQ(Px(image, c.mirrored ? W - 3 : 2, H / 2), kIcoRgb);
    EXPECT_EQ(Px(image, c.mirrored ? 2 : W - 3, H / 2), kMenuRgb);
    // The check mark stands in the column on its side only.
    const std::uint32_t mark = testskin::MasterPixel(8, 8);
    int markLeft = 0, markRight = 0;
    for (int y = rects[5].top; y < rects[5].bottom; ++y)
      for (int x = 0; x < column; ++x) {
        markLeft += Px(canvasBmp, x, y) == mark;
        markRight += Px(canvasBmp, width - 1 - x, y) == mark;
      }
    EXPECT_GT(c.mirrored ? markRight : markLeft, 0);
    EXPECT_EQ(c.mirrored ? markLeft : markRight, 0);
    EXPECT_EQ(Px(canvasBmp, 4, rects[2].top) == kBorderRgb, c.mirrored);
    // The text of "Normal" starts right after the column, or ends right before it.
    int lo = width, hi = -1;
    for (int y = rects[1].top; y < rects[1].bottom; ++y)
      for (int x = 0; x < width; ++x)
        if (Px(canvasBmp, x, y) != kItemRgb) lo = std::min(lo, x), hi = std::max(hi, x);
    const int inset = 16 + 2 * 2 + 8;
    if (c.mirrored) {
      EXPECT_LT(hi, width - inset);
      EXPECT_GE(hi, width - inset - 4);
    } else {
      EXPECT_GE(lo, inset);
      EXPECT_LE(lo, inset + 4);
    }
  }
}

// A control left hovered by the menu it opened is let go by the first item painted: the hints a press switched off
// come back, the control hears that the mouse left it, and nothing more happens for the next items.
TEST_F(PopupPaintTest, PaintingLetsGoOfTheControlThatOpenedTheMenu) {
  struct LeaveProbe : forms::TGraphicControl {
    using forms::TGraphicControl::TGraphicControl;
    void WndProc(forms::TMessage& M) override {
      if (M.Msg == forms::CM_MOUSELEAVE) ++leaves;
      forms::TGraphicControl::WndProc(M);
    }
    int leaves = 0;
  };
  auto* probe = new LeaveProbe(nullptr);
  forms::Application->SetShowHint(true);
  SuppressButtonHints();  // as a press does
  ASSERT_FALSE(forms::Application->ShowHint());
  HoverControl = probe;
  Draw(0, {TOwnerDrawStateFlag::odSelected});
  EXPECT_EQ(HoverControl, nullptr);
  EXPECT_EQ(probe->leaves, 1);
  EXPECT_TRUE(forms::Application->ShowHint());
  Draw(1);
  EXPECT_EQ(probe->leaves, 1);
  // Hints switched off by the application itself stay off.
  forms::Application->SetShowHint(false);
  HoverControl = probe;
  Draw(1);
  EXPECT_EQ(probe->leaves, 2);
  EXPECT_FALSE(forms::Application->ShowHint());
  forms::Application->SetShowHint(true);
  probe->Free();
}

TEST_F(PopupPaintTest, ItemTextTakesTheColourOfItsState) {
  // The test skin's MENUITEM: text black normally, white on the hot (selected) item; a short cut's text too.
  for (int i : {0, 1})
    menu->Items()->Items(i)->SetShortCut(
        forms::ShortCut(win::VK_F4, forms::TShiftState{forms::TShiftStateFlag::ssAlt}));
  Draw(0, {TOwnerDrawStateFlag::odSelected});
  Draw(1);
  struct Case {
    int item;
    std::uint32_t plate;
    bool light;
  };
  for (const Case& c : {Case{0, kItemHotRgb, true}, Case{1, kItemRgb, false}}) {
    SCOPED_TRACE(c.item);
    const TRect& r = rects[static_cast<size_t>(c.item)];
    int text = 0, wrong = 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = width / 2; x < width - 4; ++x) {
        const std::uint32_t p = Px(canvasBmp, x, y);
        if (p == c.plate) continue;
        ++text;
        const int grey = ((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        const int plate = ((c.plate >> 16) + ((c.plate >> 8) & 0xFF) + (c.plate & 0xFF)) / 3;
        wrong += c.light ? grey < plate : grey > plate;  // anti-aliased text lies between the plate and its colour
      }
    EXPECT_GT(text, 20);
    EXPECT_EQ(wrong, 0);
  }
}

// Where an item's text stands: a caption that begins with a backspace is written against the right edge (six blanks
// in from it); the text after a Tab stands at the right while the text before it keeps the left.
TEST_F(PopupPaintTest, BackspaceAndTabPlaceAnItemsTextRight) {
  canvasBmp->Free();
  menu->Free();
  menu = NewPopup({u"Normal", u"\bNormal", u"Normal\tTail", u"An item long enough to leave room on the right"});
  LayOut();
  for (int i = 0; i < 3; ++i) Draw(i);
  const int column = 16 + 2 + 8;
  // The first and last column holding ink of the item's text.
  auto ink = [&](int Index) {
    const TRect& r = rects[static_cast<size_t>(Index)];
    int from = width, to = -1;
    for (int yy = r.top + 2; yy < r.bottom - 2; ++yy)
      for (int x = column + 2; x < width - 2; ++x)
        if (Px(canvasBmp, x, yy) != kItemRgb) {
          from = std::min(from, x);
          to = std::max(to, x);
        }
    return std::pair{from, to};
  };
  const auto plain = ink(0), right = ink(1), tab = ink(2);
  ASSERT_LT(plain.first, plain.second);
  EXPECT_GT(right.first, plain.second + 40);
  EXPECT_EQ(right.second - right.first, plain.second - plain.first);
  EXPECT_NEAR(tab.first, plain.first, 1);
  EXPECT_GT(tab.second, right.second);
}

// The application may give an item another font when it is measured and painted; a colour of its own is the colour
// its text is written in.
TEST_F(PopupPaintTest, TheManagersItemDataHandlerMayChangeAnItemsFontAndColour) {
  TMenuItem* normal = menu->Items()->Items(1);
  const auto [plainW, plainH] = Measure(normal);
  std::vector<TOwnerDrawState> asked;
  manager->OnGetPopupItemData = [&](rtl::TObject* Sender, TMenuItem* Item, TOwnerDrawState State,
                                    TacMenuItemData& Data) {
    EXPECT_EQ(Sender, manager);
    if (Item != normal) return;
    asked.push_back(State);
    Data.Font->SetHeight(Data.Font->Height() * 2);
    Data.Font->SetColor(0x0000FF);  // red
  };
  const auto [bigW, bigH] = Measure(normal);
  EXPECT_GT(bigW, plainW);
  EXPECT_GT(bigH, plainH);
  rects[1].bottom = rects[1].top + plainH;  // the canvas keeps the plain measures
  Draw(1, {TOwnerDrawStateFlag::odFocused});
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.front(), TOwnerDrawState{}) << "measured";
  EXPECT_EQ(asked.back(), TOwnerDrawState{TOwnerDrawStateFlag::odFocused}) << "painted";
  int red = 0;
  for (int y = rects[1].top; y < rects[1].bottom; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t px = Px(canvasBmp, x, y);
      const int r = static_cast<int>(px >> 16), g = (px >> 8) & 0xFF, b = px & 0xFF;
      red += r > 2 * g + 40 && r > 2 * b + 40;
    }
  EXPECT_GT(red, 10);
  manager->OnGetPopupItemData = nullptr;
}

TEST_F(PopupPaintTest, CacheEntryOfAFreedMenuGoesWithItsFirstItem) {
  Draw(1);
  ASSERT_EQ(MenuInfos.size(), 1u);
  // The painter asked the manager to find the menu window for the item; the message may arrive after the menu is
  // gone.
  menu->Free();
  menu = NewPopup({u"Other"});
  EXPECT_TRUE(MenuInfos.empty());
  Pump();
}

// A skinned form with a menu bar of one item, "File"; the item's rectangle in the form's image.
class MenuBarTest : public MenuTest {
 protected:
  // Menu items see-through when normal: a normal bar item shows the menu line under it.
  void StartBar(bool Bordered) {
    StartMenus(
        "[MENUITEM]\r\nSTATES=2\r\nCOLOR=15790320\r\nTRANSPARENCY=100\r\nHOTCOLOR=10040115\r\n"
        "HOTFONTCOLOR=16777215\r\n",
        Bordered ? "TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n" : "TITLEHEIGHT=24\r\n");
    manager->SetExtendedBorders(Bordered);
    form = NewForm();
    auto* bar = new forms::TMainMenu(form);
    file = Add(bar->Items(), u"&File");
    Add(file, u"Exit");
    form->SetMenu(bar);
    painter->InitMenuLine(bar, true);
    p = Attach(form);
    Pump();
    ASSERT_EQ(p->BorderForm != nullptr, Bordered);
    p->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(p->PaintAll());
    // The provider gives the bar item the painter whenever the platform measures it.
    ASSERT_TRUE(file->OnAdvancedDrawItem);
    // The image has the coordinates of the border window, or of the form's window without one.
    const win::HWND imageWnd = Bordered ? p->BorderForm->AForm->Handle() : form->Handle();
    win::RECT ir{}, wr{};
    ASSERT_TRUE(win::GetMenuItemRect(form->Handle(), bar->Handle(), 0, &ir));
    win::GetWindowRect(imageWnd, &wr);
    drawn = TRect{ir.left - wr.left, ir.top - wr.top, ir.right - wr.left, ir.bottom - wr.top};
    ASSERT_GT(drawn.right, drawn.left);
  }
  forms::TForm* form = nullptr;
  TMenuItem* file = nullptr;
  TsSkinProvider* p = nullptr;
  TRect drawn{};
};

TEST_F(MenuBarTest, MenuBarItemIsPaintedOverTheFormsMenuLineInItsState) {
  StartBar(false);
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const int x = drawn.left + 1, y = drawn.top + 1;  // inside the margin, away from the text
  EXPECT_EQ(Pixel(image, x, y), kLineRgb);
  p->RepaintMenuItem(file, drawn, {TOwnerDrawStateFlag::odSelected});
  EXPECT_EQ(Pixel(image, x, y), kItemHotRgb);
  // Back to normal: the menu line again, not the hot item it was painted over.
  p->RepaintMenuItem(file, drawn, {});
  EXPECT_EQ(Pixel(image, x, y), kLineRgb);
}

// Scaled to 150 %, a glyph of the library's own list, drawn at that scale, stands centred down the bar item.
TEST_F(MenuBarTest, MenuBarItemGlyphOfTheLibrarysListIsCentredAtItsScaledSize) {
  StartBar(false);
  manager->Options()->SetScaleMode(TacScaleMode::sm150);
  auto* images = new TsAlphaImageList(form);
  images->AfterConstruction();
  images->SetSize(8, 8);
  forms::TBitmap* glyph = NewBitmap32(8, 8);
  FillColorRect(glyph, TRect{0, 0, 8, 8}, 0x00C000, 255);
  images->Add(glyph, nullptr);
  glyph->Free();
  form->Menu()->SetImages(images);
  file->SetImageIndex(0);
  p->RepaintMenuItem(file, drawn, {});
  ASSERT_EQ(painter->PPI, 144);
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  auto green = [](std::uint32_t P) { return (P & 0xFF00FF) == 0 && (P >> 8) > 0xA0; };
  // The rows the glyph covers, 3 pixels in from the left (the item's text may fall over part of it).
  int first = -1, last = -1;
  for (int y = drawn.top; y < drawn.bottom; ++y)
    for (int x = drawn.left + 3; x < drawn.left + 3 + 12; ++x)
      if (green(Pixel(image, x, y))) {
        if (first < 0) first = y;
        last = y;
      }
  const int top = drawn.top + (drawn.bottom - drawn.top - 12) / 2;
  EXPECT_EQ(first, top);
  EXPECT_EQ(last, top + 11);
}

// A bar item's glyph stands 3 pixels in from its left, or from its right in a menu laid out from right to left on a
// system written that way.
TEST_F(MenuBarTest, MenuBarItemGlyphStandsOnTheSideTheMenuReadsFrom) {
  StartBar(false);
  forms::TBitmap* glyph = NewBitmap32(8, 8);
  FillColorRect(glyph, TRect{0, 0, 8, 8}, 0x00C000, 255);
  file->SetBitmap(glyph);
  glyph->Free();
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  const int y = (drawn.top + drawn.bottom) / 2;
  auto green = [](std::uint32_t P) { return (P & 0xFF00FF) == 0 && (P >> 8) > 0xA0; };
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    wintest::ScopedLocale locale("ar_EG.UTF-8");
    form->Menu()->SetBiDiMode(rtl ? forms::TBiDiMode::bdRightToLeft : forms::TBiDiMode::bdLeftToRight);
    p->RepaintMenuItem(file, drawn, {});
    EXPECT_EQ(green(Pixel(image, drawn.left + 4, y)), !rtl);
    EXPECT_EQ(green(Pixel(image, drawn.right - 4, y)), rtl);
  }
}

// The layered border window shows the image's alpha: the bar item's text is written opaque into it, not with the
// alpha 0 that plain text output leaves.
TEST_F(MenuBarTest, MenuBarItemTextOnABorderWindowIsOpaque) {
  StartBar(true);
  p->RepaintMenuItem(file, drawn, {});
  forms::TBitmap* image = p->SkinData()->FCacheBmp;
  int text = 0, seeThrough = 0;
  for (int y = drawn.top; y < drawn.bottom; ++y)
    for (int x = drawn.left; x < drawn.right; ++x) {
      const std::uint32_t px = GetPixel32(image, x, y);
      if ((px & 0xFFFFFF) == kLineRgb) continue;
      ++text;
      seeThrough += (px >> 24) != 255;
    }
  EXPECT_GT(text, 10);
  EXPECT_EQ(seeThrough, 0);
}

// Gives each popup-menu window its handler, as the dialog hook does, unless one is attached already.
win::LRESULT MenuWindowHook(int Code, win::WPARAM WParam, win::LPARAM LParam) {
  const auto wnd = reinterpret_cast<win::HWND>(WParam);
  if (Code == win::HCBT_CREATEWND && LParam) {
    const win::CREATESTRUCTW* cs = reinterpret_cast<const win::CBT_CREATEWNDW*>(LParam)->lpcs;
    if (cs && reinterpret_cast<std::uintptr_t>(cs->lpszClass) == 32768 &&
        win::SendMessageW(wnd, SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0) == 0) {
      TacSkinParams p;
      p.SkinSection = u"MAINMENU";
      TacMnuWnd* h = NewWndHandler<TacMnuWnd>(wnd, nullptr, DefaultManager(), p, false);
      h->CtrlHandle = wnd;
      MenuWnds.push_back(h);
    }
  }
  return win::CallNextHookEx(nullptr, Code, WParam, LParam);
}

TEST_F(MenuTest, PopupWindowIsShapedAndFramedFromTheImage) {
  StartMenus();
  win::HHOOK hook = win::SetWindowsHookExW(win::WH_CBT, MenuWindowHook, nullptr, win::GetCurrentThreadId());
  forms::TForm* form = NewForm();
  forms::TPopupMenu* menu = NewPopup({u"One", u"Two"});
  painter->HookPopupMenu(menu, true);
  menu->SetWindowHandle(form->Handle());
  win::HWND popup = nullptr;
  std::uint32_t framePixel = 0;
  win::RECT wr{};
  int regionKind = -1;
  win::HWND timer = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER) return;
    popup = win::FindWindowW(u"#32768", nullptr);
    if (popup) {
      win::GetWindowRect(popup, &wr);
      win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
      regionKind = win::GetWindowRgn(popup, rgn);
      win::RECT box{};
      win::GetRgnBox(rgn, &box);
      // No mask in the skin: the whole rectangle less its top-left pixel.
      EXPECT_FALSE(win::PtInRegion(rgn, 0, 0));
      EXPECT_TRUE(win::PtInRegion(rgn, 1, 0));
      EXPECT_TRUE(win::PtInRegion(rgn, wr.right - wr.left - 1, wr.bottom - wr.top - 1));
      win::DeleteObject(rgn);
      win::HDC dc = win::GetWindowDC(popup);
      // A borderless menu section lets the scroll-window frame shrink to one pixel; the items cover the rest.
      const win::COLORREF c = win::GetPixel(dc, 0, (wr.bottom - wr.top) / 2);
      framePixel = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      win::ReleaseDC(popup, dc);
    }
    win::EndMenu();
  });
  win::SetTimer(timer, 1, 50, nullptr);
  menu->Popup(100, 100);
  win::KillTimer(timer, 1);
  forms::DeallocateHWnd(timer);
  ASSERT_NE(popup, nullptr);
  EXPECT_NE(regionKind, win::ERROR);
  EXPECT_EQ(framePixel, kMenuRgb) << "the frame strips come from the menu image";
  EXPECT_TRUE(MenuWnds.empty()) << "the handlers go with the last menu window";
  EXPECT_TRUE(MenuInfos.empty()) << "and the cached images with it";
  win::UnhookWindowsHookEx(hook);
  menu->Free();
}

// The menus skinned controls open themselves (the page list of a page control, the menu of a menu tab, the drop-down
// of a speed button) are hooked for skinned painting before they show.
TEST_F(MenuTest, MenusThatSkinnedControlsOpenAreHookedBeforeTheyShow) {
  StartMenus("[PAGECONTROL]\r\nCOLOR=" + formtest::Bgr(0x808080) + "\r\n");
  forms::TForm* form = NewForm(forms::TFormBorderStyle::bsSizeable, 400, 300);
  auto* pc = new TsPageControl(form);
  pc->SetParent(form);
  pc->SetBounds(10, 10, 190, 150);
  pc->AfterConstruction();
  for (int i = 0; i < 6; ++i) {
    auto* sheet = new TsTabSheet(pc);
    sheet->SetCaption(u"Tab" + rtl::IntToStr(i));
    sheet->SetPageControl(pc);
  }
  pc->SetActivePageIndex(0);
  forms::TPopupMenu* tabMenu = NewPopup({u"Tab item"});
  pc->GetPage(1)->SetTabType(TacTabType::ttMenu);
  pc->GetPage(1)->SetTabMenu(tabMenu);
  auto* button = new TsSpeedButton(form);
  button->SetParent(form);
  button->SetBounds(200, 10, 60, 30);
  button->AfterConstruction();
  forms::TPopupMenu* dropDown = NewPopup({u"Drop item"});
  button->SetButtonStyle(forms::TToolButtonStyle::tbsDropDown);
  button->SetDropdownMenu(dropDown);
  Pump();
  ASSERT_TRUE(pc->SkinData()->Skinned());
  ASSERT_NE(pc->DropBtn, nullptr);

  int shown = 0;  // every menu closes again as soon as it shows
  const win::HWND closer = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER || !win::FindWindowW(u"#32768", nullptr)) return;
    ++shown;
    win::EndMenu();
  });
  win::SetTimer(closer, 1, 20, nullptr);
  auto hooked = [&](forms::TPopupMenu* Menu) {
    return Menu->OwnerDraw() && Menu->Items()->Count() > 0 && painter->HasPopupHandlers(Menu->Items()->Items(0));
  };
  pc->DropBtn->Click();
  EXPECT_TRUE(hooked(pc->DropBtn->Menu)) << "the page list";
  const TRect tab = pc->GetItemRect(pc->GetPage(1)->TabIndex());
  win::SendMessageW(pc->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON,
                    win::MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  EXPECT_TRUE(hooked(tabMenu)) << "the menu tab's menu";
  button->Perform(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(10, 10));
  EXPECT_TRUE(hooked(dropDown)) << "the speed button's drop-down";
  EXPECT_EQ(shown, 3);
  win::KillTimer(closer, 1);
  forms::DeallocateHWnd(closer);
  tabMenu->Free();
  dropDown->Free();
}

// A skinned control's own popup menu is hooked when the control is asked for its context menu, before the menu
// pops up over it.
TEST_F(MenuTest, ContextMenuOfASkinnedControlIsHookedBeforeItPopsUp) {
  StartMenus();
  forms::TForm* form = NewForm(forms::TFormBorderStyle::bsSizeable, 300, 200);
  auto* panel = new TsPanel(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 120, 80);
  panel->AfterConstruction();
  forms::TPopupMenu* menu = NewPopup({u"Copy", u"Paste"});
  panel->SetPopupMenu(menu);
  Pump();
  ASSERT_TRUE(panel->SkinData()->Skinned());
  ASSERT_FALSE(menu->OwnerDraw());

  bool hookedWhenShown = false;
  const win::HWND closer = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER || !win::FindWindowW(u"#32768", nullptr)) return;
    hookedWhenShown = menu->OwnerDraw() && painter->HasPopupHandlers(menu->Items()->Items(1));
    win::EndMenu();
  });
  win::SetTimer(closer, 1, 20, nullptr);
  win::POINT at{30, 30};
  win::ClientToScreen(panel->Handle(), &at);
  win::SendMessageW(panel->Handle(), win::WM_CONTEXTMENU, reinterpret_cast<win::WPARAM>(panel->Handle()),
                    win::MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(hookedWhenShown);
  win::KillTimer(closer, 1);
  forms::DeallocateHWnd(closer);
  panel->SetPopupMenu(nullptr);
  menu->Free();
}

}  // namespace
