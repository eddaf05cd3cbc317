#pragma once
// Image lists of the class library over the platform's HIMAGELIST, with change links that tell the controls
// using a list when its images change.
#include <vector>

#include "platform/forms/graphics.h"
#include "platform/gdi/imagelist.h"
#include "platform/rtl/filer.h"

namespace forms {

class TCustomImageList;

// A control's subscription to an image list: OnChange fires whenever the list changes.
class TChangeLink : public TObject {
 public:
  ~TChangeLink() override;  // unregisters itself
  TCustomImageList* Sender() const { return sender_; }
  void SetSender(TCustomImageList* Value) { sender_ = Value; }
  virtual void Change();
  TNotifyEvent OnChange;

 private:
  TCustomImageList* sender_ = nullptr;
};

enum class TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum class TImageType { itImage, itMask };
enum class TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

class TCustomImageList : public rtl::TComponent {
 public:
  // The largest image side a stored list may give (the platform list's own limit).
  static constexpr int kMaxImageSize = 4096;

  explicit TCustomImageList(rtl::TComponent* AOwner);
  TCustomImageList(int AWidth, int AHeight, rtl::TComponent* AOwner = nullptr);  // CreateSize
  ~TCustomImageList() override;
  void Assign(TPersistent* Source) override;

  // The list's HIMAGELIST, made on first use. Setting one adopts it (the list frees it unless ShareImages).
  win::HIMAGELIST Handle();
  void SetHandle(win::HIMAGELIST Value);
  bool HandleAllocated() const { return handle_ != nullptr; }

  int Width() const { return width_; }
  void SetWidth(int Value);  // a new size clears the list
  int Height() const { return height_; }
  void SetHeight(int Value);
  void SetSize(int AWidth, int AHeight);
  // Images in the list; lists keeping their own items report those.
  virtual int Count();
  int AllocBy() const { return alloc_by_; }
  void SetAllocBy(int Value) { alloc_by_ = Value; }
  bool Masked() const { return masked_; }
  void SetMasked(bool Value);  // recreates the (empty) list
  TColorDepth ColorDepth() const { return color_depth_; }
  void SetColorDepth(TColorDepth Value);
  TColor BkColor() const { return bk_color_; }
  void SetBkColor(TColor Value);
  TColor BlendColor() const { return blend_color_; }
  void SetBlendColor(TColor Value) { blend_color_ = Value; }
  TDrawingStyle DrawingStyle() const { return drawing_style_; }
  void SetDrawingStyle(TDrawingStyle Value);
  TImageType ImageType() const { return image_type_; }
  void SetImageType(TImageType Value);
  bool ShareImages() const { return share_images_; }
  void SetShareImages(bool Value) { share_images_ = Value; }

  // The index of the (first) new image, -1 when nothing was added. A bitmap wider than the list adds one image
  // per Width.
  int Add(TBitmap* Image, TBitmap* Mask);
  int AddMasked(TBitmap* Image, TColor MaskColor);
  int AddIcon(TIcon* Image);
  int AddImage(TCustomImageList* Value, int Index);
  void AddImages(TCustomImageList* Value);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void ReplaceIcon(int Index, TIcon* Image);
  // Raise EInvalidOperation "Недопустимый индекс списка изображений" / "Не удалось ..." for bad indexes.
  void Delete(int Index);
  void Clear();

  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  void Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle, TImageType AImageType,
            bool Enabled = true);
  // The image at Index into Image (sized to the list, white where masked), false for a bad index.
  bool GetBitmap(int Index, TBitmap* Image);
  void GetIcon(int Index, TIcon* Image);

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  void BeginUpdate();
  void EndUpdate();  // the last EndUpdate signals one change if any came meanwhile
  // Tells every change link and OnChange; held back during BeginUpdate/EndUpdate.
  virtual void Change();

  TNotifyEvent OnChange;

  // Draws one image: the drawing work of Draw. Style holds ILD_ flags.
  virtual void DoDraw(int Index, TCanvas* Canvas, int X, int Y, win::UINT Style, bool Enabled = true);

 protected:
  void CheckIndex(int Index, const char16_t* Operation);
  // Stored with a form: BkColor, Height, Masked, Width and the images as the binary property "Bitmap" (written
  // while the list has images), through the two slots below.
  void DefineProperties(rtl::TFiler* Filer) override;
  // The images in the platform's image-list form; reading replaces the list's images by those stored.
  virtual void ReadData(rtl::TStream* Stream);
  virtual void WriteData(rtl::TStream* Stream);

 private:
  void FreeHandle();
  void Recreate();
  win::UINT CreateFlags() const;

  win::HIMAGELIST handle_ = nullptr;
  int width_ = 16, height_ = 16;
  int alloc_by_ = 4;
  bool masked_ = true;
  TColorDepth color_depth_ = TColorDepth::cdDeviceDependent;
  TColor bk_color_ = clNone;
  TColor blend_color_ = clNone;
  TDrawingStyle drawing_style_ = TDrawingStyle::dsNormal;
  TImageType image_type_ = TImageType::itImage;
  bool share_images_ = false;
  std::vector<TChangeLink*> clients_;
  int update_count_ = 0;
  bool changed_ = false;
};

class TImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;
};

// A control's reference to an image list: LinkImageList moves Link and Owner's free notification from the list in
// Field to Value (false when Value is the list already); UnlinkRemovedImageList, on the removal of AComponent,
// unlinks and clears Field when it held that list (true).
bool LinkImageList(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link, rtl::TComponent* Owner);
bool UnlinkRemovedImageList(TCustomImageList*& Field, rtl::TComponent* AComponent, rtl::TOperation Operation,
                            TChangeLink* Link);

}  // namespace forms
