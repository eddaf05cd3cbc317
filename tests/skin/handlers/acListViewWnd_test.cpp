// The list-view and tree-view handlers with the generated test skin, on small windows that answer the list-view,
// header and tree-view messages as the platform's controls do: the report view's header painted by the handler
// with hot and pressed sections that follow reordered columns, the filler section of a header without columns,
// the header left alone outside the report view, thumb dragging turned into item scrolling, the list's colours,
// and the tree's colours and background erase.
#include <gtest/gtest.h>

#include <vector>

#include "platform/forms/listview.h"
#include "skin/handlers/acListViewWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

// The column-header section's normal, hot and pressed colours (grey: the same as TColor and as 0xRRGGBB).
constexpr std::uint32_t kNormal = 0x505050, kHot = 0xA0A0A0, kPressed = 0x202020;
const std::string kColHeader = "[COLHEADER]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + std::to_string(kNormal) +
                               "\r\nHOTCOLOR=" + std::to_string(kHot) + "\r\nCOLOR2=" + std::to_string(kPressed) +
                               "\r\n";
// The BUTTON section's normal colour.
constexpr std::uint32_t kButtonRgb = 0xE0E0E0;
constexpr int kColWidth = 60, kHeaderHeight = 20, kItemWidth = 40, kItemHeight = 16;

// What the fake windows were asked.
struct FakeState {
  win::DWORD view = forms::LV_VIEW_DETAILS;
  int columns = 3;
  std::vector<int> order{0, 1, 2};
  std::vector<std::pair<int, int>> scrolls;
  std::vector<win::COLORREF> bkColors, textColors;
  win::HFONT font = nullptr;
};
FakeState g;

win::LRESULT HeaderProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  switch (msg) {
    case forms::HDM_GETITEMCOUNT: return g.columns;
    case forms::HDM_GETITEMRECT: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= g.columns) return 0;
      // Item i sits at the place its order gives it.
      const int pos = static_cast<int>(std::find(g.order.begin(), g.order.end(), i) - g.order.begin());
      *reinterpret_cast<win::RECT*>(lp) = win::RECT{pos * kColWidth, 0, (pos + 1) * kColWidth, kHeaderHeight};
      return 1;
    }
    case forms::HDM_ORDERTOINDEX: return static_cast<int>(wp) < g.columns ? g.order[wp] : static_cast<int>(wp);
    case forms::HDM_GETORDERARRAY:
      std::copy(g.order.begin(), g.order.begin() + std::min<int>(static_cast<int>(wp), g.columns),
                reinterpret_cast<int*>(lp));
      return 1;
    case forms::HDM_GETITEMW: {
      auto* item = reinterpret_cast<forms::HDITEMW*>(lp);
      if (static_cast<int>(wp) >= g.columns) return 0;
      item->fmt = forms::HDF_LEFT;
      if (item->pszText && item->cchTextMax > 0) item->pszText[0] = 0;  // no text: the section colour shows
      return 1;
    }
    case forms::HDM_HITTEST: {
      auto* hi = reinterpret_cast<forms::HDHITTESTINFO*>(lp);
      const int pos = hi->pt.x / kColWidth;
      hi->iItem = pos < g.columns ? g.order[pos] : -1;
      hi->flags = hi->pt.x % kColWidth >= kColWidth - 3 ? forms::HHT_ONDIVIDER : forms::HHT_ONHEADER;
      return hi->iItem;
    }
    case win::WM_PAINT: {
      // Unskinned look: black.
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      win::RECT r;
      win::GetClientRect(h, &r);
      win::FillRect(dc, &r, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
      win::EndPaint(h, &ps);
      return 0;
    }
    default: return win::DefWindowProcW(h, msg, wp, lp);
  }
}

win::LRESULT ListProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  switch (msg) {
    case forms::LVM_GETVIEW: return g.view;
    case forms::LVM_GETITEMRECT: *reinterpret_cast<win::RECT*>(lp) = win::RECT{0, 0, kItemWidth, kItemHeight}; return 1;
    case forms::LVM_SCROLL: g.scrolls.emplace_back(static_cast<int>(wp), static_cast<int>(lp)); return 1;
    case forms::LVM_ISGROUPVIEWENABLED: return 0;
    case forms::LVM_SETBKCOLOR:
    case forms::TVM_SETBKCOLOR: g.bkColors.push_back(static_cast<win::COLORREF>(lp)); return 1;
    case forms::LVM_SETTEXTCOLOR:
    case forms::TVM_SETTEXTCOLOR: g.textColors.push_back(static_cast<win::COLORREF>(lp)); return 1;
    case forms::LVM_GETBKCOLOR: return 0xFFFFFF;
    case forms::LVM_GETTEXTCOLOR: return 0;
    case win::WM_SETFONT: g.font = reinterpret_cast<win::HFONT>(wp); return 0;
    case win::WM_GETFONT: return reinterpret_cast<win::LRESULT>(g.font);
    default: return win::DefWindowProcW(h, msg, wp, lp);
  }
}

using controltest::ClientPixel;
using controltest::Rgb;

class ListViewWndTest : public controltest::SkinnedForm {
 protected:
  void SetUp() override {
    controltest::SkinnedForm::SetUp();
    g = FakeState{};
    static bool registered = false;
    if (!registered) {
      win::WNDCLASSEXW wc;
      wc.lpfnWndProc = &HeaderProc;
      wc.lpszClassName = u"SysHeader32";
      ASSERT_NE(win::RegisterClassExW(&wc), 0);
      wc.lpfnWndProc = &ListProc;
      wc.lpszClassName = u"TestListView";
      ASSERT_NE(win::RegisterClassExW(&wc), 0);
      registered = true;
    }
  }
  void TearDown() override {
    for (TacMainWnd*& h : handlers) FreeWndHandler(h);
    controltest::SkinnedForm::TearDown();
  }
  // A list with its header child, made before (Early) or after the handler.
  void MakeList(bool HeaderFirst = true, win::DWORD HeaderStyle = forms::HDS_DRAGDROP) {
    list = win::CreateWindowExW(0, u"TestListView", u"", win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPCHILDREN, 10, 10,
                                240, 120, form->Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    if (HeaderFirst) MakeHeader(HeaderStyle);
  }
  void MakeHeader(win::DWORD Style = forms::HDS_DRAGDROP) {
    header = win::CreateWindowExW(0, u"SysHeader32", u"", win::WS_CHILD | win::WS_VISIBLE | Style, 0, 0, 236,
                                  kHeaderHeight, list, nullptr, nullptr, nullptr);
    ASSERT_NE(header, nullptr);
  }
  template <class T = TacListViewWnd>
  T* Attach(win::HWND h, const String& Section = u"EDIT") {
    TacSkinParams p;
    p.SkinSection = Section;
    p.UseSkinColor = p.UseSkinFontColor = true;
    T* r = NewWndHandler<T>(h, nullptr, manager, p, true);
    handlers.push_back(r);
    return r;
  }
  void RepaintHeader() {
    win::RedrawWindow(header, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    Pump();
  }
  win::LPARAM ScreenPoint(int x, int y) {
    win::RECT r;
    win::GetWindowRect(header, &r);
    return win::MAKELPARAM(static_cast<win::WORD>(r.left + x), static_cast<win::WORD>(r.top + y));
  }
  win::HWND list = nullptr, header = nullptr;
  std::vector<TacMainWnd*> handlers;
};

TEST_F(ListViewWndTest, HotAndPressedSectionsFollowTheReorderedColumnUnderTheMouse) {
  Start(true, kColHeader);
  g.order = {1, 0, 2};  // column 1 shown first
  MakeList();
  TacListViewWnd* h = Attach(list);
  ASSERT_EQ(h->FhWndHeader, header);
  RepaintHeader();
  EXPECT_EQ(ClientPixel(header, 30, 10), kNormal);

  win::SendMessageW(header, win::WM_NCHITTEST, 0, ScreenPoint(30, 10));  // over the first place
  EXPECT_EQ(h->HoverColIndex, 1);
  EXPECT_EQ(ClientPixel(header, 30, 10), kHot);
  EXPECT_EQ(ClientPixel(header, 90, 10), kNormal);

  win::SendMessageW(header, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(30, 10));
  EXPECT_EQ(h->FPressedColumn, 1);
  RepaintHeader();
  EXPECT_EQ(ClientPixel(header, 30, 10), kPressed);
  win::SendMessageW(header, win::WM_LBUTTONUP, 0, win::MAKELPARAM(30, 10));
  EXPECT_EQ(h->FPressedColumn, -1);

  // A press on a divider leaves every section up.
  win::SendMessageW(header, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(kColWidth - 1, 10));
  EXPECT_EQ(h->FPressedColumn, -1);

  // Leaving the list clears the states.
  win::SendMessageW(list, SM_ALPHACMD, AlphaCmdWParam(skcMouseLeave), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_EQ(h->HoverColIndex, -1);
  EXPECT_EQ(ClientPixel(header, 30, 10), kNormal);
}

TEST_F(ListViewWndTest, PaintingTheHeaderLeavesTheListsFontToTheList) {
  Start(true, kColHeader);
  MakeList();
  Attach(list);
  win::LOGFONTW lf{};
  lf.lfHeight = -12;
  const win::HFONT font = win::CreateFontIndirectW(&lf);
  win::SendMessageW(list, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(font), 0);
  RepaintHeader();
  RepaintHeader();
  EXPECT_EQ(win::GetObjectType(font), win::OBJ_FONT);
  win::DeleteObject(font);
}

TEST_F(ListViewWndTest, HeaderWithoutColumnsIsOneFiller) {
  Start(true, kColHeader);
  g.columns = 0;
  MakeList(false);
  TacListViewWnd* h = Attach(list);
  MakeHeader();  // announced to the list after the handler came
  EXPECT_EQ(h->FhWndHeader, header);
  RepaintHeader();
  for (int x : {1, 100, 230}) EXPECT_EQ(ClientPixel(header, x, 10), kNormal) << x;
}

TEST_F(ListViewWndTest, HeaderOutsideTheReportViewPaintsItself) {
  Start(true, kColHeader);
  g.view = forms::LV_VIEW_LIST;
  MakeList();
  Attach(list);
  RepaintHeader();
  EXPECT_EQ(ClientPixel(header, 30, 10), 0u);
}

TEST_F(ListViewWndTest, ThumbDraggingScrollsByItems) {
  Start(true);
  MakeList();
  Attach(list);
  struct Case {
    win::DWORD view;
    win::UINT msg;
    int last, pos;
    std::pair<int, int> scroll;  // {0, 0}: none
  } cases[] = {
      {forms::LV_VIEW_DETAILS, win::WM_VSCROLL, 2, 5, {0, 3 * kItemHeight}},  // whole item heights
      {forms::LV_VIEW_DETAILS, win::WM_VSCROLL, 4, 4, {0, 0}},                // same position: nothing
      {forms::LV_VIEW_ICON, win::WM_VSCROLL, 10, 4, {0, -6}},                 // pixels in other views
      {forms::LV_VIEW_LIST, win::WM_HSCROLL, 1, 3, {2 * kItemWidth, 0}},      // whole item widths
      {forms::LV_VIEW_DETAILS, win::WM_HSCROLL, 10, 30, {20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " pos " << c.pos);
    g.view = c.view;
    g.scrolls.clear();
    ScrollTracking().LastThumbPos = c.last;
    win::SendMessageW(list, c.msg, win::MAKEWPARAM(win::SB_THUMBTRACK, 0), c.pos);
    if (c.scroll == std::pair<int, int>{0, 0}) {
      EXPECT_TRUE(g.scrolls.empty());
    } else {
      ASSERT_EQ(g.scrolls.size(), 1u);
      EXPECT_EQ(g.scrolls[0], c.scroll);
    }
  }
  ResetScrollTracking();
  // The list scrolls itself: the bar engine hands it the whole position.
  EXPECT_EQ(win::SendMessageW(list, SM_ALPHACMD, AlphaCmdWParam(skcBeginScroll), 0), 1);
}

TEST_F(ListViewWndTest, ListTakesTheSectionColoursAndGetsItsOwnBack) {
  Start(true);
  MakeList();
  TacListViewWnd* h = Attach(list, u"BUTTON");
  win::RedrawWindow(list, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
  Pump();
  ASSERT_FALSE(g.bkColors.empty());
  EXPECT_EQ(Rgb(g.bkColors.back()), kButtonRgb);
  FreeWndHandler(h);
  handlers.clear();
  EXPECT_EQ(Rgb(g.textColors.back()), 0u);  // the list's own colours
  // The header has its own procedure again.
  EXPECT_EQ(reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtrW(header, win::GWLP_WNDPROC)), &HeaderProc);
}

TEST_F(ListViewWndTest, TreeBackgroundFollowsTheSkin) {
  Start(true);
  win::HWND tree = win::CreateWindowExW(0, u"TestListView", u"", win::WS_CHILD | win::WS_VISIBLE, 10, 10, 120, 80,
                                        form->Handle(), nullptr, nullptr, nullptr);
  TacTreeViewWnd* h = Attach<TacTreeViewWnd>(tree, u"BUTTON");
  h->SetSkinParams();
  ASSERT_FALSE(g.bkColors.empty());
  EXPECT_EQ(Rgb(g.bkColors.back()), kButtonRgb);

  std::unique_ptr<TBitmap> out(controltest::SkinnedForm::FilledBitmap(120, 80, 0x0000FF));
  const win::WPARAM dc = reinterpret_cast<win::WPARAM>(out->Canvas()->Handle());
  // Painting must wait: a plain fill in the section colour.
  h->SkinData->SetUpdating(true);
  EXPECT_EQ(win::SendMessageW(tree, win::WM_ERASEBKGND, dc, 0), 1);
  EXPECT_EQ(GetPixel32(out.get(), 60, 40) & 0xFFFFFF, kButtonRgb);
  // Otherwise the erase is swallowed: the tree paints its own background.
  h->SkinData->SetUpdating(false);
  FillColorRect(out.get(), TRect{0, 0, 120, 80}, 0x0000FF, 255);
  EXPECT_EQ(win::SendMessageW(tree, win::WM_ERASEBKGND, dc, 0), 0);
  EXPECT_EQ(GetPixel32(out.get(), 60, 40) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
