#include "skin/controls/sPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/docking.h"
#include "platform/forms/typinfo.h"
#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/Gradients.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TControlStateFlag;
using forms::TMessage;
using forms::TPanelBevel;

namespace {

String todayCaption;

void StartPanels() {
  todayCaption = u"Today: ";
  if (win::HMODULE module = win::LoadLibraryW(u"comctl32.dll")) {
    LoadDllStringDef(todayCaption, module, 0x1150, nullptr, u"Today: ");
    win::FreeLibrary(module);
  }
}

void StopPanels() { todayCaption.clear(); }
}  // namespace

const String& TodayCaption() { return todayCaption; }

void RegisterPanelUnit() { RegisterSkinUnit(supPanel, StartPanels, StopPanels); }

// ---- TacSideShadow ------------------------------------------------------------------------------------------------

void TacSideShadow::SetMode(TacSideShadowMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Invalidate();
}

void TacSideShadow::SetSide(TacSide Value) {
  if (Value == FSide) return;
  FSide = Value;
  Invalidate();
}

void TacSideShadow::SetShadowSize(int Value) {
  if (Value == FShadowSize) return;
  FShadowSize = Value;
  Invalidate();
}

void TacSideShadow::SetBlend(int Value) {
  if (Value == FBlend) return;
  FBlend = Value;
  Invalidate();
}

void TacSideShadow::Invalidate() {
  if (FOwner->ComponentState() & rtl::csLoading) return;
  if (FOwner->ShadowBmp) {
    FOwner->ShadowBmp->Free();
    FOwner->ShadowBmp = nullptr;
  }
  FOwner->FCommonData->SetBGChanged(true);
  for (int i = 0; i < FOwner->ControlCount(); ++i) {
    forms::TControl* c = FOwner->Controls(i);
    if (!(c->ComponentState() & rtl::csDestroying)) c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcCheckRepaint), 0);
  }
  if (FOwner->HandleAllocated()) win::RedrawWindow(FOwner->Handle(), nullptr, nullptr, win::rdwRedrawAll);
}

// ---- TsCustomPanel ------------------------------------------------------------------------------------------------

TsCustomPanel::TsCustomPanel(rtl::TComponent* AOwner)
    : forms::TCustomPanel(AOwner), FCommonData(new TsCtrlSkinData(this, true)), FSideShadow(new TacSideShadow(this)) {
  FCommonData->COC = COC_TsCustomPanel;
}

TsCustomPanel::~TsCustomPanel() {
  delete FCommonData;
  FCommonData = nullptr;
  delete FSideShadow;
  if (ShadowBmp) ShadowBmp->Free();
}

void TsCustomPanel::AfterConstruction() {
  forms::TCustomPanel::AfterConstruction();
  FCommonData->Loaded(true);
}

void TsCustomPanel::Loaded() {
  forms::TCustomPanel::Loaded();
  FCommonData->Loaded(true);
  FOldBevel = BevelOuter();
  ResetClassBrush();
}

void TsCustomPanel::ResetClassBrush() {
  if (HandleAllocated())
    win::SetClassLongPtrW(Handle(), win::GCL_HBRBACKGROUND,
                          reinterpret_cast<win::LONG_PTR>(win::GetSysColorBrush(win::COLOR_BTNFACE)));
}

TRect TsCustomPanel::TextRect() {
  TRect r = ClientRect();
  const int d =
      BevelWidth() * ((BevelInner() != TPanelBevel::bvNone) + (BevelOuter() != TPanelBevel::bvNone)) + BorderWidth();
  win::InflateRect(&r, -d, -d);
  return r;
}

void TsCustomPanel::Invalidate() {
  // A changed outer bevel picks another default section.
  if (FCommonData && BevelOuter() != FOldBevel) {
    FCommonData->UpdateIndexes(true);
    FOldBevel = BevelOuter();
  }
  forms::TCustomPanel::Invalidate();
}

void TsCustomPanel::Paint() {
  forms::TCustomPanel::Paint();
  if (Showing() && OnPaint) OnPaint(this, Canvas());
}

void TsCustomPanel::PaintWindow(win::HDC DC) {
  if ((!Visible() && !(ComponentState() & rtl::csDesigning)) || (ComponentState() & rtl::csDestroying)) return;
  const bool skinned = FCommonData && FCommonData->Skinned();
  if (!(ControlState().Contains(TControlStateFlag::csPaintCopy) && skinned)) forms::TCustomPanel::PaintWindow(DC);
  PaintToDC(DC, true);
}

void TsCustomPanel::PaintParentBg(win::HDC DC) {
  const TRect all{0, 0, Width(), Height()};
  CopyCacheExcludingChildren(this, FCommonData, all, all, DC, false);
}

void TsCustomPanel::PaintShadow() {
  if (FSideShadow->Mode() != TacSideShadowMode::ssmInternal) return;
  const int s = ScaleByCommonData(FSideShadow->ShadowSize(), FCommonData);
  const int w = Width(), h = Height();
  TRect strip;
  switch (FSideShadow->Side()) {
    case TacSide::asLeft: strip = {0, 0, s, h}; break;
    case TacSide::asTop: strip = {0, 0, w, s}; break;
    case TacSide::asRight: strip = {w - s, 0, w, h}; break;
    case TacSide::asBottom: strip = {0, h - s, w, h}; break;
  }
  const int sw = strip.right - strip.left, sh = strip.bottom - strip.top;
  if (sw <= 0 || sh <= 0) return;
  if (!ShadowBmp || ShadowBmp->Width() != sw || ShadowBmp->Height() != sh) {
    if (!ShadowBmp)
      ShadowBmp = NewBitmap32(sw, sh);
    else
      ShadowBmp->SetSize(sw, sh);
    PaintSideShadow(ShadowBmp, static_cast<TColor>(static_cast<std::uint32_t>(FSideShadow->Blend() & 0xFF) << 24),
                    FSideShadow->Side());
  }
  BlendBitmapRectAlpha(FCommonData->FCacheBmp, ShadowBmp, TRect{0, 0, sw, sh}, 255, TPoint{strip.left, strip.top});
}

bool TsCustomPanel::PrepareCache() {
  PrepareCacheBitmap(FCommonData);
  if (!PaintControlSkinOverParent(FCommonData, Parent(), true, FCommonData->FCacheBmp, TPoint{Left(), Top()},
                                  TRect{0, 0, Width(), Height()}, 0)) {
    FCommonData->SetUpdating(true);
    return false;
  }
  ApplyColorFilters(FCommonData->FCacheBmp, FCommonData, FCommonData->ColorTone(), 0);
  FCommonData->PaintOuterEffects(this, TPoint{0, 0});
  WriteText(TextRect(), FCommonData->FCacheBmp->Canvas(), nullptr);
  if (OnPaint) OnPaint(this, FCommonData->FCacheBmp->Canvas());
  if (DockSite()) PaintDragPanel();
  FCommonData->SetBGChanged(false);
  PaintShadow();
  CompactCacheRows(FCommonData->FCacheBmp);
  return true;
}

void TsCustomPanel::PaintDragPanel() {
  // Deliberate: the grabbers are painted where the panel's own dock tree laid its clients out, in its own style, not in
  // the style of the process's default tree class: that class may have changed since this tree was made, and grabbers
  // of the other height would be painted over the clients or leave a strip of the old ones.
  forms::TDockTree* tree = DockManager();
  if (!DockSite() || !tree) return;
  std::vector<forms::TControl*> shown;
  for (int i = 0; i < DockClientCount(); ++i)
    if (DockClients(i)->Visible()) shown.push_back(DockClients(i));
  TsSkinManager* m = FCommonData->SkinManager();
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (shown.empty() || !m || !sd) return;
  const bool captioned = tree->CaptionedGrabbers();
  const int h = tree->GrabberSize();
  auto section = [&](TacSection First, TacSection Second) {
    const int i = m->SkinCommonInfo.Sections[static_cast<size_t>(First)];
    return IsValidSection(sd, i) ? i : m->SkinCommonInfo.Sections[static_cast<size_t>(Second)];
  };
  const int index = captioned ? section(TacSection::ssDragBar, TacSection::ssPanel)
                              : section(TacSection::ssGripV, TacSection::ssGripH);
  TBitmap* cache = FCommonData->FCacheBmp;
  const TCacheInfo self = BitmapToCacheInfo(cache, 0, 0);
  for (forms::TControl* c : shown) {
    const TRect grabber = tree->GrabberRect(c);
    TRect g{std::max(0, grabber.left), std::max(0, grabber.top), std::min(cache->Width(), grabber.right),
            std::min(cache->Height(), grabber.bottom)};
    if (g.right <= g.left || g.bottom <= g.top) continue;
    if (IsValidSection(sd, index)) {
      PaintSection(index, self, -1, -1, sd, cache, TPoint{g.left, g.top}, g, 1);
      if (captioned && forms::IsPublishedProp(c, u"Caption"))
        DrawSectionText(cache->Canvas(), forms::GetStrProp(c, u"Caption"), true, m, 1, index,
                        win::DT_VCENTER | win::DT_END_ELLIPSIS,
                        TRect{g.left + 5, g.top + 5, g.right - 5 - 18, g.bottom - 5});
    }
    PaintDragGlyph(g, h);
  }
}

void TsCustomPanel::PaintDragGlyph(const TRect& G, int H) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int index = sd->TitleGlyphs[static_cast<size_t>(TacTitleGlyph::tgSmallClose)];
  if (index < 0 || index >= static_cast<int>(sd->ma.size())) return;
  const TsMaskData& glyph = sd->ma[static_cast<size_t>(index)];
  const int gw = glyph.Width, gh = glyph.Height;
  if (gw <= 0 || gh <= 0) return;
  // A glyph taller than the grabber is scaled down to it.
  const double k = gh > H ? static_cast<double>(H) / gh : 1.0;
  const int dh = static_cast<int>(std::lround(gh * k)), dw = static_cast<int>(std::lround(gw * k));
  const int margin = (H - dh) / 2, top = G.top + margin, left = G.right - margin - dw;
  TBitmap* cache = FCommonData->FCacheBmp;
  TBitmap* tmp = NewBitmap32(gw, gh);
  win::SetStretchBltMode(tmp->Canvas()->Handle(), win::HALFTONE);
  win::StretchBlt(tmp->Canvas()->Handle(), 0, 0, gw, gh, cache->Canvas()->Handle(), left, top, dw, dh, win::SRCCOPY);
  PaintSkinGlyph(tmp, TPoint{0, 0}, 0, BitmapToCacheInfo(tmp, 0, 0), glyph, 1);
  // Handles taken anew: painting the glyph works on the bitmaps' pixels.
  win::SetStretchBltMode(cache->Canvas()->Handle(), win::HALFTONE);
  win::StretchBlt(cache->Canvas()->Handle(), left, top, dw, dh, tmp->Canvas()->Handle(), 0, 0, gw, gh, win::SRCCOPY);
  delete tmp;
}

void TsCustomPanel::WriteText(TRect R, TCanvas* aCanvas, win::HDC aDC) {
  const String text = Text();
  if (!ShowCaption() || text.empty()) return;
  TCanvas* own = nullptr;
  TCanvas* c = aCanvas;
  if (!c) {
    if (!aDC) return;
    own = new TCanvas;
    own->SetHandle(aDC);
    c = own;
  }
  c->Font()->Assign(Font());
  win::UINT f = GetDrawTextFlags(this, Alignment());
  if (VerticalAlignment() == forms::TVerticalAlignment::taVerticalCenter) {
    TRect m = R;
    DrawTextCapped(c->Handle(), text, m, f | win::DT_WORDBREAK | win::DT_CALCRECT);
    const int h = m.bottom - m.top;
    R.top += (R.bottom - R.top - h) / 2 + BorderWidth();
    R.bottom = R.top + h;
    f |= win::DT_WORDBREAK;
  } else {
    f = (f & ~(win::DT_VCENTER | win::DT_WORDBREAK)) | win::DT_SINGLELINE;
    if (VerticalAlignment() == forms::TVerticalAlignment::taAlignBottom) f |= win::DT_BOTTOM;
  }
  WriteControlText(c, text, IsEnabledInParents(), true, FCommonData->SkinManager(), 0, FCommonData, f, R);
  if (own) {
    own->SetHandle(nullptr);
    delete own;
  }
}

void TsCustomPanel::PaintToDC(win::HDC DC, bool RefreshChildren) {
  if (!(Showing() || FCommonData->PrintDC) || !FCommonData->Skinned()) return;
  if (!DC) DC = Canvas()->Handle();
  if (!FCommonData->FCustomColor || WindowAnimationActive || OnPaint) {
    win::RECT clip{};
    if (win::GetClipBox(DC, &clip) == win::RGN_ERROR) return;
    bool rebuilt = false;
    if (!CheckUpdating(FCommonData) || ControlState().Contains(TControlStateFlag::csPaintCopy)) {
      TBitmap* cache = FCommonData->FCacheBmp;
      const bool rebuild =
          FCommonData->HalfVisible || FCommonData->BGChanged || !cache || cache->Width() == 0 || cache->Height() == 0;
      FCommonData->HalfVisible = FCommonData->RepaintIfMoved() &&
                                 !ControlState().Contains(TControlStateFlag::csPaintCopy) &&
                                 (clip.right - clip.left < Width() || clip.bottom - clip.top < Height());
      if (rebuild) {
        if (!PrepareCache() && FCommonData->BGChanged) return;
        rebuilt = true;
      }
    }
    PaintParentBg(DC);
    PaintGraphicChildren(DC, this, rebuilt && FCommonData->RepaintIfMoved(), TPoint{0, 0});
  } else {
    // A custom colour: the face is filled with Color, only the section's border comes from the skin.
    FCommonData->SetUpdating(false);
    const int b = GetMaxBorderWidth(FCommonData);
    const int saved = win::SaveDC(DC);
    ExcludeChildrenClip(DC, this, 0, 0);
    const TRect all{0, 0, Width(), Height()};
    if (b == 0) {
      FillRectWithColor(DC, all, Color());
    } else {
      if (!FCommonData->FCacheBmp) FCommonData->FCacheBmp = NewBitmap32(Width(), Height());
      TacSkinData* sd = FCommonData->CommonSkinData();
      const TsGeneralData& g = sd->gd[static_cast<size_t>(FCommonData->SkinIndex)];
      TRect inner = all;
      win::InflateRect(&inner, -b, -b);
      // A see-through section whose border leaves the middle alone shows its whole cache; any other gets the
      // border of width b from the skin and the colour inside it.
      const bool seeThrough =
          g.Props[0].Transparency == 100 && (!IsValidImage(sd, g.BorderIndex) || (sd->ma[g.BorderIndex].DrawMode & 4));
      if (seeThrough) {
        PaintControlBorder(DC, all, 0, inner, 0, FCommonData);
        TBitmap* cache = FCommonData->FCacheBmp;
        win::BitBlt(DC, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      } else {
        PaintControlBorder(DC, all, b, inner, 0, FCommonData);
        FillRectWithColor(DC, inner, Color());
      }
    }
    WriteText(TextRect(), DC == Canvas()->Handle() ? Canvas() : nullptr, DC);
    if (OnPaint) OnPaint(this, Canvas());
    win::RestoreDC(DC, saved);
    PaintGraphicChildren(DC, this, true, TPoint{0, 0});
  }
  if (RefreshChildren && !ControlState().Contains(TControlStateFlag::csPaintCopy)) RefreshChildControls(this);
}

void TsCustomPanel::AnswerBackground(TMessage& Message) {
  auto& q = *reinterpret_cast<TacBackgroundQuery*>(Message.LParam);
  FillBackgroundInfo(FCommonData, q, 0, HandleAllocated() ? Handle() : nullptr);
  Message.Result = 1;
  if (q.AnswerType == 1 || q.AnswerType == 3) return;
  TBitmap* cache = FCommonData->FCacheBmp;
  if (FCommonData->BGChanged && cache && (cache->Width() != Width() || cache->Height() != Height()) &&
      !FCommonData->Updating()) {
    forms::TWinControl* p = Parent();
    if (!p || !p->HandleAllocated() || SendMessageToControl(p, SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0) == 1) {
      q.AnswerType = 3;
      return;
    }
  }
  // A child's position is relative to the client area, which the border moves inside the cache.
  if (q.AnswerType == 2 && !q.DrawNow && ClientWidth() < Width()) {
    q.X += BorderWidth();
    q.Y += BorderWidth();
  }
}

bool TsCustomPanel::HandleSkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_SIZE:
      FCommonData->SetBGChanged(true);
      if (HandleAllocated() && win::IsWindowVisible(Handle())) {
        HandleCommonMessage(Message, FCommonData);
        FCommonData->SetUpdating(true);
        forms::TCustomPanel::WndProc(Message);
        FCommonData->SetUpdating(false);
        RefreshChildControls(this);
        return true;
      }
      break;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: forms::TCustomPanel::WndProc(Message); return true;
    case win::WM_PAINT: {
      if (Visible() || (ComponentState() & rtl::csDesigning)) {
        win::PAINTSTRUCT ps{};
        win::BeginPaint(Handle(), &ps);
        if (!CheckUpdating(FCommonData)) {
          win::HDC dc = Message.WParam ? reinterpret_cast<win::HDC>(Message.WParam) : win::GetDC(Handle());
          const int saved = win::SaveDC(dc);
          SetControlState(ControlState() + forms::TControlState{TControlStateFlag::csCustomPaint});
          Canvas()->Lock();
          Canvas()->SetHandle(dc);
          if (!Message.WParam)
            win::IntersectClipRect(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
          PaintToDC(dc, true);
          Canvas()->SetHandle(nullptr);
          Canvas()->Unlock();
          win::RestoreDC(dc, saved);
          SetControlState(ControlState() - forms::TControlState{TControlStateFlag::csCustomPaint});
          if (!Message.WParam) win::ReleaseDC(Handle(), dc);
        }
        win::EndPaint(Handle(), &ps);
      }
      Message.Result = 0;
      return true;
    }
    case win::WM_ERASEBKGND:
      if (!ControlState().Contains(TControlStateFlag::csPaintCopy) &&
          Message.WParam != static_cast<win::WPARAM>(Message.LParam)) {
        Message.Result = 1;
        return true;
      }
      if (Message.WParam) {
        if (FCommonData->BGChanged) PrepareCache();
        if (!FCommonData->BGChanged && FCommonData->FCacheBmp)
          win::BitBlt(reinterpret_cast<win::HDC>(Message.WParam), 0, 0, Width(), Height(),
                      FCommonData->FCacheBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      }
      Message.Result = 1;
      return true;
    case win::WM_PRINT:
      FCommonData->SetUpdating(false);
      FCommonData->HalfVisible = false;
      if (FCommonData->FCustomColor || FCommonData->BGChanged) PrepareCache();
      PaintToDC(reinterpret_cast<win::HDC>(Message.WParam), false);
      return true;
    case forms::CM_VISIBLECHANGED:
      FCommonData->SetBGChanged(true);
      FCommonData->SetUpdating(false);
      if (Visible()) {
        PrepareCache();
        forms::TCustomPanel::WndProc(Message);
        RefreshChildControls(this);
      } else {
        forms::TCustomPanel::WndProc(Message);
      }
      return true;
    case forms::CM_COLORCHANGED:
      if (FCommonData->FCustomColor) FCommonData->SetBGChanged(true);
      break;
    case forms::CM_SHOWINGCHANGED:
      // Shown, the panel no longer waits: on a form of the class library nobody else would tell it to paint.
      if (Visible()) FCommonData->SetUpdating(false);
      break;
    case forms::CM_TEXTCHANGED:
      if (Parent()) FCommonData->Invalidate(false);
      return true;
    case win::WM_CAPTURECHANGED:
    case forms::CM_CONTROLLISTCHANGE:
    case forms::CM_UNDOCKCLIENT:
      // The grabbers of a dock site follow its clients.
      if (DockSite()) FCommonData->SetBGChanged(true);
      break;
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcParentUpdated:
          if (FCommonData->FUpdating) {
            if (!CheckUpdating(FCommonData, true)) {
              TBitmap* cache = FCommonData->FCacheBmp;
              const bool sized = cache && cache->Width() == Width() && cache->Height() == Height();
              Repaint();
              // A size the panel took while it waited has not been told to its OnResize yet.
              if (!sized) Resize();
              RefreshChildControls(this);
            }
          }
          return true;
        case skcPrepareCache:
          if (!DockSite() && !CheckUpdating(FCommonData) && FCommonData->BGChanged && !PrepareCache())
            FCommonData->SetUpdating(true);
          return true;
        default: return HandleSkinCommand(Message, FCommonData);
      }
  }
  return false;
}

void TsCustomPanel::WndProc(TMessage& Message) {
  if (!FCommonData) {
    forms::TCustomPanel::WndProc(Message);
    return;
  }
  TsSkinManager* manager = FCommonData->SkinManager();
  if (Message.Msg == SM_ALPHACMD) {
    const int code = AlphaCmdOf(Message);
    const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == manager;
    switch (code) {
      case skcSkinLoaded:
      case skcSkinRemoved:
      case skcSkinApplied: {
        bool passOn = true;
        if (own) {
          HandleSkinCommand(Message, FCommonData);
          if (code == skcSkinRemoved) Invalidate();
          if (code == skcSkinApplied) {
            ResetClassBrush();
            passOn = HandleAllocated() && !(ComponentState() & rtl::csLoading) && Visible();
            if (passOn) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
          }
        }
        if (passOn) BroadcastToChildControls(this, Message);
        return;
      }
      case skcIsSkinned: Message.Result = 1; return;
      case skcGetDefaultSection: {
        TacSection s = TacSection::ssPanel;
        switch (BevelOuter()) {
          case TPanelBevel::bvNone: s = TacSection::ssTransparent; break;
          case TPanelBevel::bvLowered: s = TacSection::ssPanelLow; break;
          case TPanelBevel::bvRaised: s = TacSection::ssPanel; break;
          case TPanelBevel::bvSpace: s = TacSection::ssGroupBox; break;
        }
        Message.Result = manager ? manager->SkinCommonInfo.Sections[static_cast<int>(s)] + 1 : 0;
        return;
      }
      case skcGetBackground:
        if (manager && IsValidSection(FCommonData->CommonSkinData(), FCommonData->SkinIndex)) {
          AnswerBackground(Message);
          return;
        }
        break;
      case skcSetPPI: HandleSkinCommand(Message, FCommonData); return;
    }
  }
  if (ControlIsReady(this) && FCommonData->Skinned()) {
    if (HandleSkinnedMessage(Message)) return;
    if (Message.Msg == win::WM_WINDOWPOSCHANGING) {
      TacSkinData* sd = FCommonData->CommonSkinData();
      const auto* wp = reinterpret_cast<const win::WINDOWPOS*>(Message.LParam);
      if (sd->gd[FCommonData->SkinIndex].Props[0].Transparency != 0 && wp && !(wp->flags & win::SWP_NOMOVE))
        FCommonData->SetBGChanged(true);
    }
    if (HandleCommonMessage(Message, FCommonData)) return;
    forms::TCustomPanel::WndProc(Message);
    switch (Message.Msg) {
      case win::WM_SIZE:
        if (!CheckUpdating(FCommonData)) Resize();
        break;
      case win::WM_WINDOWPOSCHANGED: Resize(); break;
      case win::WM_SETFONT:
        if (!Text().empty()) {
          FCommonData->SetBGChanged(true);
          Repaint();
        }
        break;
      case forms::CM_ENABLEDCHANGED: FCommonData->Invalidate(false); break;
    }
    return;
  }
  // Not ready or not skinned: the class library's panel.
  if (Message.Msg == win::WM_ERASEBKGND && OnPaint) return;
  if (Message.Msg == win::WM_PRINT) {
    if (OnPaint) {
      OnPaint(this, Canvas());
      if (Message.WParam)
        win::BitBlt(reinterpret_cast<win::HDC>(Message.WParam), 0, 0, Width(), Height(), Canvas()->Handle(), 0, 0,
                    win::SRCCOPY);
    } else {
      Message.Result = Perform(win::WM_PAINT, Message.WParam, Message.LParam);
    }
    return;
  }
  forms::TCustomPanel::WndProc(Message);
}

}  // namespace skin
