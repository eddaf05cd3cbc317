#pragma once
// Skinned menus. The skin manager owns one menu painter: it installs its own measure and draw handlers in the
// items of the class library's menus (owner drawing), renders each popup menu's whole background once into a
// cached image (menu section, icon column, border, an optional vertical extra line), paints every popup item over
// a copy of that background, gives the popup window its skinned shape and frame, and paints the items of a form's
// menu bar over the form's menu line. The popup windows themselves are handled by TacMnuWnd.
#include <functional>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/menus.h"
#include "platform/forms/stdpaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/acntTypes.h"

namespace skin {

class TsSkinProvider;

enum class TsMenuItemType { smCaption, smDivider, smNormal, smTopLine };
using TsMenuManagerDrawItemEvent = std::function<void(TObject* Sender, forms::TCanvas* ACanvas, const TRect& ARect,
                                                      forms::TOwnerDrawState State, TsMenuItemType ItemType)>;

// The cache of one popup menu, found by its first item.
struct TacMenuInfo {
  forms::TMenuItem* FirstItem = nullptr;
  forms::TBitmap* Bmp = nullptr;  // 32-bit background image of the whole popup window
  win::HWND Wnd = nullptr;        // the menu window, nil when not found
  bool HaveExtraLine = false;
  bool ItemsIterated = false;  // the last item was painted: the column separators are done
};

// Process-wide state of the skinned menus.
extern std::vector<TacMenuInfo*> MenuInfos;
extern int GlyphColumnWidth;      // glyph width + margin + spacing of the popup image built last
extern bool ReplaceMenuHandlers;  // the painter replaces handlers that items already have (off)
// The extra line of the popup being built (the manager's OnGetPopupLineData may change section, caption and glyph).
extern String ExtraSection, ExtraCaption;
extern forms::TBitmap* ExtraGlyph;

// Frees every cached popup image and empties MenuInfos.
void ClearMenuInfos();

// Kind of an item by its caption: "-" a divider, "-text-" a caption item, else a normal item.
TsMenuItemType MenuItemKind(const String& Caption);

class TsSkinableMenus : public TacMenuPainter {
 public:
  explicit TsSkinableMenus(TsSkinManager* AOwner);
  ~TsSkinableMenus() override;

  // What the manager calls.
  void ForgetSkinData() override { sd = nullptr; }
  void ResetBorderWidth() override { FSkinBorderWidth = -1; }
  void UpdateMenus() override;
  void InitItems(bool Active) override;
  bool DrawPopupBorder(win::HWND Wnd, void* Item) override;
  forms::TBitmap* PopupImage(win::HWND Wnd) override;
  void ClearMenuInfos() override;

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // The owner has a skin to paint with.
  bool SkinOn() const;
  void HookItem(forms::TMenuItem* MenuItem, bool Active);
  void HookPopupMenu(forms::TPopupMenu* Menu, bool Active) override;
  void InitItem(forms::TMenuItem* Item, bool Active);
  void InitMenuLine(forms::TMainMenu* Menu, bool Active);
  // The cache entry of Item's menu (appended when missing; its image built when Canvas is given and it has
  // none). Without Item: the entry shown in Wnd, or nil.
  TacMenuInfo* GetMenuInfo(forms::TMenuItem* Item, forms::TCanvas* Canvas, win::HWND Wnd);
  // Gives a popup window the shape of its image (less the border mask's see-through corners) and the image's
  // outer 3-pixel strips; the items paint the inside.
  void DrawWndBorder(win::HWND Wnd, forms::TBitmap* MenuBmp);
  void BuildMenuImage(TacMenuInfo& Info, forms::TMenuItem* FirstItem, win::HWND Wnd, int Height, int Width);
  bool MdiChildIconShown();

  int GetMargin();
  int GetSpacing();
  int GetBorderWidth();
  void PrepareFont(forms::TCanvas* Canvas, forms::TMenuItem* Item, bool Caption, bool Bold);
  TSize GlyphSize(forms::TMenuItem* Item);
  int ItemHeight(forms::TCanvas* Canvas, forms::TMenuItem* Item);

  // The handlers installed in the items.
  void sMeasureItem(TObject* Sender, forms::TCanvas* ACanvas, int& Width, int& Height);
  void sAdvancedDrawItem(TObject* Sender, forms::TCanvas* ACanvas, const TRect& ARect, forms::TOwnerDrawState State);
  void sMeasureLineItem(TObject* Sender, forms::TCanvas* ACanvas, int& Width, int& Height);
  void sAdvancedDrawLineItem(TObject* Sender, forms::TCanvas* ACanvas, const TRect& ARect,
                             forms::TOwnerDrawState State);
  // Whether the item's handlers are this painter's popup handlers.
  bool HasPopupHandlers(forms::TMenuItem* Item) const;

  int FMargin = 2, FSpacing = 8, FBevelWidth = 0, FBorderWidth = 3, FSkinBorderWidth = -1;
  forms::TForm* Form = nullptr;
  int PPI = 96;
  TsMenuItemType it = TsMenuItemType::smNormal;
  forms::TFont* FCaptionFont;
  forms::TAlignment FAlignment = forms::TAlignment::taLeftJustify;
  TRects ArOR;
  TacSkinData* sd = nullptr;
  TsMenuManagerDrawItemEvent OnDrawItem;
  bool Pressed = false, FActive = false, BorderDrawing = false;
  TsSkinManager* FOwner;
  TsSkinProvider* MenuProvider = nullptr;  // set by a provider around the painting of its menu line

 private:
  void RefreshSkinData(forms::TMenuItem* Item);
  // A top-level item of a main menu keeps its handlers (it is painted as a menu-bar item).
  void SetHandlers(forms::TMenuItem* Item, bool Active, bool TopLevelOfMainMenu);
  void ClearHandlers(forms::TMenuItem* Item);
  void QueryExtraLine(TacMenuInfo& Info, forms::TMenuItem* FirstItem);
  int ExtraLineWidth(const TacMenuInfo* Info, forms::TMenuItem* Item);
  int SectionIndex(TacSection Section) const;
  void PaintDivider(forms::TMenuItem* Item, forms::TCanvas* Canvas, const TRect& R, TacMenuInfo* Info);
  void PaintCaptionItem(forms::TMenuItem* Item, forms::TCanvas* Canvas, const TRect& R, TacMenuInfo* Info);
  void PaintNormalItem(forms::TMenuItem* Item, forms::TCanvas* Canvas, const TRect& R, forms::TOwnerDrawState State,
                       TacMenuInfo* Info);
  TsSkinProvider* LineProvider(forms::TMenuItem* Item);
};

}  // namespace skin
