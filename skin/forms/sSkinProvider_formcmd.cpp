// The library commands a form's provider answers whether or not the form is skinned, the skinned form's answers
// about its background, updates and frame, the form's private message, the live-preview copy of the skin editor,
// the deferred set-up of a provider made at run time for a form without one, and the form's own scroll-bar handler.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acMDIForm.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acScrollBar.h"
#include "platform/forms/containers.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

bool Has(const rtl::TComponent* c, unsigned bits) { return c && (c->ComponentState() & bits) != 0; }

const TsGeneralData* SectionOf(TsCommonData* Data, int Index) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!sd || Index < 0 || Index >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<size_t>(Index)];
}

void SetClassBackground(win::HWND Wnd, win::HBRUSH Brush) {
  win::SetClassLongPtrW(Wnd, win::GCLP_HBRBACKGROUND, reinterpret_cast<win::LONG_PTR>(Brush));
}

win::HBRUSH ManagerBrush(TsSkinManager* Manager) {
  return Manager->Brushes[static_cast<size_t>(TacPaletteColors::pcMainColor)];
}

}  // namespace

// ---- Run-time providers --------------------------------------------------------------------------------------------
TsSkinProvider* TsSkinProvider::CreateRT(forms::TCustomForm* AOwner) {
  auto* p = new TsSkinProvider(AOwner);
  p->RTInit = true;
  p->RunTimeMade = true;
  TsTitleBar* bar = nullptr;
  for (int i = 0; i < AOwner->ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TsTitleBar*>(AOwner->Components(i))) bar = b;
  if (bar) p->SetTitleBar(bar);
  return p;
}

void TsSkinProvider::InitRunTime() {
  if (!FForm || RTEmpty) return;
  const bool handle = FForm->HandleAllocated();
  if (handle) SetDwmTransitions(FForm->Handle(), NonClientSkinned());
  PrepareForm();
  if (!Adapter && FCommonData->Skinned() && !Has(this, rtl::csDesigning)) AdaptFormControls(this);
  if (SystemMenu) SystemMenu->UpdateItems(false);
  for (int i = 0; i < FTitleButtons->Count(); ++i) {
    TsTitleButton* b = FTitleButtons->Items(i);
    b->Data.cpGlyphType = b->UseSkinData ? TacTitleGlyph::tgUser : TacTitleGlyph::tgNone;
  }
  if (MDIForm) MDIForm->ConnectToClient();
  if (FForm->BorderStyle() == forms::TFormBorderStyle::bsSizeToolWin) {
    AllowBlendOnMoving = false;
    SetUseGlobalColor(true);
  }
  TsSkinManager* m = SkinManager();
  if (m && m->IsActive() && handle) SetClassBackground(FForm->Handle(), ManagerBrush(m));
}

// ---- Labels ----------------------------------------------------------------------------------------------------------
void TsSkinProvider::AdaptLabel(forms::TControl* Label, bool Skinned) {
  auto* label = dynamic_cast<forms::TLabel*>(Label);
  if (!label) return;
  auto saved = std::find_if(SavedLabelColors.begin(), SavedLabelColors.end(),
                            [&](const TacLabelsColors& e) { return e.Control == Label; });
  if (Skinned) {
    if ((label->Tag() & SkipSkinTag) == SkipSkinTag) return;
    if (saved == SavedLabelColors.end()) {
      SavedLabelColors.push_back({label, label->Font()->Color(), label->ParentFont(), !label->Transparent()});
      label->FreeNotification(this);
    }
    TsSkinManager* m = DefaultManager();
    if (label->Transparent() || (m && m->LabelsOptions()->TransparentAlways)) label->SetTransparent(true);
    if (m) label->Font()->SetColor(m->GetGlobalFontColor());
    return;
  }
  if (saved == SavedLabelColors.end()) return;
  const TacLabelsColors e = *saved;
  *saved = SavedLabelColors.back();
  SavedLabelColors.pop_back();
  if (e.ParentFont)
    label->SetParentFont(true);
  else
    label->Font()->SetColor(e.Color);
  // The label's own opacity, not the one the skin gave it.
  label->SetTransparent(!e.Opaque);
}

void TsSkinProvider::ForgetLabel(rtl::TComponent* Component) {
  std::erase_if(SavedLabelColors, [&](const TacLabelsColors& e) { return e.Control == Component; });
}

// ---- The form's scroll bars ----------------------------------------------------------------------------------------
void TsSkinProvider::AttachScrollHandler() {
  if (Has(this, rtl::csDestroying) || !FForm || !FForm->HandleAllocated() || (FFormState & fsScrollHandler)) return;
  FFormState |= fsScrollHandler;
  const win::HWND h = FForm->Handle();
  if (FCommonData->Skinned()) {
    if (acUninitializeFlatSB) acUninitializeFlatSB(h);
    if (ListSW && ListSW->Destroyed) FreeWndHandler(ListSW);
    if (!ListSW) {
      TacSkinParams params;
      params.Control = FForm;
      ListSW = NewWndHandler<TacScrollWnd>(h, FCommonData, SkinManager(), params, true);
    }
  } else {
    FreeWndHandler(ListSW);
    if (acInitializeFlatSB) acInitializeFlatSB(h);
  }
  FFormState &= ~fsScrollHandler;
}

// ---- Commands of both stages ---------------------------------------------------------------------------------------
bool TsSkinProvider::CommonCommand(forms::TMessage& Message) {
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded: SkinLoadedCommand(Message); return false;
    case skcSkinRemoved: SkinRemovedCommand(Message); return true;
    case skcIsSkinned: Message.Result = 1; return true;
    case skcGetDefaultSection: {
      TsSkinManager* m = SkinManager();
      if (!m) return true;
      TacSkinData* sd = FCommonData->CommonSkinData();
      int index;
      if (!FCommonData->SkinSection().empty())
        index = m->GetSkinIndex(FCommonData->SkinSection(), sd);
      else if (!FForm->Parent() || FForm->BorderStyle() != forms::TFormBorderStyle::bsNone)
        index = m->GetSkinIndex(u"FORM", sd);
      else
        index = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssTransparent)];
      Message.Result = 1 + index;
      return true;
    }
    case skcEndUpdate:
      if (FCommonData->CtrlSkinState & 0x400) {
        FCommonData->CtrlSkinState &= ~0x400u;
        if (FForm->HandleAllocated()) SendMessageDirect(FForm->Handle(), forms::CM_MENUCHANGED, 0, 0);
      }
      return false;
    case skcGetBackground:
      if (!FCommonData->Skinned() || !Message.LParam) return false;
      return BackgroundQuery(*reinterpret_cast<TacBackgroundQuery*>(Message.LParam));
    case skcFontChanged: {
      // Deliberate: the old and new names come from a manager; sent without one, the form's own gives them rather than
      // none being read through a nil pointer.
      TsSkinManager* m = Message.LParam ? reinterpret_cast<TsSkinManager*>(Message.LParam) : SkinManager();
      if (m) {
        if (AddedTitle && AddedTitle->Font->Name() == m->DefOldFontName) AddedTitle->Font->SetName(m->DefNewFontName);
        for (int i = 0; FTitleBar && i < FTitleBar->Items()->Count(); ++i) {
          TacTitleBarItem* item = FTitleBar->Items()->Items(i);
          forms::TFont* font = item->FontData()->Font();
          if (font->Name() != m->DefOldFontName) continue;
          font->SetName(m->DefNewFontName);
          if (item->AutoSize() && FTitleBar->Initialized) item->UpdateSize(false);
        }
      }
      RepaintFormFrame();
      HandleSkinCommand(Message, FCommonData);
      return true;
    }
    case skcGetApplication: Message.Result = reinterpret_cast<win::LRESULT>(forms::Application); return true;
    case skcGetFormOffset:
      Message.Result = static_cast<win::LRESULT>((static_cast<std::uint32_t>(OffsetX()) & 0xFFFF) |
                                                 ((static_cast<std::uint32_t>(OffsetY()) & 0xFFFF) << 16));
      return true;
    case skcSetPPI: {
      KillAnimations();
      SetHotHitCode(-1, true);
      // The data takes the manager's skin table for the new density.
      HandleSkinCommand(Message, FCommonData);
      if (FTitleBar) FTitleBar->Initialized = false;
      UpdateMetrics(static_cast<int>(Message.LParam));
      BroadcastToChildControls(FForm, Message);
      PassOn(Message);
      return true;
    }
    case skcGetPPI: Message.Result = AllowScale ? FCommonData->CurrentPPI() : -1; return true;
    case skcFormImage:
    case skcFormChanged:
    case skcFormAlphaChanged:
    case skcGetBorderInsertAfter:
    case skcBorderPlaced:
    case skcFormMoveStarted:
      // The form's own code answers these.
      PassOn(Message);
      return true;
    default: return false;
  }
}

// The background under a child: the form image (built first when stale) as the skin data describes it, moved by
// the frame's offsets so a child's client coordinates land in the form's client area.
bool TsSkinProvider::BackgroundQuery(TacBackgroundQuery& Query) {
  Query.X = Query.Y = 0;
  if (FCommonData->BGChanged && (!FCommonData->FUpdating || FInAnimation)) {
    TsSkinManager* m = SkinManager();
    // The image is built once the border window that carries its shadow exists.
    if (m && m->ExtendedBorders() && !BorderForm && !Zoomed() && FormHasBorder(this)) return false;
    PaintAll();
  }
  if (Query.DrawNow) {
    Query.X += OffsetX();
    Query.Y += OffsetY();
  }
  if (FForm->OnPaint && FCommonData->FCacheBmp) {
    Query.Bmp = FCommonData->FCacheBmp;
    Query.X = OffsetX();
    Query.Y = OffsetY();
    Query.AnswerType = 2;
    return true;
  }
  const TsGeneralData* g = SectionOf(FCommonData, FCommonData->SkinIndex);
  const int state = g ? std::max(0, std::min(FormActive ? 1 : 0, g->States - 1)) : 0;
  FillBackgroundInfo(FCommonData, Query, state, FForm->HandleAllocated() ? FForm->Handle() : nullptr);
  if (Query.AnswerType == 2 && !Query.DrawNow && !Query.Bmp) {
    if (FCommonData->BGChanged) PaintAll();
    Query.Bmp = FCommonData->FCacheBmp;
  }
  MoveBackgroundAnswer(Query, OffsetX(), OffsetY());
  return true;
}

// ---- Commands of the skinned form ----------------------------------------------------------------------------------
bool TsSkinProvider::SkinnedFormCommand(forms::TMessage& Message) {
  const win::HWND h = FForm->HandleAllocated() ? FForm->Handle() : nullptr;
  switch (AlphaCmdOf(Message)) {
    case skcParentUpdated:
      if (FCommonData->FUpdating && !CheckUpdating(FCommonData, true) && h) {
        win::RedrawWindow(h, nullptr, nullptr, win::rdwPaintFrameNow);
        RefreshChildControls(FForm);
      }
      return true;
    case skcSetUpdating:
      FCommonData->SetUpdating((Message.WParam & 0xFFFF) == 1);
      if (FCommonData->Updating()) FCommonData->SetBGChanged(true);
      return true;
    case skcIsUpdating: Message.Result = FCommonData->FUpdating && !WindowAnimationActive ? 1 : 0; return true;
    case skcSetBGChanged: FCommonData->SetBGChanged(true); return true;
    case skcChildMoved: {
      const TsGeneralData* g = SectionOf(FCommonData, FCommonData->SkinIndex);
      TacSkinData* sd = FCommonData->CommonSkinData();
      if (!g) return true;
      if (g->Props[0].ImagePercent + g->Props[0].GradientPercent >= 1) {
        Message.Result = 1;
      } else {
        const int border = g->BorderIndex;
        Message.Result = border >= 0 && border < static_cast<int>(sd->ma.size()) &&
                                 (sd->ma[static_cast<size_t>(border)].DrawMode & 16)
                             ? 1
                             : 0;
      }
      return true;
    }
    case skcGetBGColor: Message.Result = static_cast<win::LRESULT>(GetStateBgColor(FCommonData, 0, h)); return true;
    case skcPrepareCache:
      if (FCommonData->IsSkinChanging() || !FCommonData->BGChanged || FCommonData->FUpdating) {
        Message.Result = -2;
        return true;
      }
      PaintAll();
      if (FCommonData->BGChanged && (FForm->FormState().Contains(forms::TFormStateFlag::fsCreating) ||
                                     (FFormState & (fsBlendMoving | fsSnapshot)) || FCommonData->SkinIndex < 0))
        FCommonData->SetBGChanged(false);
      return true;
    case skcMouseLeave:
      SetHotHitCode(-1, true);
      biClicked = false;
      return true;
    case skcBeginScroll:
      if (FCommonData->RepaintIfMoved()) FForm->Perform(win::WM_SETREDRAW, 0, 0);
      return true;
    case skcEndScroll:
      if (FCommonData->RepaintIfMoved()) {
        FForm->Perform(win::WM_SETREDRAW, 1, 0);
        if (h) win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
        if (MainMDIProvider == this && FForm->ClientHandle())
          win::RedrawWindow(FForm->ClientHandle(), nullptr, nullptr, win::rdwPaintAllNow);
      }
      return true;
    case skcGetBGSection: {
      if (!Message.LParam) return true;
      auto& q = *reinterpret_cast<TacBGSectionQuery*>(Message.LParam);
      if (FormHeader && FormHeader->AdditionalHeight > 0 && SectionOf(FCommonData, FHeaderIndex) &&
          q.R.top < FormHeader->ScaledAddHeight()) {
        q.SkinIndex = FHeaderIndex;
        q.Manager = SkinManager();
        Message.Result = 1;
        return true;
      }
      const TsGeneralData* g = SectionOf(FCommonData, FCommonData->SkinIndex);
      if (!g || q.State >= g->States) {
        Message.Result = -1;
      } else {
        q.SkinIndex = FCommonData->SkinIndex;
        Message.Result = 1;
      }
      return true;
    }
    case skcGetFormMetric:
      Message.Result =
          FrameWidth(static_cast<int>(Message.LParam & 0xFFFF), static_cast<int>((Message.LParam >> 16) & 0xFFFF));
      return true;
    case skcNonClientAreaChanged: SetDrawNonClientArea(Message.LParam != 0); return true;
    default: return false;
  }
}

int TsSkinProvider::FrameWidth(int Kind, int FallbackKind) {
  const int ppi = FCommonData->CurrentPPI();
  const int padded = PaddedBorder();
  auto frameOf = [&](int k) {
    if (k == 1) return (CXSizeFrame = GetSysMetricsForPPI(win::SM_CXFRAME, ppi)) + padded;
    if (k == 2) return (CXFixedFrame = GetSysMetricsForPPI(win::SM_CXFIXEDFRAME, ppi)) + padded;
    return -1;
  };
  if (const int w = frameOf(Kind); w >= 0) return w;
  const int border = FForm->BorderWidth();
  if (ListSW && ListSW->cxLeftEdge > 0) return ListSW->cxLeftEdge - border;
  if (const int half = (FForm->Width() - FForm->ClientWidth()) / 2; half != 0) return half - border;
  const int fallback = frameOf(FallbackKind);
  return fallback >= 0 ? fallback : padded;
}

// ---- The form's private message and the live preview ---------------------------------------------------------------
void TsSkinProvider::FormMessage(forms::TMessage& Message) {
  switch (Message.WParam) {
    case 1: FForm->Close(); return;
    case 3: PassOn(Message); return;
    case 4: Message.Result = 1; return;  // ready: the skin editor's handshake
    default: return;
  }
}

void TsSkinProvider::CopyDataMessage(forms::TMessage& Message) {
  PassOn(Message);
  if (Message.Result != 0 || !PreviewHandle || !FForm->HandleAllocated() || FForm->Handle() != PreviewHandle) return;
  // The manager's copy checks the record, guards against re-entry and posts the reload to the application.
  if (TsSkinManager* m = DefaultManager()) m->MainWindowHook(Message);
}

}  // namespace skin
