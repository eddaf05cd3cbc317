#pragma once
// Hint templates: a PNG picture with a transparent shadow, cut into nine parts around the hint text, one picture
// per pointer corner, with a font and an alignment rule; the template stream ("AShh") the hint component reads and
// writes and the template files built on it; the default template made at start-up from the built-in picture.
// The hint component here holds what the templates need of it (the template collection, the current template and
// the change event).
#include <cstdint>
#include <span>

#include "platform/forms/graphics.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "skin/paint/acPNG.h"
#include "skin/paint/sConst.h"

namespace skin {

// The corner of the hint that points at the hinted spot (left-top: the hint lies below and right of the spot).
enum class TacMousePosition { mpLeftTop, mpLeftBottom, mpRightTop, mpRightBottom };
enum class TacBorderDrawMode : std::uint8_t { dmRepeat, dmStretch };
enum class TacHintAlign { haHorzCenter, haVertCenter };

class TacHintImage;
class TacHintTemplate;
class TacHintTemplates;
class TsAlphaHints;

// Four sizes in pixels. Reading through the properties gives 0 for a negative value; the stream keeps it raw.
class TacBordersSizes : public rtl::TPersistent {
 public:
  explicit TacBordersSizes(TacHintImage* Owner) : FOwner(Owner) {}

  // Index 0 Top, 1 Left, 2 Bottom, 3 Right.
  int GetByIndex(int Index) const;
  // Stores a changed value and tells the owning hint component.
  void SetInteger(int Index, int Value);
  void SetValues(int Left, int Top, int Right, int Bottom);
  int Top() const { return GetByIndex(0); }
  int Left() const { return GetByIndex(1); }
  int Bottom() const { return GetByIndex(2); }
  int Right() const { return GetByIndex(3); }
  void SetTop(int V) { SetInteger(0, V); }
  void SetLeft(int V) { SetInteger(1, V); }
  void SetBottom(int V) { SetInteger(2, V); }
  void SetRight(int V) { SetInteger(3, V); }

  // Top, Left, Right, Bottom as little-endian 32-bit values; loading does not notify. False when the stream ends.
  bool LoadFromStream(rtl::TStream* Stream);
  void SaveToStream(rtl::TStream* Stream) const;

  int FTop = 0, FLeft = 0, FRight = 0, FBottom = 0;
  TacHintImage* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

// Whether each side strip and the centre of the picture is tiled or stretched.
class TacBorderDrawModes : public rtl::TPersistent {
 public:
  explicit TacBorderDrawModes(TacHintImage* Owner) : FOwner(Owner) {}

  // Index 0 Top, 1 Left, 2 Bottom, 3 Right, 4 Center.
  TacBorderDrawMode GetByIndex(int Index) const;
  // Stores the value and tells the owning hint component, also when it did not change.
  void SetByIndex(int Index, TacBorderDrawMode Value);

  // Top, Left, Right, Bottom, Center, a byte each. False when the stream ends.
  bool LoadFromStream(rtl::TStream* Stream);
  void SaveToStream(rtl::TStream* Stream) const;

  TacBorderDrawMode FTop = TacBorderDrawMode::dmStretch, FLeft = TacBorderDrawMode::dmStretch,
                    FRight = TacBorderDrawMode::dmStretch, FCenter = TacBorderDrawMode::dmStretch,
                    FBottom = TacBorderDrawMode::dmStretch;
  TacHintImage* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

// One picture of a template with its nine-part division, content margins, shadow bands and placement offsets.
class TacHintImage : public rtl::TPersistent {
 public:
  explicit TacHintImage(TacHintTemplate* Owner);
  ~TacHintImage() override;

  int OffsetHorz() const { return FOffsetHorz; }
  void SetOffsetHorz(int Value);
  int OffsetVert() const { return FOffsetVert; }
  void SetOffsetVert(int Value);
  int ImageWidth() const { return FImage->Empty() ? 0 : FImage->Width(); }
  int ImageHeight() const { return FImage->Empty() ? 0 : FImage->Height(); }
  TPNGGraphic* Image() const { return FImage; }
  // Takes the picture, derives borders and margins from its size, then notifies.
  void SetImage(forms::TGraphic* Value);
  TacBordersSizes* BordersWidths() const { return FBordersWidths; }
  TacBordersSizes* ClientMargins() const { return FClientMargins; }
  TacBordersSizes* ShadowSizes() const { return FShadowSizes; }
  TacBorderDrawModes* BorderDrawModes() const { return FBorderDrawModes; }
  void SetBordersWidths(TacBordersSizes* Value) { FBordersWidths->Assign(Value); }
  void SetClientMargins(TacBordersSizes* Value) { FClientMargins->Assign(Value); }
  void SetShadowSizes(TacBordersSizes* Value) { FShadowSizes->Assign(Value); }
  void SetBorderDrawModes(TacBorderDrawModes* Value) { FBorderDrawModes->Assign(Value); }
  // The PNG file bytes of the picture when it came from PNG data; empty otherwise.
  rtl::TMemoryStream* ImageData() const { return FImageData; }

  // Borders and margins from the picture's size: left and right (w - 1) div 2, top and bottom (h - 1) div 2.
  void ImageChanged();
  // Decodes the picture from the PNG bytes when there are any, then notifies.
  void StreamChanged();

  // The "ImgData" property of a stored form: the PNG bytes, read without decoding them.
  void ReadImgData(rtl::TStream* Stream);
  void WriteImgData(rtl::TStream* Stream) const;

  // One image block of the template stream. Loading raises the picture reader's error for a picture that does
  // not decode; false when the block is cut short or its picture size is out of range.
  bool LoadFromStream(rtl::TStream* Stream);
  void SavetoStream(rtl::TStream* Stream);

  // Tells the owning hint component (image, template, collection, component) of a change.
  void Changed();

  int FOffsetHorz = 0, FOffsetVert = 0;
  TacBordersSizes* FShadowSizes;
  TacBordersSizes* FClientMargins;
  TacBordersSizes* FBordersWidths;
  TacBorderDrawModes* FBorderDrawModes;
  TacHintTemplate* FOwner;
  TPNGGraphic* FImage;
  rtl::TMemoryStream* FImageData;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

class TacHintTemplate : public rtl::TCollectionItem {
 public:
  // Collection nil: a template outside any hint component.
  explicit TacHintTemplate(rtl::TCollection* Collection);
  ~TacHintTemplate() override;

  // Index 0 the default (left-top) image, 1 left-bottom, 2 right-bottom, 3 right-top.
  TacHintImage* GetImage(int Index) const;
  void SetImage(int Index, TacHintImage* Value) { GetImage(Index)->Assign(Value); }
  TacHintImage* ImageDefault() const { return FImageDefault; }
  TacHintImage* Img_LeftBottom() const { return FImageLeftBottom; }
  TacHintImage* Img_RightBottom() const { return FImageRightBottom; }
  TacHintImage* Img_RightTop() const { return FImageRightTop; }
  forms::TFont* Font() const { return FFont; }
  void SetFont(forms::TFont* Value);
  TacHintAlign HintAlign() const { return FHintAlign; }
  void SetHintAlign(TacHintAlign Value) { FHintAlign = Value; }
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }

  // A template without a left-bottom picture draws every hint with its default image.
  bool SingleImageUsed() const;
  // The hint component of the collection, or nil.
  TsAlphaHints* Component() const;

  TacHintImage* FImageDefault;
  TacHintImage* FImageRightTop;
  TacHintImage* FImageLeftBottom;
  TacHintImage* FImageRightBottom;
  forms::TFont* FFont;
  String FName;
  TacHintAlign FHintAlign = TacHintAlign::haHorzCenter;
  TacHintTemplates* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

class TacHintTemplates : public rtl::TCollection {
 public:
  explicit TacHintTemplates(TsAlphaHints* Owner);
  TacHintTemplate* Items(int Index) const { return static_cast<TacHintTemplate*>(rtl::TCollection::Items(Index)); }
  TacHintTemplate* Add() { return static_cast<TacHintTemplate*>(rtl::TCollection::Add()); }

  TsAlphaHints* FOwner;

 protected:
  void AssignTo(rtl::TPersistent* Dest) override;
};

class TsAlphaHints : public rtl::TComponent {
 public:
  explicit TsAlphaHints(rtl::TComponent* AOwner);
  ~TsAlphaHints() override;

  TacHintTemplates* Templates() const { return FTemplates; }
  int TemplateIndex() const { return FTemplateIndex; }
  void SetTemplateIndex(int Value) { FTemplateIndex = Value; }
  // Calls OnChange unless the component is loading.
  void Changed();

  // Reads one template stream from the start of AStream and appends the template; nil (with the message
  // "Unknown file format") for a stream that is not a whole template, and nothing is added then.
  TacHintTemplate* LoadFromStream(rtl::TMemoryStream* AStream);
  // Writes the current template (Templates[TemplateIndex], else the default template) into the emptied stream.
  void SaveToStream(rtl::TMemoryStream* AStream);
  // The template is named after the file, without its folder and without everything from its first '.'.
  TacHintTemplate* LoadFromFile(const String& FileName);
  // The old file is replaced only once the new one is written whole.
  void SaveToFile(const String& FileName);

  rtl::TNotifyEvent OnChange;

 private:
  TacHintTemplates* FTemplates;
  int FTemplateIndex = -1;
};

// The default template (outside any collection) made at start-up, and the template and picture of the hint
// being drawn.
extern TacHintTemplate* acDefaultHintTemplate;
extern TacHintTemplate* acCurrentHintTemplate;
extern TacHintImage* acCurrentHintImage;

// The built-in picture of the default template (a 27 x 27 PNG with alpha).
std::span<const std::uint8_t> DefaultHintPicture();
void StartHintTemplates();
void StopHintTemplates();

}  // namespace skin
