// The MDI client handler against a recording provider link: what reaches the provider when the children are
// arranged, the menus change or the client moves; the scroll questions it answers; with a maximised child or an
// extended-border window the client paints nothing of its own.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/scrollbar.h"
#include "skin/handlers/acMDIWnd.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

constexpr std::uint32_t kImageColor = 0xFF204080, kUntouched = 0xFF010203;

class RecordingLink : public TacMDIProviderLink {
 public:
  bool Animating() override { return false; }
  TBitmap* FormImage() override { return image; }
  TPoint ImageOrigin() override { return TPoint{0, 0}; }
  bool HasBorderForm() override { return borderForm; }
  void MainBackgroundChanged() override { calls.push_back("background"); }
  void ChildrenArranged() override { calls.push_back("arranged"); }
  void WindowMenuChanged() override { calls.push_back("menu"); }
  void RepaintFormFrame() override { calls.push_back("frame"); }
  TBitmap* image = nullptr;
  bool borderForm = false;
  std::vector<std::string> calls;
};

class MDIWndTest : public controltest::SkinnedForm {
 protected:
  void SetUp() override {
    SkinnedForm::SetUp();
    Start(true);
    forms::Application->CreateForm(main);
    main->SetFormStyle(forms::TFormStyle::fsMDIForm);
    main->SetBounds(10, 10, 500, 360);
    main->Show();
    Pump();
    for (int i = 0; i < 2; ++i) {
      auto* c = new forms::TForm(forms::Application);
      c->SetFormStyle(forms::TFormStyle::fsMDIChild);
      c->SetBounds(10 + 30 * i, 10, 150, 100);
      c->Show();
      children.push_back(c);
    }
    Pump();
    data = new TsScrollWndData(main, true);
    data->SetSkinManager(manager);
    data->SetSkinSection(u"FORM");
    data->UpdateIndexes(true);
    ASSERT_TRUE(data->Skinned());
    link.image = NewBitmap32(main->Width(), main->Height());
    FillBitmap(link.image, kImageColor);
    TacSkinParams p;
    p.SkinSection = u"CHECKBOX";
    handler = NewWndHandler<TacMDIWnd>(main->ClientHandle(), nullptr, manager, p);
    handler->FForm = main;
    handler->MDISkinData = data;
    handler->SkinProvider = &link;
  }
  void TearDown() override {
    DetachScrollWndHandler(main->ClientHandle(), true, false, handler);
    data->Free();
    link.image->Free();
    main->Free();
    SkinnedForm::TearDown();
  }
  static void FillBitmap(TBitmap* Bmp, std::uint32_t Pixel) {
    for (int y = 0; y < Bmp->Height(); ++y)
      for (int x = 0; x < Bmp->Width(); ++x) SetPixel32(Bmp, x, y, Pixel);
  }
  forms::TForm* main = nullptr;
  std::vector<forms::TForm*> children;
  TsScrollWndData* data = nullptr;
  RecordingLink link;
  TacMDIWnd* handler = nullptr;
};

TEST_F(MDIWndTest, ArrangingMenusAndMovesReachTheProvider) {
  const win::HWND client = main->ClientHandle();
  struct Case {
    win::UINT msg;
    win::WPARAM wp;
    const char* call;
  } cases[] = {{win::WM_MDITILE, win::MDITILE_VERTICAL, "arranged"},
               {win::WM_MDICASCADE, 0, "arranged"},
               {win::WM_MDISETMENU, 0, "menu"},
               {win::WM_MDIREFRESHMENU, 0, "frame"}};
  for (const Case& c : cases) {
    link.calls.clear();
    win::SendMessageW(client, c.msg, c.wp, 0);
    EXPECT_EQ(link.calls, std::vector<std::string>{c.call}) << c.msg;
  }
  // Tiling did its work behind the handler: the two children side by side.
  win::SendMessageW(client, win::WM_MDITILE, win::MDITILE_VERTICAL, 0);
  EXPECT_EQ(children[0]->Top(), children[1]->Top());
  EXPECT_NE(children[0]->Left(), children[1]->Left());
  link.calls.clear();
  win::SetWindowPos(client, nullptr, 0, 0, 300, 200, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  ASSERT_FALSE(link.calls.empty());
  EXPECT_EQ(link.calls.front(), "background");
}

TEST_F(MDIWndTest, TheClientPositionsItselfOnlyForTheThumb) {
  const win::HWND client = main->ClientHandle();
  for (int code = win::SB_LINEUP; code <= win::SB_ENDSCROLL; ++code) {
    const win::LRESULT r = SendSkinCommand(client, skcBeginScroll, win::MAKELPARAM(code, win::WM_HSCROLL));
    EXPECT_EQ(r, code == win::SB_THUMBPOSITION || code == win::SB_THUMBTRACK ? 1 : 0) << code;
  }
}

// Dragging the thumb moves no child; letting it go moves them all by the pixels the thumb was dragged.
TEST_F(MDIWndTest, ChildrenMoveByTheDraggedDistanceWhenTheThumbIsLetGo) {
  const win::HWND client = main->ClientHandle();
  children[1]->SetTop(600);  // below the client: the vertical bar is needed
  Pump();
  auto childTop = [&] {
    win::RECT c{}, w{};
    win::GetWindowRect(client, &c);
    win::GetWindowRect(children[0]->Handle(), &w);
    return w.top - c.top;
  };
  const int before = childTop();
  win::SCROLLINFO si{};
  si.fMask = win::SIF_ALL;
  ASSERT_TRUE(win::GetScrollInfo(client, win::SB_VERT, &si));
  ASSERT_GT(si.nMax - static_cast<int>(si.nPage), 40);
  win::SendMessageW(client, win::WM_VSCROLL, win::MAKEWPARAM(win::SB_THUMBTRACK, static_cast<win::WORD>(si.nPos + 40)),
                    0);
  EXPECT_EQ(childTop(), before);
  ScrollTracking().LastThumbPos = si.nPos + 40;
  win::SendMessageW(client, win::WM_VSCROLL,
                    win::MAKEWPARAM(win::SB_THUMBPOSITION, static_cast<win::WORD>(si.nPos + 40)), 0);
  EXPECT_EQ(childTop(), before - 40);
}

TEST_F(MDIWndTest, AMaximisedChildOrABorderWindowLeavesTheClientUnpainted) {
  const win::HWND client = main->ClientHandle();
  TBitmap* bmp = NewBitmap32(40, 30);
  const win::HDC dc = bmp->Canvas()->Handle();
  auto erase = [&] {
    FillBitmap(bmp, kUntouched);
    return win::SendMessageW(client, win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0);
  };
  auto print = [&] {
    FillBitmap(bmp, kUntouched);
    return win::SendMessageW(client, win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc), win::PRF_CLIENT);
  };
  EXPECT_EQ(erase(), 1);
  EXPECT_EQ(GetPixel32(bmp, 5, 5) & 0xFFFFFF, kImageColor & 0xFFFFFF);

  // An extended-border window: printing answers 0 and draws nothing.
  link.borderForm = true;
  EXPECT_EQ(print(), 0);
  EXPECT_EQ(GetPixel32(bmp, 5, 5), kUntouched);
  link.borderForm = false;

  // A maximised child covers the client: erasing paints only the splitters' background (none here).
  win::SendMessageW(client, win::WM_MDIMAXIMIZE, reinterpret_cast<win::WPARAM>(children[1]->Handle()), 0);
  EXPECT_EQ(erase(), 1);
  EXPECT_EQ(GetPixel32(bmp, 5, 5), kUntouched);
  EXPECT_EQ(print(), 0);
  EXPECT_EQ(GetPixel32(bmp, 5, 5), kUntouched);
  bmp->Free();
}

}  // namespace
