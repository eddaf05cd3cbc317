// TCustomImageList over the platform's image lists, and the change links of the controls using them.
#include "platform/forms/imglist.h"

#include <algorithm>

namespace forms {

// ---- TChangeLink ---------------------------------------------------------------------------------------------------
TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(sender_);
}

// ---- TCustomImageList ----------------------------------------------------------------------------------------------
// clNone and clDefault are the platform list's CLR_NONE and CLR_DEFAULT.
static win::COLORREF ListColor(TColor c) {
  return c == clNone ? win::CLR_NONE : c == clDefault ? win::CLR_DEFAULT : ColorToRGB(c);
}

TCustomImageList::TCustomImageList(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TCustomImageList::TCustomImageList(int AWidth, int AHeight, rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  width_ = std::max(AWidth, 1);
  height_ = std::max(AHeight, 1);
}

TCustomImageList::~TCustomImageList() {
  for (TChangeLink* link : clients_) link->SetSender(nullptr);
  clients_.clear();
  FreeHandle();
}

void TCustomImageList::FreeHandle() {
  if (handle_ && !share_images_) win::ImageList_Destroy(handle_);
  handle_ = nullptr;
}

win::UINT TCustomImageList::CreateFlags() const {
  static constexpr win::UINT depth[] = {win::ILC_COLORDDB, win::ILC_COLOR4,  win::ILC_COLOR8,
                                        win::ILC_COLOR16,  win::ILC_COLOR24, win::ILC_COLOR32};
  return depth[static_cast<int>(color_depth_)] | (masked_ ? win::ILC_MASK : 0);
}

win::HIMAGELIST TCustomImageList::Handle() {
  if (!handle_) {
    handle_ = win::ImageList_Create(width_, height_, CreateFlags(), alloc_by_, alloc_by_);
    if (!handle_) throw rtl::EInvalidOperation(u"Невозможно создать список изображений");
    win::ImageList_SetBkColor(handle_, ListColor(bk_color_));
  }
  return handle_;
}

void TCustomImageList::SetHandle(win::HIMAGELIST Value) {
  if (Value == handle_) return;
  FreeHandle();
  handle_ = Value;
  if (handle_) {
    int cx = 0, cy = 0;
    win::ImageList_GetIconSize(handle_, &cx, &cy);
    width_ = cx, height_ = cy;
    const win::COLORREF bk = win::ImageList_GetBkColor(handle_);
    bk_color_ = bk == win::CLR_NONE ? clNone : static_cast<TColor>(bk);
  }
  Change();
}

// Settings that shape the platform list need a new (empty) one.
void TCustomImageList::Recreate() {
  if (!handle_) return;
  FreeHandle();
  Change();
}

void TCustomImageList::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 1), AHeight = std::max(AHeight, 1);
  if (AWidth == width_ && AHeight == height_) return;
  width_ = AWidth, height_ = AHeight;
  if (handle_) {
    win::ImageList_SetIconSize(handle_, width_, height_);
    Change();
  }
}
void TCustomImageList::SetWidth(int Value) { SetSize(Value, height_); }
void TCustomImageList::SetHeight(int Value) { SetSize(width_, Value); }

void TCustomImageList::SetMasked(bool Value) {
  if (Value == masked_) return;
  masked_ = Value;
  Recreate();
}

void TCustomImageList::SetColorDepth(TColorDepth Value) {
  if (Value == color_depth_) return;
  color_depth_ = Value;
  Recreate();
}

void TCustomImageList::SetBkColor(TColor Value) {
  if (Value == bk_color_) return;
  bk_color_ = Value;
  if (handle_) win::ImageList_SetBkColor(handle_, ListColor(Value));
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
  if (Value == drawing_style_) return;
  drawing_style_ = Value;
  Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
  if (Value == image_type_) return;
  image_type_ = Value;
  Change();
}

int TCustomImageList::Count() { return handle_ ? win::ImageList_GetImageCount(handle_) : 0; }

void TCustomImageList::DefineProperties(rtl::TFiler* Filer) {
  rtl::TComponent::DefineProperties(Filer);
  Filer->DefineProperty(
      u"BkColor", [this](rtl::TReader* r) { SetBkColor(static_cast<TColor>(r->ReadInteger())); },
      [this](rtl::TWriter* w) { w->WriteInteger(BkColor()); }, BkColor() != clNone);
  Filer->DefineProperty(
      u"Height", [this](rtl::TReader* r) { SetHeight(r->ReadInteger(1, kMaxImageSize)); },
      [this](rtl::TWriter* w) { w->WriteInteger(Height()); }, Height() != 16);
  Filer->DefineProperty(
      u"Masked", [this](rtl::TReader* r) { SetMasked(r->ReadBoolean()); },
      [this](rtl::TWriter* w) { w->WriteBoolean(Masked()); }, !Masked());
  Filer->DefineProperty(
      u"Width", [this](rtl::TReader* r) { SetWidth(r->ReadInteger(1, kMaxImageSize)); },
      [this](rtl::TWriter* w) { w->WriteInteger(Width()); }, Width() != 16);
  Filer->DefineBinaryProperty(
      u"Bitmap", [this](rtl::TStream* s) { ReadData(s); }, [this](rtl::TStream* s) { WriteData(s); }, Count() > 0);
}

void TCustomImageList::ReadData(rtl::TStream* Stream) {
  win::HIMAGELIST h = win::ImageList_Read(Stream);
  if (!h) throw rtl::EReadError(u"Не удалось прочитать список изображений из потока");
  SetHandle(h);
  Change();
}

void TCustomImageList::WriteData(rtl::TStream* Stream) {
  if (!win::ImageList_Write(Handle(), Stream))
    throw rtl::EWriteError(u"Не удалось записать список изображений в поток");
}

void TCustomImageList::CheckIndex(int Index, const char16_t* Operation) {
  if (Index < 0 || Index >= Count()) throw rtl::EInvalidOperation(Operation);
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->Empty()) return -1;
  const int r = win::ImageList_Add(Handle(), Image->Handle(), Mask && !Mask->Empty() ? Mask->Handle() : nullptr);
  if (r < 0) throw rtl::EInvalidOperation(u"Не удалось добавить изображение в список");
  Change();
  return r;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->Empty()) return -1;
  const int r = masked_ && MaskColor != clNone
                    ? win::ImageList_AddMasked(Handle(), Image->Handle(), ColorToRGB(MaskColor))
                    : win::ImageList_Add(Handle(), Image->Handle(), nullptr);
  if (r < 0) throw rtl::EInvalidOperation(u"Не удалось добавить изображение в список");
  Change();
  return r;
}

int TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->Empty()) return -1;
  const int r = win::ImageList_AddIcon(Handle(), Image->Handle());
  if (r < 0) throw rtl::EInvalidOperation(u"Не удалось добавить изображение в список");
  Change();
  return r;
}

int TCustomImageList::AddImage(TCustomImageList* Value, int Index) {
  if (!Value || Index < 0 || Index >= Value->Count()) return -1;
  win::HICON icon = win::ImageList_GetIcon(Value->Handle(), Index, win::ILD_NORMAL);
  const int r = win::ImageList_AddIcon(Handle(), icon);
  win::DestroyIcon(icon);
  if (r >= 0) Change();
  return r;
}

void TCustomImageList::AddImages(TCustomImageList* Value) {
  if (!Value) return;
  BeginUpdate();
  for (int i = 0, n = Value->Count(); i < n; ++i) AddImage(Value, i);
  EndUpdate();
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index, u"Недопустимый индекс списка изображений");
  if (!Image ||
      !win::ImageList_Replace(Handle(), Index, Image->Handle(), Mask && !Mask->Empty() ? Mask->Handle() : nullptr))
    throw rtl::EInvalidOperation(u"Не удалось заменить изображение в списке");
  Change();
}

void TCustomImageList::ReplaceIcon(int Index, TIcon* Image) {
  CheckIndex(Index, u"Недопустимый индекс списка изображений");
  if (!Image || win::ImageList_ReplaceIcon(Handle(), Index, Image->Handle()) < 0)
    throw rtl::EInvalidOperation(u"Не удалось заменить изображение в списке");
  Change();
}

void TCustomImageList::Delete(int Index) {
  CheckIndex(Index, u"Не удалось удалить изображение из списка");
  win::ImageList_Remove(handle_, Index);
  Change();
}

void TCustomImageList::Clear() {
  if (handle_) win::ImageList_RemoveAll(handle_);
  Change();
}

static win::UINT DrawStyleFlags(TDrawingStyle s, TImageType t) {
  static constexpr win::UINT styles[] = {win::ILD_FOCUS, win::ILD_SELECTED, win::ILD_NORMAL, win::ILD_TRANSPARENT};
  return styles[static_cast<int>(s)] | (t == TImageType::itMask ? win::ILD_MASK : 0);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, drawing_style_, image_type_, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  if (!handle_ || !Canvas) return;
  DoDraw(Index, Canvas, X, Y, DrawStyleFlags(ADrawingStyle, AImageType), Enabled);
}

void TCustomImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, win::UINT Style, bool Enabled) {
  if (!handle_ || Index < 0 || Index >= Count()) return;
  win::HDC dc = Canvas->Handle();
  if (Enabled) {
    win::ImageList_DrawEx(handle_, Index, dc, X, Y, 0, 0, ListColor(bk_color_), ListColor(blend_color_), Style);
    return;
  }
  // Disabled: the image's dark pixels (on white) are embossed, highlight one pixel down-right, shadow on top.
  TBitmap mono;
  mono.SetMonochrome(true);
  mono.SetSize(width_, height_);
  win::HDC monoDc = mono.Canvas()->Handle();
  win::PatBlt(monoDc, 0, 0, width_, height_, win::WHITENESS);
  win::ImageList_DrawEx(handle_, Index, monoDc, 0, 0, 0, 0, win::CLR_NONE, 0, win::ILD_TRANSPARENT);
  constexpr win::DWORD ROP_DSPDxax = 0x00E20746;
  const win::COLORREF oldText = win::SetTextColor(dc, 0xFFFFFF), oldBk = win::SetBkColor(dc, 0);
  for (auto [dx, color] : {std::pair{1, clBtnHighlight}, std::pair{0, clBtnShadow}}) {
    win::HBRUSH brush = win::CreateSolidBrush(ColorToRGB(color));
    win::HGDIOBJ old = win::SelectObject(dc, brush);
    win::BitBlt(dc, X + dx, Y + dx, width_, height_, monoDc, 0, 0, ROP_DSPDxax);
    win::SelectObject(dc, old);
    win::DeleteObject(brush);
  }
  win::SetTextColor(dc, oldText);
  win::SetBkColor(dc, oldBk);
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || !handle_ || Index < 0 || Index >= Count()) return false;
  Image->SetSize(width_, height_);
  TCanvas* c = Image->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, width_, height_});
  win::ImageList_DrawEx(handle_, Index, c->Handle(), 0, 0, 0, 0, win::CLR_NONE, 0, win::ILD_NORMAL);
  return true;
}

void TCustomImageList::GetIcon(int Index, TIcon* Image) {
  if (!Image || !handle_ || Index < 0 || Index >= Count()) return;
  Image->SetHandle(win::ImageList_GetIcon(handle_, Index, win::ILD_NORMAL));
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  Value->SetSender(this);
  if (std::find(clients_.begin(), clients_.end(), Value) == clients_.end()) clients_.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  std::erase(clients_, Value);
  if (Value && Value->Sender() == this) Value->SetSender(nullptr);
}

void TCustomImageList::BeginUpdate() { ++update_count_; }

void TCustomImageList::EndUpdate() {
  if (update_count_ > 0 && --update_count_ == 0 && changed_) {
    changed_ = false;
    Change();
  }
}

void TCustomImageList::Change() {
  if (update_count_ > 0) {
    changed_ = true;
    return;
  }
  // A link may unregister itself (or others) from its handler.
  const std::vector<TChangeLink*> links = clients_;
  for (TChangeLink* link : links)
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
  if (OnChange) OnChange(this);
}

void TCustomImageList::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCustomImageList*>(Source);
  if (!src) {
    if (!Source) {
      Clear();
      return;
    }
    rtl::TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  FreeHandle();
  width_ = src->width_, height_ = src->height_;
  masked_ = src->masked_, color_depth_ = src->color_depth_;
  bk_color_ = src->bk_color_, blend_color_ = src->blend_color_;
  drawing_style_ = src->drawing_style_, image_type_ = src->image_type_;
  alloc_by_ = src->alloc_by_;
  if (src->handle_) handle_ = win::ImageList_Duplicate(src->handle_);
  Change();
}

bool LinkImageList(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link, rtl::TComponent* Owner) {
  if (Field == Value) return false;
  if (Field) {
    Field->UnRegisterChanges(Link);
    Field->RemoveFreeNotification(Owner);
  }
  Field = Value;
  if (Field) {
    Field->RegisterChanges(Link);
    Field->FreeNotification(Owner);
  }
  return true;
}

bool UnlinkRemovedImageList(TCustomImageList*& Field, rtl::TComponent* AComponent, rtl::TOperation Operation,
                            TChangeLink* Link) {
  if (Operation != rtl::opRemove || !Field || AComponent != Field) return false;
  Field->UnRegisterChanges(Link);
  Field = nullptr;
  return true;
}

}  // namespace forms
