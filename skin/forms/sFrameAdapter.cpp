#include "skin/forms/sFrameAdapter.h"

#include "platform/forms/menus.h"
#include "platform/win/flagsets.h"
#include "platform/win/scrollbar.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

bool HasState(const rtl::TComponent* c, unsigned bits) { return c && (c->ComponentState() & bits) != 0; }

}  // namespace

TsFrameAdapter::TsFrameAdapter(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  Frame = dynamic_cast<forms::TCustomFrame*>(AOwner);
  if (!Frame) throw rtl::Exception(MessageFrameAdapterPlacement);
  FCommonData = new TsScrollWndData(this, true);
  FCommonData->COC = COC_TsFrameAdapter;
  FCommonData->FOwnerControl = Frame;
  if (!ControlIsSkinned(Frame, false)) {
    OldWndProc = Frame->WindowProc;
    Frame->WindowProc = [this](TMessage& m) { FrameWndProc(m); };
    FCommonData->WndProc = Frame->WindowProc;
  }
  FCommonData->InitCommonProp();
}

TsFrameAdapter::~TsFrameAdapter() {
  FreeWndHandler(ListSW);
  if (Frame && OldWndProc) Frame->WindowProc = OldWndProc;
  if (FCommonData) {
    FCommonData->WndProc = nullptr;
    if (Frame && Frame->HandleAllocated() && GetWndCommonData(Frame->Handle()) == FCommonData)
      FCommonData->RemoveCommonProp();
  }
  Frame = nullptr;
  if (FCommonData) FCommonData->Free();
  FCommonData = nullptr;
}

void TsFrameAdapter::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  if (Designing() || !Frame) return;
  FCommonData->InitCommonProp();
  if (TsSkinManager* m = FCommonData->SkinManager())
    Frame->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinLoaded), reinterpret_cast<LPARAM>(m));
}

void TsFrameAdapter::Loaded() {
  rtl::TComponent::Loaded();
  TsSkinManager* m = FCommonData ? FCommonData->SkinManager() : nullptr;
  if (!Frame || !Frame->HandleAllocated() || !m) return;
  FCommonData->UpdateIndexes(true);
  if (m->IsActive() && !Designing()) {
    if (m->SkinnedPopups()) HookPopupMenus(true);
    if (FCommonData->Skinned() && m->SkinningRules().Contains(TacSkinningRule::srThirdParty)) AdaptChildControls(Frame);
  }
  FCommonData->InitCommonProp();
}

bool TsFrameAdapter::Designing() const { return HasState(this, rtl::csDesigning); }

bool TsFrameAdapter::FrameReady() const {
  return Frame && Frame->HandleAllocated() && Frame->Parent() && !HasState(Frame, rtl::csDestroying);
}

void TsFrameAdapter::PassOn(TMessage& Message) {
  if (OldWndProc) OldWndProc(Message);
}

void TsFrameAdapter::HookPopupMenus(bool Active) {
  TsSkinManager* m = FCommonData->SkinManager();
  auto* menus = m ? dynamic_cast<TsSkinableMenus*>(m->SkinableMenus()) : nullptr;
  if (!menus) return;
  for (int i = 0; i < Frame->ComponentCount(); ++i)
    if (auto* popup = dynamic_cast<forms::TPopupMenu*>(Frame->Components(i))) menus->HookPopupMenu(popup, Active);
}

// ---- Commands answered in every state -------------------------------------------------------------------------------
bool TsFrameAdapter::PreCommand(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  const bool own = m && reinterpret_cast<TsSkinManager*>(Message.LParam) == m;
  const bool handle = Frame->HandleAllocated();
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (!own) return false;
      HandleSkinCommand(Message, d);
      BroadcastToChildControls(Frame, Message);
      if (!Designing() && m->SkinnedPopups()) HookPopupMenus(m->Active());
      return true;
    case skcSkinRemoved:
      if (!own) return false;
      FreeWndHandler(ListSW);
      HandleSkinCommand(Message, d);
      if (!Designing() && handle && !(forms::Application && forms::Application->Terminated())) {
        SetClassLongPtrW(Frame->Handle(), GCLP_HBRBACKGROUND,
                         reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_BTNFACE)));
        SetWindowPos(Frame->Handle(), nullptr, 0, 0, 0, 0, swpRecalcFrame);
        if (Frame->Visible()) {
          RedrawWindow(Frame->Handle(), nullptr, nullptr, rdwRedrawAll);
          if (forms::Application) forms::Application->ProcessMessages();
        }
      }
      BroadcastToChildControls(Frame, Message);
      return true;
    case skcStopAnimation: BroadcastToChildControls(Frame, Message); return true;
    case skcSkinApplied:
      if (!own) return false;
      HandleSkinCommand(Message, d);
      d->UpdateIndexes(true);
      if (LOWORD(Message.WParam) != 1) BroadcastToChildControls(Frame, Message);
      if (!Designing() && handle) {
        if (Frame->Visible()) RedrawWindow(Frame->Handle(), nullptr, nullptr, rdwRedrawAll);
        RefreshScrollWnd(d, ListSW);
        const HBRUSH brush = m->Brushes[static_cast<std::size_t>(TacPaletteColors::pcMainColor)];
        SetClassLongPtrW(Frame->Handle(), GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
      }
      return true;
    case skcIsSkinned: Message.Result = 1; return true;
    case skcGetDefaultSection:
      if (!d->SkinSection().empty()) {
        d->UpdateIndexes(true);
        Message.Result = d->SkinIndex + 1;
      } else if (m) {
        Message.Result = m->SkinCommonInfo.Sections[static_cast<std::size_t>(TacSection::ssTransparent)] + 1;
      }
      return true;
    case skcGetBGColor:
      if (d->Skinned()) return false;
      Message.Result = static_cast<LRESULT>(forms::ColorToRGB(Frame->Color()));
      return true;
    case skcPrepareCache:
      if (!CheckUpdating(d) && !PrepareCache()) d->SetUpdating(true);
      return true;
    case skcGetSkinIndex:
      if (auto* q = reinterpret_cast<TacBGSectionQuery*>(Message.LParam)) q->SkinIndex = d->SkinIndex;
      return true;
    case skcGetSkinData: Message.Result = reinterpret_cast<LRESULT>(d); return true;
    case skcBeginScroll:
    case skcEndScroll:
      if (handle && (SendSkinCommand(Frame->Handle(), skcChildMoved, 0) != 0 || d->RepaintIfMoved())) {
        if (AlphaCmdOf(Message) == skcBeginScroll) {
          Frame->Perform(WM_SETREDRAW, 0, 0);
        } else {
          Frame->Perform(WM_SETREDRAW, 1, 0);
          RedrawWindow(Frame->Handle(), nullptr, nullptr, rdwRedrawAll);
        }
      }
      return false;
    case skcSetPPI: HandleSkinCommand(Message, d); return true;
    default: return false;
  }
}

// ---- The window method ----------------------------------------------------------------------------------------------
void TsFrameAdapter::FrameWndProc(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  if (!d || !Frame) {
    PassOn(Message);
    return;
  }
  if (Message.Msg == WM_SIZE) d->SetBGChanged(true);
  if (Message.Msg == SM_ALPHACMD && PreCommand(Message)) return;
  TsSkinManager* m = d->SkinManager();
  const bool skinned =
      !HasState(this, rtl::csDestroying) && !HasState(Frame, rtl::csDestroying) && d->Skinned() && m && m->IsActive();
  if (!skinned) {
    if (m && m->IsActive() && Frame->HandleAllocated() &&
        (Message.Msg == forms::CM_VISIBLECHANGED || Message.Msg == forms::CM_SHOWINGCHANGED)) {
      d->UpdateIndexes(true);
      TMessage loaded{SM_ALPHACMD, AlphaCmdWParam(skcSkinLoaded), reinterpret_cast<LPARAM>(m), 0};
      BroadcastToChildControls(Frame, loaded);
    }
    PassOn(Message);
    return;
  }
  SkinnedMessage(Message);
}

void TsFrameAdapter::Moved(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  d->SetBGChanged(d->BGChanged || Message.Msg != WM_MOVE || d->RepaintIfMoved());
  if (d->BGChanged) {
    TMessage changed{SM_ALPHACMD, MAKEWPARAM(1, skcSetBGChanged), 0, 0};
    for (int i = 0; i < Frame->ControlCount(); ++i)
      SendMessageToControl(Frame->Controls(i), changed.Msg, changed.WParam, 0);
  }
  if (Message.Msg == WM_SIZE && Frame->HandleAllocated()) InvalidateRect(Frame->Handle(), nullptr, FALSE);
  PassOn(Message);
}

void TsFrameAdapter::SkinnedMessage(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  switch (Message.Msg) {
    case WM_CREATE:
    case WM_NCCREATE:
      PassOn(Message);
      if (Frame->HandleAllocated()) d->InitCommonProp();
      return;
    case WM_MOVE:
    case WM_SIZE: Moved(Message); return;
    case WM_WINDOWPOSCHANGED:
      if (bRecFlag) return;  // a nested one is dropped
      bRecFlag = true;
      Moved(Message);
      bRecFlag = false;
      return;
    case WM_PAINT: {
      if (Designing() || !Frame->Parent() || HasState(this, rtl::csDestroying)) break;
      PAINTSTRUCT ps;
      const HDC painting = Message.WParam ? BeginPaint(Frame->Handle(), &ps) : d->BeginOwnPaint(Frame->Handle(), ps);
      const HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : painting;
      const bool eraseOwed = d->TakeDeferredErase();
      // Deliberate: wholly out of view (scrolled out of its box), the frame would make its picture to show none of it:
      // it is painted when it comes into view, and its children wait for that (skcIsUpdating; the rule for windows out
      // of view: skin/engine/sCommonDataCache.h).
      const bool seen = Message.WParam || !WndOutOfView(Frame->Handle());
      if (seen && !CheckUpdating(d))
        PaintFrame(dc);
      else if (seen && eraseOwed)
        PaintFrame(painting);
      EndPaint(Frame->Handle(), &ps);
      Message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      if (Designing() || !Frame->Showing()) break;
      // Deliberate: no erase while any window animation plays, not only a skin change's (see PaintFrame).
      if (!WindowAnimationActive && !CheckUpdating(d) && !d->BGChanged && !d->EraseDeferred())
        PaintFrame(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      if (Designing()) break;
      if (!CheckUpdating(d)) Message.Result = 0;
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      PassOn(Message);
      if (ListSW) ListSW->UpdateScrolls(true);
      return;
    case WM_PARENTNOTIFY: {
      const WORD event = LOWORD(Message.WParam);
      if ((event != WM_CREATE && event != WM_DESTROY) || HasState(Frame, rtl::csLoading) ||
          Frame->ControlState().Contains(forms::TControlStateFlag::csCreating))
        break;
      TsSkinManager* m = d->SkinManager();
      if (event == WM_CREATE && m->SkinningRules().Contains(TacSkinningRule::srThirdParty))
        AdaptChildControls(Frame, true);
      PassOn(Message);
      if (ListSW) ListSW->UpdateScrolls(false);
      return;
    }
    case WM_PRINT: Print(reinterpret_cast<HDC>(Message.WParam)); return;
    case SM_ALPHACMD: SkinnedCommand(Message); return;
    case forms::CM_VISIBLECHANGED:
      d->SetBGChanged(true);
      PassOn(Message);
      if (TsSkinManager* m = d->SkinManager())
        Frame->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinApplied), reinterpret_cast<LPARAM>(m));
      return;
    case forms::CM_MOUSEENTER:
      if (Designing()) break;
      PassOn(Message);
      for (int i = 0; i < Frame->ControlCount(); ++i) {
        forms::TControl* c = Frame->Controls(i);
        if (reinterpret_cast<LPARAM>(c) == Message.LParam) continue;
        auto* cd = reinterpret_cast<TsCommonData*>(SendSkinCommandToControl(c, skcGetSkinData, 0));
        if (cd && cd->COC == COC_TsSpeedButton && cd->FMouseAbove) c->Perform(forms::CM_MOUSELEAVE, 0, 0);
      }
      if (TsSkinManager* dm = DefaultManager(); dm && Frame->HandleAllocated()) dm->SetActiveControl(Frame->Handle());
      return;
    case forms::CM_SHOWINGCHANGED: {
      PassOn(Message);
      RefreshScrollWnd(d, ListSW);
      if (d->SkinManager()->SkinningRules().Contains(TacSkinningRule::srThirdParty)) AdaptChildControls(Frame);
      if (Frame->Visible() && Frame->HandleAllocated()) {
        d->SetUpdating(false);
        RedrawWindow(Frame->Handle(), nullptr, nullptr, rdwRedrawAll);
      }
      return;
    }
    default: break;
  }
  PassOn(Message);
}

void TsFrameAdapter::SkinnedCommand(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  switch (AlphaCmdOf(Message)) {
    case skcParentUpdated: {
      if (!d->FUpdating || !Frame->HandleAllocated()) return;
      const auto& st = Frame->ControlState();
      // The frame's own mark is dropped before the parent is asked: kept, it would answer for the parent, and a frame
      // whose cache once failed to build would stay unpainted, its children with it, until shown again.
      if (st.Contains(forms::TControlStateFlag::csRecreating) || st.Contains(forms::TControlStateFlag::csAligning) ||
          CheckUpdating(d, true))
        return;
      const bool background = d->BGChanged;
      if (background) PrepareCache();
      RedrawWindow(Frame->Handle(), nullptr, nullptr, rdwRedrawAll);
      if (background && Frame->OnResize) Frame->OnResize(Frame);
      RefreshChildControls(Frame);
      return;
    }
    case skcSetUpdating:
      d->SetUpdating(LOWORD(Message.WParam) == 1);
      for (int i = 0; i < Frame->ControlCount(); ++i)
        Frame->Controls(i)->Perform(Message.Msg, Message.WParam, Message.LParam);
      return;
    case skcChildMoved: {
      TacSkinData* sd = d->CommonSkinData();
      LRESULT r = 0;
      if (sd && d->SkinIndex >= 0 && d->SkinIndex < static_cast<int>(sd->gd.size())) {
        const TsGenState& s = sd->gd[static_cast<std::size_t>(d->SkinIndex)].Props[0];
        r = (s.ImagePercent + s.GradientPercent > 0 || d->RepaintIfMoved()) ? 1 : 0;
      }
      Message.Result = Message.LParam = r;
      return;
    }
    case skcGetBGColor: Message.Result = static_cast<LRESULT>(GetStateBgColor(d, 0)); return;
    case skcPrepareCache:
      if (!PrepareCache()) d->SetUpdating(true);
      return;
    default: try { HandleSkinCommand(Message, d);
      } catch (...) {
      }
  }
}

void TsFrameAdapter::Print(HDC DC) {
  TsScrollWndData* d = FCommonData;
  d->SetUpdating(false);
  if (!DC || !FrameReady()) return;
  if (!ListSW) RefreshScrollWnd(d, ListSW);
  d->SetBGChanged(true);
  const int saved = SaveDC(DC);
  if (ListSW) {
    ListSW->PaintScrollBars(Frame->Handle(), -1, DC);
    const bool vert = ListSW->sBarVert && ListSW->sBarVert->fScrollVisible;
    const bool horz = ListSW->sBarHorz && ListSW->sBarHorz->fScrollVisible;
    if (vert && ListSW->fLeftScrollbar) OffsetWindowOrgEx(DC, -GetScrollBarSize(ListSW->sBarVert, true), 0, nullptr);
    if (horz) {
      RECT c{};
      GetClientRect(Frame->Handle(), &c);
      IntersectClipRect(DC, ListSW->cxLeftEdge, ListSW->cyTopEdge, ListSW->cxLeftEdge + c.right,
                        ListSW->cyTopEdge + c.bottom);
    }
  }
  PaintFrame(DC);
  RestoreDC(DC, saved);
  if (Frame->OnResize) Frame->OnResize(Frame);
}

// ---- Painting -------------------------------------------------------------------------------------------------------
void TsFrameAdapter::PaintFrame(HDC DC) {
  TsScrollWndData* d = FCommonData;
  // Deliberate: the engine's one animation flag stands for every window animation, a skin change's among them. While
  // one plays the screen shows its picture, taken through the print DC, and the window is redrawn whole at its end.
  if (!DC || (WindowAnimationActive && DC != d->PrintDC) || !Frame->HandleAllocated()) return;
  const int w = Frame->Width(), h = Frame->Height();
  const int saved = SaveDC(DC);
  if (!CheckUpdating(d)) {
    TacSkinData* sd = d->CommonSkinData();
    const bool valid = sd && d->SkinIndex >= 0 && d->SkinIndex < static_cast<int>(sd->gd.size());
    const TsGeneralData* g = valid ? &sd->gd[static_cast<std::size_t>(d->SkinIndex)] : nullptr;
    if (!g || IsValidImage(sd, g->BorderIndex) || g->Props[0].Transparency != 100 || OuterEffectsAllowed(d)) {
      const bool wasHalf = d->HalfVisible;
      RECT clip{};
      GetClipBox(DC, &clip);
      d->HalfVisible =
          d->RepaintIfMoved() && Frame->Parent() && (clip.right - clip.left < w || clip.bottom - clip.top < h);
      // A partly covered frame rebuilds on each paint, as what lies under it may have changed unseen.
      if (d->BGChanged || wasHalf || !d->FCacheBmp || d->FCacheBmp->Empty()) {
        if (!PrepareCache()) {
          RestoreDC(DC, saved);
          return;
        }
      }
      CopyCacheExcludingChildren(Frame, d, TRect{0, 0, w, h}, TRect{0, 0, w, h}, DC, false);
    } else {
      // A see-through section without border: exactly what the parent shows under the frame.
      TacBackgroundQuery q;
      q.X = Frame->Left();
      q.Y = Frame->Top();
      q.R = TRect{0, 0, w, h};
      if (Frame->Parent()) QueryControlBackground(q, Frame->Parent(), false);
      if (q.AnswerType == 2 && q.Bmp) {
        // The answer places the parent in the bitmap; the frame lies at its own position in the parent.
        const int x = q.X + Frame->Left(), y = q.Y + Frame->Top();
        BitBlt(DC, 0, 0, w, h, q.Bmp->Canvas()->Handle(), x, y, SRCCOPY);
        PrepareCacheBitmap(d);
        if (d->FCacheBmp)
          BitBlt(d->FCacheBmp->Canvas()->Handle(), 0, 0, w, h, q.Bmp->Canvas()->Handle(), x, y, SRCCOPY);
      } else {
        ExcludeChildrenClip(DC, Frame, 0, 0);
        FillRectWithColor(DC, TRect{0, 0, w, h}, GetControlBgColor(Frame));
      }
    }
  }
  RestoreDC(DC, saved);
  PaintGraphicChildren(DC, Frame, false, TPoint{0, 0});
  RefreshChildControls(Frame);
}

bool TsFrameAdapter::PrepareCache() {
  TsScrollWndData* d = FCommonData;
  if (!Frame->Parent()) {
    d->SetUpdating(true);
    return false;
  }
  PrepareCacheBitmap(d);
  if (!d->FCacheBmp) return false;
  d->FCacheBmp->Canvas()->Font()->Assign(Frame->Font());
  if (!PaintControlSkinOverParent(d, Frame->Parent(), true, d->FCacheBmp, TPoint{Frame->Left(), Frame->Top()},
                                  TRect{0, 0, Frame->Width(), Frame->Height()}, 0)) {
    d->SetUpdating(true);
    return false;
  }
  d->PaintOuterEffects(Frame, TPoint{0, 0});
  d->SetBGChanged(false);
  return true;
}

}  // namespace skin
