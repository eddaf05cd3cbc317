#pragma once
// The class library's wrappers of the common controls: tab controls and page controls with their sheets (each
// sheet's OnShow/OnHide as it becomes showing or stops), status bars with panels, track bars, and scroll-bar
// controls. Selection changes by the user ask OnChanging and tell OnChange; changes made by code fire no
// OnChanging, as on the platform.
#include <span>
#include <utility>
#include <vector>

#include "platform/forms/comctl.h"
#include "platform/forms/forms.h"
#include "platform/forms/stdpaint.h"

namespace forms {

enum class TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum class TTabStyle { tsTabs, tsButtons, tsFlatButtons };
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
class TCustomTabControl;
using TDrawTabEvent = std::function<void(TCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;
class TCustomImageList;

class TCustomTabControl : public TWinControl {
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  bool MultiLine() const { return multi_line_; }
  void SetMultiLine(bool Value);
  TTabPosition TabPosition() const { return tab_position_; }
  void SetTabPosition(TTabPosition Value);
  bool RaggedRight() const { return ragged_right_; }
  void SetRaggedRight(bool Value);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle Value);
  // Fixed tab sizes (0: from the caption / the font).
  int TabHeight() const { return tab_height_; }
  void SetTabHeight(int Value);
  int TabWidth() const { return tab_width_; }
  void SetTabWidth(int Value);
  // The selected tab, -1 for none.
  int TabIndex() const;
  void SetTabIndex(int Value);
  // The area inside the frame below the tabs, in client coordinates.
  TRect DisplayRect();
  // The tab under a client point, -1 when none.
  int IndexOfTabAt(int X, int Y);
  TRect TabRect(int Index);
  int RowCount();
  // The single row of tabs as it shows now: whether it scrolls, where its view ends (no tab shows past it) and the
  // arrows that scroll it (nullptr while it has none); a row that fits ends at the client width.
  TCROWINFO TabRow();
  bool HotTrack() const { return hot_track_; }
  void SetHotTrack(bool Value);
  // OnDrawTab paints the inside of every tab.
  bool OwnerDraw() const { return owner_draw_; }
  void SetOwnerDraw(bool Value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;
  TCanvas* Canvas() const { return canvas_; }
  ~TCustomTabControl() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;
  virtual bool CanChange();
  virtual void Change();
  // The captions of the tabs the window shows, in order.
  virtual std::vector<String> TabCaptions() const = 0;
  // The image of a shown tab (the tab's own index unless a class knows better).
  virtual int GetImageIndex(int TabIndex) const { return TabIndex; }
  virtual void DrawTab(int TabIndex, const TRect& Rect, bool Active);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Puts the captions into the window again (after any change of them).
  void UpdateTabs();

  int tab_index_ = -1;

 private:
  bool multi_line_ = false, ragged_right_ = false, hot_track_ = false, owner_draw_ = false;
  TCustomImageList* images_ = nullptr;
  TControlCanvas* canvas_;
  TTabPosition tab_position_ = TTabPosition::tpTop;
  TTabStyle style_ = TTabStyle::tsTabs;
  int tab_height_ = 0, tab_width_ = 0;
};

class TTabControl : public TCustomTabControl {
 public:
  explicit TTabControl(TComponent* AOwner);
  ~TTabControl() override;
  rtl::TStrings* Tabs() const { return tabs_; }
  void SetTabs(rtl::TStrings* Value) { tabs_->Assign(Value); }

 protected:
  std::vector<String> TabCaptions() const override;

 private:
  rtl::TStringList* tabs_;
};

class TPageControl;

// A page scrolls on its own what of its content cannot give way to the room its page control has: the content lays
// out to the page down to its least size, and the bars reach the rest.
class TTabSheet : public TScrollingWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  void BeforeDestruction() override;
  TPageControl* PageControl() const { return page_control_; }
  void SetPageControl(TPageControl* Value);
  void SetParent(TWinControl* AParent) override;
  // Position among the page control's pages.
  int PageIndex() const;
  void SetPageIndex(int Value);
  // Position among the shown tabs, -1 while the tab is hidden.
  int TabIndex() const;
  bool TabVisible() const { return tab_visible_; }
  void SetTabVisible(bool Value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int Value);
  TNotifyEvent OnShow, OnHide;

 protected:
  void Dispatch(TMessage& Message) override;
  virtual void DoShow();
  virtual void DoHide();

 private:
  friend class TPageControl;
  TPageControl* page_control_ = nullptr;
  bool tab_visible_ = true;
  int image_index_ = -1;
};

class TPageControl : public TCustomTabControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  void BeforeDestruction() override;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const { return active_page_; }
  // Shows the sheet (no OnChanging/OnChange: code decides).
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // The next (or previous) page, wrapping; only pages with a shown tab when CheckTabVisible.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
  // As the user does it with Ctrl+Tab: asks OnChanging, then OnChange.
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  // The pages scroll their content and the tab row its tabs: the frame, the tab row and a page's bars.
  TSize LeastSize() override;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Dispatch(TMessage& Message) override;
  void Change() override;
  std::vector<String> TabCaptions() const override;
  int GetImageIndex(int TabIndex) const override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void ChangeActivePage(TTabSheet* Page);
  void PagesChanged();
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_page_ = nullptr;
};

// ---- Status bar -------------------------------------------------------------------------------------------------
enum class TStatusPanelStyle { psText, psOwnerDraw };
enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusBar;

class TStatusPanel {
 public:
  explicit TStatusPanel(TStatusBar* Bar) : bar_(Bar) {}
  const String& Text() const { return text_; }
  void SetText(const String& Value);
  int Width() const { return width_; }
  void SetWidth(int Value);
  TStatusPanelStyle Style() const { return style_; }
  void SetStyle(TStatusPanelStyle Value);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  int Index() const;

 private:
  TStatusBar* bar_;
  String text_;
  int width_ = 50;
  TStatusPanelStyle style_ = TStatusPanelStyle::psText;
  TStatusPanelBevel bevel_ = TStatusPanelBevel::pbLowered;
  TAlignment alignment_ = TAlignment::taLeftJustify;
};

class TStatusPanels {
 public:
  explicit TStatusPanels(TStatusBar* Bar) : bar_(Bar) {}
  ~TStatusPanels() { Clear(); }
  TStatusPanel* Add();
  void Delete(int Index);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TStatusPanel* Items(int Index) const;
  TStatusPanel* operator[](int Index) const { return Items(Index); }
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

 private:
  friend class TStatusPanel;
  friend class TStatusBar;
  void Changed();
  TStatusBar* bar_;
  std::vector<TStatusPanel*> items_;
  int updating_ = 0;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// The widths of a status bar's panels in a bar `Width` wide (its client area, `Grip` of it kept for the size grip):
// each its width where they all fit; where they do not, the panels given by index in `GivingWay` give way in that
// order, each down to the least given with it, the others keeping theirs. In pixels.
std::vector<int> SharedPanelWidths(std::span<const int> Widths, std::span<const std::pair<int, int>> GivingWay,
                                   int Grip, int Width);

class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  TStatusPanels* Panels() const { return panels_; }
  bool SimplePanel() const { return simple_panel_; }
  void SetSimplePanel(bool Value);
  const String& SimpleText() const { return simple_text_; }
  void SetSimpleText(const String& Value);
  bool SizeGrip() const { return size_grip_; }
  void SetSizeGrip(bool Value);
  // A band of the bar's colour this wide kept around the panels, outside the client area.
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int Value);
  TCanvas* Canvas() const { return canvas_; }
  // The rectangle of a panel in client coordinates (empty when out of range).
  TRect PanelRect(int Index);
  // Its frame: its panels, and what stands in them, are cut at its edge. How narrow its panels may go (as they give
  // way: SharedPanelWidths) its owner keeps as its least width (its constraints).
  TSize LeastSize() override;
  TDrawPanelEvent OnDrawPanel;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;

 private:
  friend class TStatusPanels;
  void UpdatePanels();
  TStatusPanels* panels_;
  TControlCanvas* canvas_;
  bool simple_panel_ = false, size_grip_ = true;
  int border_width_ = 0;
  String simple_text_;
};

// ---- Track bar and scroll bar -----------------------------------------------------------------------------------
enum class TTrackBarOrientation { trHorizontal, trVertical };
enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum class TTickStyle { tsNone, tsAuto, tsManual };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  int Min() const { return min_; }
  void SetMin(int Value) { SetRange(Value, std::max(Value, max_)); }
  int Max() const { return max_; }
  void SetMax(int Value) { SetRange(std::min(min_, Value), Value); }
  void SetRange(int AMin, int AMax);
  int Position() const;
  void SetPosition(int Value);
  int Frequency() const { return frequency_; }
  void SetFrequency(int Value);
  int LineSize() const { return line_size_; }
  void SetLineSize(int Value);
  int PageSize() const { return page_size_; }
  void SetPageSize(int Value);
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation Value);
  TTickMark TickMarks() const { return tick_marks_; }
  void SetTickMarks(TTickMark Value);
  TTickStyle TickStyle() const { return tick_style_; }
  void SetTickStyle(TTickStyle Value);
  void SetTick(int Value);
  int SelStart() const { return sel_start_; }
  int SelEnd() const { return sel_end_; }
  void SetSelection(int AStart, int AEnd);
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;

 private:
  int min_ = 0, max_ = 10, position_ = 0, frequency_ = 1, line_size_ = 1, page_size_ = 2, sel_start_ = 0, sel_end_ = 0;
  std::vector<int> ticks_;
  TTrackBarOrientation orientation_ = TTrackBarOrientation::trHorizontal;
  TTickMark tick_marks_ = TTickMark::tmBottomRight;
  TTickStyle tick_style_ = TTickStyle::tsAuto;
};

enum class TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind Value);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  int PageSize() const { return page_size_; }
  void SetMin(int Value) { SetParams(position_, Value, max_); }
  void SetMax(int Value) { SetParams(position_, min_, Value); }
  // A changed position fires OnChange, from code too.
  void SetPosition(int Value) { SetParams(Value, min_, max_); }
  void SetParams(int APosition, int AMin, int AMax);
  void SetPageSize(int Value);
  int SmallChange() const { return small_change_; }
  void SetSmallChange(int Value) { small_change_ = Value; }
  int LargeChange() const { return large_change_; }
  void SetLargeChange(int Value) { large_change_ = Value; }
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;

 private:
  void UpdateInfo();
  TScrollBarKind kind_ = TScrollBarKind::sbHorizontal;
  int min_ = 0, max_ = 100, position_ = 0, page_size_ = 0, small_change_ = 1, large_change_ = 1;
};

}  // namespace forms
