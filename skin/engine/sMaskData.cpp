// The skin data of one density: its records, their indexes by name and by section, the lookups along a section's
// parents, and the load of the images the options name.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/rtl/scan.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/GeneralHelpers.h"

namespace skin {

using namespace maskdata;

namespace {
constexpr std::u16string_view kEdit = u"EDIT", kAlphaEdit = u"ALPHAEDIT";
}  // namespace

// ---- Records' routines ---------------------------------------------------------------------------------------

TSize GetMaskSize(const TsMaskData& Mask) { return TSize{Mask.Width, Mask.Height}; }

void CopyGenState(TsGenState& Dest, const TsGenState& Source) {
  Dest = Source;
  Dest.GradientArray.assign(Source.GradientArray.begin(), Source.GradientArray.end());
}

// ---- Skin data per PPI ---------------------------------------------------------------------------------------

std::array<TacSkinData*, 4> acDefaultSkinData{};

TacSkinData::TacSkinData(TacSkinDataOwner* AOwner, int aPPI)
    : FOwner(AOwner), ScaleValue(ScaleStepOfPPI(aPPI)), ScalePercent(aPPI * 100 / 96), PPI(aPPI) {
  TitleGlyphs.fill(-1);
  for (auto& row : TrackBar) row.fill(-1);
}

TacSkinData::~TacSkinData() { Reset(); }

void TacSkinData::Init() {
  Initializing = true;
  rtl::ScopeExit initialized([this] { Initializing = false; });
  if (FOwner) FOwner->ReloadSkinData(this);
}

void TacSkinData::Reset() {
  ClearBmpArray();
  gd.clear();
  ma.clear();
  ForgetIndexes();
  oe.clear();
  delete rsta;
  rsta = nullptr;
  delete rsti;
  rsti = nullptr;
  delete ShdaTemplate;
  ShdaTemplate = nullptr;
  delete ShdiTemplate;
  ShdiTemplate = nullptr;
}

bool TacSkinData::Active() const { return FOwner && FOwner->IsActive(); }

TObject* TacSkinData::OwnerObject() const {
  if (ownerCast_.first != FOwner) ownerCast_ = {FOwner, dynamic_cast<TObject*>(FOwner)};
  return ownerCast_.second;
}
int TacSkinData::BrightMin() const { return FOwner ? FOwner->SkinInfo().BrightMin : 0; }
int TacSkinData::BrightMax() const { return FOwner ? FOwner->SkinInfo().BrightMax : 0; }

const TMemIniFile* TacSkinData::Options() const { return FOwner ? FOwner->SkinInfo().OptionsDat : nullptr; }

TColor TacSkinData::KeyFill() const {
  return FOwner ? FOwner->SkinPalette()[Ord(TacPaletteColors::pcMainColor)]
                : static_cast<TColor>(forms::ColorToRGB(forms::clBtnFace));
}

void TacSkinData::LoadParams() {
  Spacing = 4 * PPI / 96;
  LineWidth = 2 * PPI / 96;
  ArrowSize = 5 * PPI / 96;
  SmallArrowSize = 4 * PPI / 96;
  ScrollBtnLength = 16 * PPI / 96;
}

// ---- Tables ----------------------------------------------------------------------------------------------------

int TacSkinData::AddMask(int SectionIndex, SkinName PropertyName, int MaskType, int DrawMode, int ImageCount,
                         const TRect& R, TacImgType ImgType, SkinName SectionName) {
  TsMaskData& m = ma.emplace_back();
  m.SkinIndex = SectionIndex;
  m.PropertyName = std::move(PropertyName);
  m.ClassName = std::move(SectionName);
  m.MaskType = static_cast<rtl::SmallInt>(MaskType);
  m.DrawMode = static_cast<rtl::SmallInt>(DrawMode);
  m.ImageCount = static_cast<rtl::SmallInt>(ImageCount);
  m.R = R;
  m.ImgType = ImgType;
  m.Manager = OwnerObject();
  m.DivPPI = 96;
  m.MulPPi = PPI;
  return static_cast<int>(ma.size()) - 1;
}

int TacSkinData::AddSection(const String& Name, int CopyFrom, TColor FontColor, TColor Color, int Transparency,
                            int States) {
  TsGeneralData g;
  if (CopyFrom >= 0 && CopyFrom < static_cast<int>(gd.size())) {
    g = gd[CopyFrom];
    for (int i = 0; i < 3; ++i) CopyGenState(g.Props[i], gd[CopyFrom].Props[i]);
  } else {
    g.States = States;
    for (TsGenState& s : g.Props) {
      s.Transparency = Transparency;
      s.Color = Color;
      s.FontColor = TsFontColor{FontColor, -1, -1, -1, -1};
    }
  }
  g.ClassName = Name;
  g.ParentClass.clear();
  gd.push_back(std::move(g));
  return static_cast<int>(gd.size()) - 1;
}

void TacSkinData::AddBmpData(TBitmap* Bmp, const String& FileName, int MaskType, int DivPPI, const TRect& SrcRect,
                             const TRect& R, const String& Path) {
  TacBmpData b;
  b.Bmp = Bmp;
  b.FileName = FileName;
  b.MaskType = MaskType;
  b.DivPPI = DivPPI;
  b.MulPPI = PPI;
  b.SrcRect = SrcRect;
  b.R = IsEmptyRect(R) && Bmp ? TRect{0, 0, Bmp->Width(), Bmp->Height()} : R;
  b.Path = Path;
  BmpArray.push_back(b);
  // Every picture the load makes is cached here: the cache holds the skin's pictures, beside its master bitmap.
  if (Bmp) PicturePixels += std::uint64_t(Bmp->Width()) * std::uint64_t(Bmp->Height());
  if (PicturePixels > PixelBoundAt(kMaxSkinTotalPixels, PPI))
    RefuseImage(KindOfName(FileName) != ImageKind::None ? FileName : String(), TacSkinFault::sfTooManyPixels);
}

int TacSkinData::FindBmpData(const String& FileName, const TRect& R) const {
  for (size_t i = 0; i < BmpArray.size(); ++i) {
    const TacBmpData& b = BmpArray[i];
    // A piece of the master bitmap (no file) is told by its rectangle alone, without comparing names.
    if (FileName.empty() ? b.FileName.empty() && b.SrcRect.left == R.left && b.SrcRect.top == R.top &&
                               b.SrcRect.right == R.right && b.SrcRect.bottom == R.bottom
                         : rtl::SameName(b.FileName, FileName, rtl::NameCase::Exact))
      return static_cast<int>(i);
  }
  return -1;
}

void TacSkinData::UseBmpData(TsMaskData& Mask, int Index) const {
  const TacBmpData& b = BmpArray[Index];
  Mask.Bmp = b.Bmp;
  Mask.R = b.R;
  Mask.Width = b.R.right - b.R.left;
  Mask.Height = b.R.bottom - b.R.top;
  Mask.MulPPi = b.MulPPI;
  Mask.DivPPI = b.DivPPI;
  if (Mask.DivPPI <= 0) return;
  Mask.WL = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WL, Mask.MulPPi, Mask.DivPPI));
  Mask.WT = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WT, Mask.MulPPi, Mask.DivPPI));
  Mask.WR = static_cast<rtl::SmallInt>(std::max(0, std::min(forms::MulDiv(Mask.WR, Mask.MulPPi, Mask.DivPPI),
                                                            Mask.Width / FrameDivisor(Mask.ImageCount) - Mask.WL - 1)));
  Mask.WB = static_cast<rtl::SmallInt>(std::max(0, std::min(forms::MulDiv(Mask.WB, Mask.MulPPi, Mask.DivPPI),
                                                            Mask.Height / HalfDivisor(Mask.MaskType) - Mask.WT - 1)));
}

void TacSkinData::ClearBmpArray() {
  for (TacBmpData& b : BmpArray) delete b.Bmp;
  BmpArray.clear();
  PicturePixels = 0;
}

bool TacSkinData::LoadMaskImage(TsMaskData& Mask, const String& FileName, bool KeepColors) {
  const int cached = FindBmpData(FileName, Mask.R);
  if (cached >= 0) {
    UseBmpData(Mask, cached);
  } else if (!FileName.empty()) {
    TacSkinConvertor* packed = FOwner ? FOwner->PackedSkin() : nullptr;
    rtl::TStream* stream = nullptr;
    if (packed) {
      stream = packed->FindFile(rtl::UpperCase(FileName));
      if (!stream) return false;
    }
    if (!LoadSkinImageFile(Mask, FileName, stream, this, FOwner, KeepColors, packed ? packed->FileName : String()))
      return false;
  } else if (Mask.MulPPi != Mask.DivPPI && (Mask.DrawMode & 8) == 0) {
    const TRect source = Mask.R;
    TBitmap* master = FOwner ? FOwner->SkinMasterBitmap() : nullptr;
    // Counted before it is made, as a picture of an image file is.
    if (const auto past = PictureFault(ScaledImagePixels(Mask, master), PPI, PicturePixels))
      RefuseImage(String(), *past);
    if (ScaleSkinImage(Mask, master, false, KeyFill()))
      AddBmpData(Mask.Bmp, String(), Mask.MaskType, Mask.DivPPI, source, Mask.R,
                 Mask.ClassName + u"-" + Mask.PropertyName);
  }
  if (IsEmptyRect(Mask.R) && Mask.Bmp) Mask.R = TRect{0, 0, Mask.Bmp->Width(), Mask.Bmp->Height()};
  return true;
}

namespace {
auto NamesOf(const std::vector<TsGeneralData>& Sections) {
  return [&Sections](std::size_t At) { return Sections[At].ClassName.View(); };
}
}  // namespace

int TacSkinData::SectionsByName::Find(const std::vector<TsGeneralData>& Sections, std::u16string_view Name) const {
  const std::size_t at = index_.Find(Name, NamesOf(Sections));
  return at == rtl::FlatIndex::npos ? -1 : static_cast<int>(at);
}

void TacSkinData::SectionsByName::Add(const std::vector<TsGeneralData>& Sections, int Index) {
  index_.AddFirst(Sections[Index].ClassName, static_cast<std::size_t>(Index), NamesOf(Sections));
}

void TacSkinData::ImagesBySection::Clear() {
  first_.clear();
  last_.clear();
  next_.clear();
}

void TacSkinData::ImagesBySection::Reserve(std::size_t Sections, std::size_t Images) {
  if (Sections > first_.size()) {
    first_.resize(Sections, -1);
    last_.resize(Sections, -1);
  }
  if (Images > next_.size()) next_.resize(Images, -1);
}

void TacSkinData::ImagesBySection::Add(int Section, int Image) {
  // Grown by half again at least: a load adds its images one by one, each section's and image's slot new.
  const auto room = [](std::size_t Size, int Index) { return std::max<std::size_t>(Index + 1, Size + Size / 2); };
  if (static_cast<std::size_t>(Section) >= first_.size()) {
    first_.resize(room(first_.size(), Section), -1);
    last_.resize(first_.size(), -1);
  }
  if (static_cast<std::size_t>(Image) >= next_.size()) next_.resize(room(next_.size(), Image), -1);
  next_[Image] = -1;
  if (last_[Section] < 0)
    first_[Section] = Image;
  else
    next_[last_[Section]] = Image;
  last_[Section] = Image;
}

void TacSkinData::ImagesBySection::DropLast(int Section) {
  const int last = last_[Section];
  if (first_[Section] == last) {
    first_[Section] = last_[Section] = -1;
    return;
  }
  int before = first_[Section];
  while (next_[before] != last) before = next_[before];
  next_[before] = -1;
  last_[Section] = before;
}

int TacSkinData::ImagesBySection::First(int Section) const {
  return static_cast<std::size_t>(Section) < first_.size() ? first_[Section] : -1;
}

void TacSkinData::ForgetIndexes() {
  sectionByName_.Clear();
  parentOf_.clear();
  imagesBySection_.Clear();
  sectionsIndexed_ = imagesIndexed_ = 0;
}

void TacSkinData::CatchUpIndexes() const {
  // Cleared or cut from outside: indexed again from the start.
  if (gd.size() < sectionsIndexed_ || ma.size() < imagesIndexed_) const_cast<TacSkinData*>(this)->ForgetIndexes();
  parentOf_.resize(gd.size(), -1);
  // The records a load made are indexed at once: the tables are made their size first.
  if (sectionsIndexed_ < gd.size()) sectionByName_.Reserve(gd.size());
  if (imagesIndexed_ < ma.size()) imagesBySection_.Reserve(gd.size(), ma.size());
  for (; sectionsIndexed_ < gd.size(); ++sectionsIndexed_) sectionByName_.Add(gd, static_cast<int>(sectionsIndexed_));
  for (; imagesIndexed_ < ma.size(); ++imagesIndexed_)
    if (const int section = ma[imagesIndexed_].SkinIndex; section >= 0)
      imagesBySection_.Add(section, static_cast<int>(imagesIndexed_));
}

void TacSkinData::DropImagesFrom(int Index) {
  CatchUpIndexes();
  // Each section's images are listed in ascending order: the dropped ones are at the ends of their lists.
  for (std::size_t i = static_cast<std::size_t>(Index); i < ma.size(); ++i)
    if (const int section = ma[i].SkinIndex; section >= 0) imagesBySection_.DropLast(section);
  ma.resize(Index);
  imagesIndexed_ = ma.size();
}

int TacSkinData::ParentIndex(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(gd.size())) return -1;
  CatchUpIndexes();
  // A parent once found stays the one: sections are only appended, and the first of a name is the one found.
  if (parentOf_[Index] >= 0) return parentOf_[Index];
  const int parent = SectionIndex(gd[Index].ParentClass);
  if (parent >= 0) parentOf_[Index] = parent;
  return parent;
}

int TacSkinData::SectionIndex(std::u16string_view Name) const {
  if (Name.empty()) return -1;
  CatchUpIndexes();
  ++LookupSteps;
  return sectionByName_.Find(gd, Name);
}

TacSkinData::ParentWalk TacSkinData::WalkParents(int Index) const {
  CatchUpIndexes();
  ParentWalk walk;
  if (Index >= static_cast<int>(gd.size())) return walk;
  WalkChain(
      Index, 0,
      [this](int S) {
        return ChainStep{CaughtUpParent(S), 1};
      },
      [&walk](int S) { walk.sections[walk.count++] = S; });
  return walk;
}

int TacSkinData::MaskIndex(int SectionIndex, const String& PropertyName) const {
  return MaskIndex(WalkParents(SectionIndex), PropertyName);
}

int TacSkinData::TextureIndex(int SectionIndex, const String& PropertyName) const {
  return MaskIndex(WalkParents(SectionIndex), PropertyName, true);
}

int TacSkinData::MaskIndex(const ParentWalk& Walk, const String& PropertyName, bool TexturesOnly) const {
  CatchUpIndexes();
  for (const int section : Walk)
    for (int i = imagesBySection_.First(section); i >= 0; i = imagesBySection_.Next(i)) {
      ++LookupSteps;
      if (ma[i].PropertyName == PropertyName && (!TexturesOnly || ma[i].ImgType == TacImgType::itisaTexture)) return i;
    }
  return -1;
}

int TacSkinData::MaskIndex(const String& SectionName, const String& PropertyName) const {
  if (SectionName.empty()) return -1;
  for (size_t i = 0; i < ma.size(); ++i)
    if (ma[i].ClassName == SectionName && ma[i].PropertyName == PropertyName) return static_cast<int>(i);
  return -1;
}

namespace {
// The images a section looks up along its parents as the load indexes them: by its property, and for the patterns
// only textures.
enum ChainImage {
  ciBorders,
  ciTopLeft,
  ciTopRight,
  ciBottomLeft,
  ciBottomRight,
  ciOuter,
  ciPattern,
  ciHotPattern,
  ciPattern2,
  ciChainImageCount
};
struct ChainImageKind {
  std::u16string_view property;
  bool texture;
};
constexpr ChainImageKind kChainImages[ciChainImageCount] = {
    {u"BORDERSMASK", false}, {u"IMGTOPLEFT", false},  {u"IMGTOPRIGHT", false},
    {u"IMGBTMLEFT", false},  {u"IMGBTMRIGHT", false}, {u"OUTERMASK", false},
    {u"PATTERN", true},      {u"HOTPATTERN", true},   {u"PATTERN2", true}};
using ChainImages = std::array<int, ciChainImageCount>;
using ChainSteps = std::array<std::uint8_t, ciChainImageCount>;

// By section: its first image of each kind (-1 when none), and the kinds it holds as bits. Made in one pass over the
// images for all the sections that look them up, so that a walk of parents is a bit test for each section it
// passes, whichever kinds it looks for.
class FirstImages {
 public:
  explicit FirstImages(const TacSkinData& D) : first_(D.gd.size()), held_(D.gd.size()) {
    ChainImages none;
    none.fill(-1);
    std::fill(first_.begin(), first_.end(), none);
    for (std::size_t i = 0; i < D.ma.size(); ++i) {
      const TsMaskData& m = D.ma[i];
      ++D.LookupSteps;
      if (m.SkinIndex < 0 || static_cast<std::size_t>(m.SkinIndex) >= first_.size()) continue;
      // The kinds' properties differ: the one an image's names is the only kind it can be.
      for (int k = 0; k < ciChainImageCount; ++k)
        if (rtl::SameName(m.PropertyName, kChainImages[k].property, rtl::NameCase::Exact)) {
          if (!kChainImages[k].texture || m.ImgType == TacImgType::itisaTexture)
            Set(m.SkinIndex, static_cast<ChainImage>(k), static_cast<int>(i));
          break;
        }
    }
  }
  // Image as section Section's first of Kind, unless it has one.
  void Set(int Section, ChainImage Kind, int Image) {
    int& first = first_[Section][Kind];
    if (first >= 0) return;
    first = Image;
    held_[Section] |= 1u << Kind;
  }
  // The first image of each kind along Walk, and the steps to it.
  template <class Walk>
  ChainImages Along(const TacSkinData& D, const Walk& Sections, ChainSteps* Steps = nullptr) const {
    ChainImages found;
    found.fill(-1);
    unsigned missing = (1u << ciChainImageCount) - 1;
    int step = 0;
    for (const int section : Sections) {
      ++D.LookupSteps;
      if (const unsigned here = held_[section] & missing) {
        for (int k = 0; k < ciChainImageCount; ++k)
          if (here & 1u << k) {
            found[k] = first_[section][k];
            if (Steps) (*Steps)[k] = static_cast<std::uint8_t>(step);
          }
        missing &= ~here;
        if (!missing) break;
      }
      ++step;
    }
    return found;
  }

  // By section: the first image of each kind along its parents, as Walk(S) walks section S and its parents (each
  // once, at most kMaxParentDepth of them) and Parent(S) names its parent. A section off any loop of parents walks
  // its parent's walk one step further, so it takes its parent's images a step further (while that step is within
  // the depth) unless it holds a kind itself: only the sections on a loop are walked, and a load looks up a step for
  // each section, not a walk.
  template <class WalkOf, class ParentOf>
  std::vector<ChainImages> AlongParents(const TacSkinData& D, const WalkOf& Walk, const ParentOf& Parent) const {
    const std::size_t n = first_.size();
    std::vector<ChainImages> found(n);
    std::vector<ChainSteps> steps(n);
    enum : std::uint8_t { kNew, kOnPath, kDone };
    std::vector<std::uint8_t> state(n, kNew);
    std::vector<int> path, parents;
    for (std::size_t start = 0; start < n; ++start) {
      path.clear();
      parents.clear();
      int s = static_cast<int>(start);
      for (; s >= 0 && state[s] == kNew; s = parents.back()) {
        state[s] = kOnPath;
        path.push_back(s);
        parents.push_back(Parent(s));
      }
      // The path ends at a section with no parent, at one worked out before, or in a loop back to one of its own.
      const std::size_t loop = s >= 0 && state[s] == kOnPath
                                   ? static_cast<std::size_t>(std::find(path.begin(), path.end(), s) - path.begin())
                                   : path.size();
      for (std::size_t i = path.size(); i-- > 0;) {
        const int t = path[i], p = parents[i];
        state[t] = kDone;
        if (i >= loop) {
          found[t] = Along(D, Walk(t), &steps[t]);
          continue;
        }
        ++D.LookupSteps;
        for (int k = 0; k < ciChainImageCount; ++k) {
          if (first_[t][k] >= 0) {
            found[t][k] = first_[t][k];
            steps[t][k] = 0;
          } else if (p >= 0 && found[p][k] >= 0 && WithinDepth(steps[p][k] + 1u)) {
            found[t][k] = found[p][k];
            steps[t][k] = static_cast<std::uint8_t>(steps[p][k] + 1);
          } else {
            found[t][k] = -1;
          }
        }
      }
    }
    return found;
  }

 private:
  std::vector<ChainImages> first_;
  std::vector<unsigned> held_;
};
}  // namespace

// ---- Loading ---------------------------------------------------------------------------------------------------

void TacSkinData::LoadAllMasks() {
  const OptionSections sections = ListSections();
  LoadNames names(sections);
  LoadMasks(sections, names);
}

void TacSkinData::LoadAllGeneralData() {
  const OptionSections sections = ListSections();
  LoadNames names(sections);
  LoadGeneralData(sections, names);
}

void TacSkinData::LoadOptions() {
  const OptionSections sections = ListSections();
  LoadNames names(sections);
  LoadMasks(sections, names);
  LoadGeneralData(sections, names);
}

TacSkinData::LoadNames::LoadNames(const OptionSections& Sections) : sections_(Sections) {
  // Every section makes a record: their names are made together.
  std::vector<std::u16string_view> texts(Sections.size());
  for (std::size_t i = 0; i < Sections.size(); ++i) texts[i] = Sections[i]->name;
  names_ = SkinName::Together(texts);
}

SkinName TacSkinData::LoadNames::Other(std::u16string_view Text) {
  // Sections often write the same key one after another: the last name made is given again without a lookup.
  if (!last_.empty() && rtl::SameName(last_, Text, rtl::NameCase::Exact)) return last_;
  return last_ = others_.Of(Text);
}

SkinName TacSkinData::LoadNames::Section(const TMemIniFile::Section* S) {
  const std::size_t i = sections_.empty() ? 0 : static_cast<std::size_t>(S - sections_.front());
  if (i >= sections_.size() || sections_[i] != S) return others_.Of(S->name);
  return names_[i];
}

TacSkinData::OptionSections TacSkinData::ListSections() const {
  OptionSections found;
  const TMemIniFile* ini = Options();
  if (!ini) return found;
  const std::span<const TMemIniFile::Section> sections = ini->Sections();
  found.reserve(sections.size());
  for (const TMemIniFile::Section& section : sections) found.push_back(&section);
  return found;
}

// The owner tells a border image's flags from its picture (nil: the master bitmap), the rectangle in it and the
// frames and borders whose corners it reads, and the huge button's by its name. Sections of a skin often name the
// same piece of a picture: its corners are read once in a load, whose pictures stay as they are until the next
// (the cache holds them).
class TacSkinData::BorderFlags {
 public:
  int Of(TacSkinDataOwner& Owner, const TsMaskData& Mask) {
    if (IsHugeButtonBorder(Mask)) return Owner.GetBorderImageFlags(Mask);
    const Piece piece{Mask.Bmp, Mask.R, Mask.ImageCount, Mask.MaskType, Mask.WL, Mask.WT, Mask.WR, Mask.WB};
    // Sections written one after another often name the same piece: the last one asked is told without a lookup.
    if (last_ && last_->first == piece) return last_->second;
    const auto [known, added] = known_.try_emplace(piece, 0);
    if (added) known->second = Owner.GetBorderImageFlags(Mask);
    last_ = &*known;  // the map's entries stay where they are as it grows
    return known->second;
  }

 private:
  struct Piece {
    const TBitmap* bmp;
    TRect r;
    rtl::SmallInt imageCount, maskType, wl, wt, wr, wb;
    bool operator==(const Piece&) const = default;
  };
  struct PieceHash {
    std::size_t operator()(const Piece& P) const {
      std::uint64_t h = reinterpret_cast<std::uintptr_t>(P.bmp);
      for (const std::int64_t v : {std::int64_t{P.r.left}, std::int64_t{P.r.top}, std::int64_t{P.r.right},
                                   std::int64_t{P.r.bottom}, std::int64_t{P.imageCount}, std::int64_t{P.maskType},
                                   std::int64_t{P.wl}, std::int64_t{P.wt}, std::int64_t{P.wr}, std::int64_t{P.wb}})
        h = (h ^ static_cast<std::uint64_t>(v)) * 0x100000001B3ull;
      return static_cast<std::size_t>(h ^ h >> 32);
    }
  };
  std::unordered_map<Piece, int, PieceHash> known_;
  const std::pair<const Piece, int>* last_ = nullptr;
};

void TacSkinData::LoadMasks(const OptionSections& Sections, LoadNames& Names) {
  ma.clear();  // the records point into the cache
  ForgetIndexes();
  ClearBmpArray();
  if (TBitmap* master = FOwner ? FOwner->SkinMasterBitmap() : nullptr)
    PicturePixels = std::uint64_t(master->Width()) * std::uint64_t(master->Height());
  if (const TMemIniFile* ini = Options()) {
    if (FOwner)
      FOwner->SkinPalette()[Ord(TacPaletteColors::pcMainColor)] =
          ini->ReadInteger(kGlobalInfo, u"COLOR", static_cast<TColor>(forms::ColorToRGB(forms::clBtnFace)));
    Descriptors made;
    const std::vector<ImageKey> keys = CheckedImageKeys(Sections, made);
    // Room for the images of the keys and the two of the windows' outer effects that the load adds after them: the
    // records are not moved as they come.
    ma.reserve(keys.size() + 2);
    BorderFlags flags;
    SkinName section;  // of the keys' section: they come by section
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const ImageKey& k = keys[i];
      if (i == 0 || k.SectionIndex != keys[i - 1].SectionIndex) section = Names.Section(Sections[k.SectionIndex]);
      LoadMaskFromKey(k, section, Names.Other(k.Key), flags);
    }
  }
  LoadCommonSectionImages();
}

namespace {
// The first bytes of a file, enough for the header of an image (a JPEG's frame header follows its other segments).
std::vector<std::uint8_t> FileStart(const String& FileName) {
  constexpr int kHeaderBytes = 64 << 10;
  std::vector<std::uint8_t> data;
  // Any size: the load says why a file cannot be read.
  const TacFileRead read =
      ReadSkinFile(FileName, std::numeric_limits<std::int64_t>::max(), [&data](rtl::TStream& file, rtl::Int64 size) {
        // No more than the file has: a skin's images are mostly smaller than the most a header is looked for in.
        data.resize(static_cast<std::size_t>(std::min<rtl::Int64>(size, kHeaderBytes)));
        data.resize(static_cast<std::size_t>(std::max(0, file.Read(data.data(), static_cast<int>(data.size())))));
      });
  if (read != TacFileRead::frRead) data.clear();
  return data;
}
}  // namespace

std::size_t TacSkinData::ValueHash::operator()(std::u16string_view Value) const {
  return rtl::FlatIndex::Hash(Value, rtl::NameCase::Exact);
}

bool TacSkinData::SameValue::operator()(std::u16string_view A, std::u16string_view B) const {
  return rtl::SameName(A, B, rtl::NameCase::Exact);
}

std::vector<TacSkinData::ImageKey> TacSkinData::CheckedImageKeys(const OptionSections& Sections,
                                                                 Descriptors& Made) const {
  std::vector<ImageKey> found;
  found.reserve(Sections.size());  // sections name an image or so each
  TacSkinConvertor* packed = FOwner ? FOwner->PackedSkin() : nullptr;
  const String skinPath = FOwner ? FOwner->SkinInfo().SkinPath : String();
  std::uint64_t total = PicturePixels;
  std::unordered_set<String> named;  // an image named by several keys is decoded once (the bitmap cache)
  // Each image is checked as its key is read, so that a skin is refused for the first image that passes a bound.
  auto check = [&](const ImageKey& k) {
    if (!k.Descriptor) return;
    const AnsiString& n = k.Descriptor->text;
    if (n.size() <= 44) return;  // a piece of the master bitmap
    const String file = rtl::AnsiToString(n.substr(44));
    if (!named.insert(file).second) return;
    std::uint64_t stated = 0;
    if (packed) {
      if (rtl::TMemoryStream* entry = packed->FindFile(rtl::UpperCase(file)))
        stated = StatedPixels(KindOfName(file), static_cast<const std::uint8_t*>(entry->Memory()),
                              static_cast<std::size_t>(entry->Size()));
    } else {
      const std::vector<std::uint8_t> start = FileStart(SkinFilePath(skinPath, file));
      stated = StatedPixels(KindOfName(file), start.data(), start.size());
    }
    if (stated > kMaxSkinImagePixels) RefuseImage(file, TacSkinFault::sfImageTooLarge);
    // The picture the load makes of it for this density: scaled up, it has the square of the scale times the
    // pixels at most; scaled down, no more than the image.
    const std::uint64_t larger = static_cast<std::uint64_t>(std::max(PPI, k.SourcePPI));
    const std::uint64_t made = stated * larger * larger / (std::uint64_t(k.SourcePPI) * std::uint64_t(k.SourcePPI));
    if (const auto past = PictureFault(made, PPI, total)) RefuseImage(file, *past);
    total += made;
  };
  Descriptors::value_type* last = nullptr;  // of the value read last
  for (std::size_t i = 0; i < Sections.size(); ++i) {
    const TMemIniFile::Section* values = Sections[i];
    const std::u16string_view section = values->name;
    bool masterSeen = section != kGlobalInfo;  // only the skin-wide section names the master bitmap
    // The section's keys in order, as written (a name written again is read as the first of it).
    for (const auto& line : values->lines) {
      const std::u16string_view key = line.name;
      if (!masterSeen && key == u"MASTERBITMAP") {
        masterSeen = true;
        continue;
      }
      const std::u16string_view* value =
          TMemIniFile::ValueReadAt(values, static_cast<std::size_t>(&line - values->lines.data()));
      // A key with a '*' in its name is none of the skin's images (looked for in the names of images alone).
      if (value && IsImageValue(*value) && rtl::FindUnit(key, u'*') == key.npos) {
        ImageKey& read = found.emplace_back(ImageKey{static_cast<int>(i), section, key, nullptr, PPI});
        if (const std::u16string_view* v = ScaledValue(values, key, ScaleValue, PPI, read.SourcePPI, value)) {
          // Sections written one after another often repeat a value: the last one read is known without a lookup.
          if (last && rtl::SameName(last->first, *v, rtl::NameCase::Exact)) {
            read.Descriptor = &last->second;
          } else {
            auto made = Made.find(*v);
            if (made == Made.end())
              made = Made.emplace(*v, ImageDescriptor{NormalizeImageValue(*v), std::nullopt}).first;
            last = &*made;  // the map's entries stay where they are as it grows
            read.Descriptor = &made->second;
          }
        }
        check(read);
      }
    }
  }
  return found;
}

void TacSkinData::RefuseImage(const String& File, TacSkinFault Fault) const {
  TacSkinConvertor* packed = FOwner ? FOwner->PackedSkin() : nullptr;
  const String skinPath = FOwner ? FOwner->SkinInfo().SkinPath : String();
  if (packed) Refuse(packed->FileName, Fault, File.empty() ? String(u"Options.dat") : File);
  Refuse(File.empty() ? FindSkinFile(skinPath + u"Options.dat") : SkinFilePath(skinPath, File), Fault);
}

void TacSkinData::LoadMaskFromKey(const ImageKey& Key, SkinName Section, SkinName Property, BorderFlags& Known) {
  if (!Key.Descriptor) return;
  const ImageRecord& f = Key.Descriptor->Read();
  const int d = AddMask(Key.SectionIndex, std::move(Property), f.maskType, f.drawMode, f.imageCount, f.r, f.imgType,
                        std::move(Section));
  TsMaskData& m = ma[d];
  m.DivPPI = Key.SourcePPI;
  m.WL = f.wl;
  m.WT = f.wt;
  m.WR = f.wr;
  m.WB = f.wb;
  if (!LoadMaskImage(m, f.file, m.ImgType == TacImgType::itisaTexture || m.ImgType == TacImgType::itisaGlow)) {
    DropImagesFrom(d);
    return;
  }
  if (m.ImgType == TacImgType::itisaBorder && FOwner) m.Cfg |= Known.Of(*FOwner, m);
}

void TacSkinData::LoadCommonSectionImages() {
  const std::unique_ptr<TMemIniFile> common = CommonIni(FOwner ? FOwner->CommonSectionsText() : nullptr);
  if (!common) return;
  const String skinPath = FOwner->SkinInfo().SkinPath;
  rtl::TStringList sections, keys;
  common->ReadSections(&sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const String section = sections[i];
    if (section == kGlobalInfo) continue;
    common->ReadSection(section, &keys);
    for (int k = 0; k < keys.Count(); ++k) {
      const String value = common->ReadString(section, keys[k], String());
      if (!Contains(rtl::UpperCase(value), u".BMP")) continue;
      TBitmap* bmp =
          ReadImage(ImageKind::Bmp, SkinFilePath(skinPath, value), nullptr, nullptr, RoomAt(PPI, PicturePixels));
      if (!bmp) continue;
      // The cache owns the bitmap like every other loaded image.
      AddBmpData(bmp, value, 0, 96, TRect{}, TRect{}, section + u"-" + keys[k]);
      TsMaskData m;
      m.Bmp = bmp;
      m.ClassName = section;
      m.PropertyName = rtl::UpperCase(keys[k]);
      m.Manager = OwnerObject();
      // The whole picture: painters skip an image of an empty rectangle, which would leave the key unused.
      m.R = TRect{0, 0, bmp->Width(), bmp->Height()};
      ma.push_back(std::move(m));
    }
  }
}

namespace {
// No metric of a window comes near this; a larger one read from the options is damaged, and is held to it so that
// the sums painting makes of it stay in range.
constexpr std::int64_t kMaxMetric = 32767;
// A metric of the options at another PPI, computed without overflow for any value the text may hold.
int ScaledMetric(int Value, int Mul, int Div) {
  return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Value} * Mul / Div, -kMaxMetric, kMaxMetric));
}
}  // namespace

int TacSkinData::ReadScaledMetric(const String& Key, int Default, int ImageIndex, bool ByImage) const {
  const TMemIniFile* ini = Options();
  if (!ini) return Default;
  const bool byImage = ByImage && ImageIndex >= 0 && ImageIndex < static_cast<int>(ma.size());
  if (byImage) {
    const TsMaskData& m = ma[ImageIndex];
    int divisor = m.DivPPI > 0 ? m.DivPPI : 96;
    int value = ini->ReadInteger(kGlobalInfo, Key + acScaleSuffix[ScaleStepOfPPI(divisor)], -99999);
    if (value == -99999) {
      value = ini->ReadInteger(kGlobalInfo, Key, Default);
      divisor = 96;
    }
    return ScaledMetric(value, PPI, divisor);
  }
  const int step = std::clamp(ScaleValue, 0, 3);
  const String scaledKey = Key + acScaleSuffix[step];
  if (ini->ValueExists(kGlobalInfo, scaledKey)) {
    const int value = ini->ReadInteger(kGlobalInfo, scaledKey, Default);
    if (FOwner && FOwner->CurrentScaleMode() == TacScaleMode::smCustomPPI && FOwner->CustomPixelsPerInch() < 96)
      return ScaledMetric(value, FOwner->CustomPixelsPerInch(), 96);
    return ScaledMetric(value, 1, 1);
  }
  if (step == 0) return Default;
  const int value = ini->ReadInteger(kGlobalInfo, Key, Default);
  if (!ByImage) return ScaledMetric(value, 1, 1);
  if (ImageIndex >= 0 && ImageIndex < static_cast<int>(ma.size()) && ma[ImageIndex].DivPPI > 0)
    return ScaledMetric(value, ma[ImageIndex].MulPPi, ma[ImageIndex].DivPPI);
  return ScaledMetric(value, PPI, 96);
}

void TacSkinData::LoadGlobalMetrics() {
  const TMemIniFile* ini = Options();
  auto num = [&](const char16_t* Key, int Default) { return ini->ReadInteger(kGlobalInfo, Key, Default); };
  auto scaled = [&](const String& Key, int Default) { return ReadScaledMetric(Key, Default, -1, true); };
  auto scaleInt = [&](int v) { return FOwner ? FOwner->ScaleInt(v) : v; };
  auto color = [&](TColor c) { return FOwner ? FOwner->SkinColor(c) : static_cast<TColor>(forms::ColorToRGB(c)); };
  ExDrawMode = num(u"BORDERMODE", 0);
  ExShadowOffs = scaled(u"ALIGNOFFSET", 0);
  ExShadowOffsR = scaled(u"ALIGNOFFSETR", ExShadowOffs);
  ExShadowOffsT = scaled(u"ALIGNOFFSETT", ExShadowOffs);
  ExShadowOffsB = scaled(u"ALIGNOFFSETB", ExShadowOffs);
  WndShadowRadius = scaled(u"WSHRAD", 17);
  // The size and offset also pad the window for its shadow.
  WndShadowOffset = std::clamp(scaled(u"WSHOFFS", 2), -kMaxShadowExtent, kMaxShadowExtent);
  WndShadowSize = ShadowExtent(scaled(u"WSHSIZE", 13));
  // Deliberate: colours with alpha in the top byte are read as 64-bit numbers: one of alpha 0x80 or more written as a
  // positive number (as its default is) lies past the largest 32-bit integer and would read as the default.
  WndShadowColorN = ReadColor64(*ini, kGlobalInfo, u"WSHCOLN", static_cast<TColor>(0x44000000));
  WndShadowColorA = ReadColor64(*ini, kGlobalInfo, u"WSHCOLA", static_cast<TColor>(0x99000000u));
  BISpacing = scaled(u"BISPACE", 0);
  BIRightMargin = scaled(u"BIRIGHT", 0);
  BILeftMargin = scaled(u"BILEFT", 0);
  BITopMargin = scaled(u"BITOP", 0);
  for (int i = 0; i < 5; ++i) GlowMargins[i] = scaled(TitleGlyphNames[i] + u"GLOWMARGIN", 0);
  // One glow count for all five title buttons; a damaged value cannot ask for a huge table.
  const int glows = std::clamp(num(u"BICONCLOSEGLOW", 0), 0, 255);
  for (int i = 0; i < 5; ++i) TitleGlows[i].assign(glows, -1);
  Shadow1Offset = scaled(u"SHADOW1OFFSET", 0);
  Shadow1Blur = scaled(u"SHADOW1BLUR", -1);
  Shadow1Transparency = num(u"SHADOW1TRANSPARENCY", 0);
  ComboBoxMargin = num(u"COMBOMARGIN", 2);
  if (ComboBoxMargin == 1 && PPI > 143) ComboBoxMargin = 2;
  SliderMargin = num(u"SLIDERMARGIN", 1);

  oe.assign(2, TacOutEffData{});
  struct EffectKeys {
    const char16_t* prefix;
    TColor colors[4];
    int offsets[4];
  };
  const EffectKeys keys[2] = {{u"LO_", {0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}, {2, 2, 2, 4}},
                              {u"SH_", {0, 0xFF00FF, 0, 0}, {3, 2, 3, 5}}};
  for (int i : {1, 0}) {
    TacOutEffData& e = oe[i];
    const String p = keys[i].prefix;
    auto key = [&](const char16_t* Name) { return p + Name; };
    if (i == 0) {
      e.ColorL = color(ini->ReadInteger(kGlobalInfo, key(u"COLORL"), keys[i].colors[0]));
      e.ColorT = color(ini->ReadInteger(kGlobalInfo, key(u"COLORT"), keys[i].colors[1]));
      e.ColorR = color(ini->ReadInteger(kGlobalInfo, key(u"COLORR"), keys[i].colors[2]));
      e.ColorB = color(ini->ReadInteger(kGlobalInfo, key(u"COLORB"), keys[i].colors[3]));
      e.Source = ini->ReadInteger(kGlobalInfo, key(u"SOURCE"), 2);
      e.Opacity = ini->ReadInteger(kGlobalInfo, key(u"OPACITY"), 200);
    } else {
      e.ColorL = ini->ReadInteger(kGlobalInfo, key(u"COLORL"), 0);
      e.ColorT = 0xFF00FF;
      e.Opacity = ini->ReadInteger(kGlobalInfo, key(u"OPACITY"), 60);
      e.Source = ini->ReadInteger(kGlobalInfo, key(u"SOURCE"), 2);
    }
    // Sizes the manager scales, held first to what an effect can use: a value near the largest integer would
    // overflow the scaling, and a control with an outer effect is cut out with the offsets around it.
    auto width = [&](const char16_t* Name) {
      return static_cast<int>(
          std::clamp<std::int64_t>(ini->ReadInteger(kGlobalInfo, key(Name), -1), -kMaxMetric, kMaxMetric));
    };
    auto extent = [&](const char16_t* Name, int Default) {
      return scaleInt(
          std::clamp(ini->ReadInteger(kGlobalInfo, key(Name), Default), -kMaxShadowExtent, kMaxShadowExtent));
    };
    e.WidthL = width(u"WIDTHL");
    e.WidthT = width(u"WIDTHT");
    e.WidthR = width(u"WIDTHR");
    e.WidthB = width(u"WIDTHB");
    e.OffsetL = extent(u"OFFSETL", keys[i].offsets[0]);
    e.OffsetT = extent(u"OFFSETT", keys[i].offsets[1]);
    e.OffsetR = extent(u"OFFSETR", keys[i].offsets[2]);
    e.OffsetB = extent(u"OFFSETB", keys[i].offsets[3]);
    e.Radius = extent(u"RADIUS_OE", 9);
    e.Blur = extent(u"BLUR_OE", 5);
    LoadOuterEffect(e, key(u"MASK"));
    e.WidthL = scaleInt(e.WidthL);
    e.WidthT = scaleInt(e.WidthT);
    e.WidthR = scaleInt(e.WidthR);
    e.WidthB = scaleInt(e.WidthB);
  }
}

// ---- Index tables ----------------------------------------------------------------------------------------------

void TacSkinData::FillElement(TacConstElementData& Element, std::initializer_list<const char16_t*> Names) const {
  Element = TacConstElementData{};
  for (const char16_t* name : Names) {
    const int i = SectionIndex(name);
    if (i < 0) continue;
    Element.SkinIndex = i;
    Element.SkinSection = name;
    Element.MaskIndex = MaskIndex(i, u"BORDERSMASK");
    Element.GlyphIndex = MaskIndex(i, u"GLYPHMASK");
    Element.BGIndex[0] = MaskIndex(i, u"PATTERN");
    Element.BGIndex[1] = MaskIndex(i, u"HOTPATTERN");
    return;
  }
}

void TacSkinData::InitConstantIndexes() {
  if (FOwner) {
    TacSkinCommonInfo& info = FOwner->SkinInfo();
    info.IndexGlobalInfo = SectionIndex(kGlobalInfo);
    for (int i = 0; i < kSectionCount; ++i) info.Sections[i] = SectionIndex(SectionNames[i]);
    // Missing late sections take their fallback's index; a copy of the fallback is appended under the missing
    // name so that lookups by that name find it.
    for (int i = static_cast<int>(kFirstFallbackSection); i < kSectionCount; ++i) {
      if (info.Sections[i] >= 0) continue;
      const int fallback = static_cast<int>(SectionFallbacks[i]);
      if (fallback == i) continue;
      info.Sections[i] = info.Sections[fallback];
      AddSection(SectionNames[i], info.Sections[fallback], -1, -1, -1, -1);
    }
  }
  for (int i = 0; i < 3; ++i) CheckBox[i] = MaskIndex(kGlobalInfo, CheckImageNames[i]);
  for (int i = 0; i < 3; ++i) SmallCheckBox[i] = MaskIndex(kGlobalInfo, SmallCheckImageNames[i]);
  for (int i = 0; i < 2; ++i) RadioButton[i] = MaskIndex(kGlobalInfo, RadioImageNames[i]);
  ExBorder = MaskIndex(kGlobalInfo, u"EXBORDER");
  GripRightBottom = MaskIndex(kGlobalInfo, u"GRIPIMAGE");
  GripHorizontal = MaskIndex(kGlobalInfo, u"GRIPHORZ");
  GripVertical = MaskIndex(kGlobalInfo, u"GRIPVERT");
  FillElement(MenuItem, {u"MENUITEM"});
  FillElement(ComboBtn, {u"COMBOBTN"});
  ComboBtn.GlyphIndex = MaskIndex(String(u"COMBOBOX"), String(u"GLYPHMASK"));
  for (int layout = 0; layout < 4; ++layout)
    for (int side = 0; side < 4; ++side) FillElement(Tabs[layout][side], {TabImageNames[layout][side].c_str()});
  for (int i = 0; i < 2; ++i) FillElement(Sliders[i], {SliderImageNames[i].c_str()});
  for (int v = 0; v < 2; ++v) {
    const bool vertical = v == 0;
    std::array<int, 9>& t = TrackBar[v];
    t.fill(-1);
    const int s = SectionIndex(u"TRACKBAR");
    t[0] = s;
    if (s < 0) continue;
    t[1] = MaskIndex(s, u"BORDERSMASK");
    t[2] = vertical ? MaskIndex(s, u"SLIDERVMASK") : -1;
    if (t[2] < 0) t[2] = MaskIndex(s, u"SLIDERMASK");
    t[3] = MaskIndex(s, u"PATTERN");
    t[4] = MaskIndex(s, u"HOTPATTERN");
    t[6] = MaskIndex(s, TickImageNames[v]);
    t[7] = MaskIndex(s, ProgressImageNames[v]);
    t[8] = MaskIndex(s, u"SLIDERCHANNEL");
  }
  for (int side = 0; side < 4; ++side) {
    FillElement(ScrollBtns[side], {ScrollBtnImageNames[side].c_str()});
    FillElement(Scrolls[side], {ScrollBarImageNames[side].c_str()});
    FillElement(UpDownBtns[side], {UpDownBtnImageNames[side].c_str(), u"UPDOWNBTN", u"BUTTON"});
  }
  for (int i = 0; i < 13; ++i)
    TitleGlyphs[i] = TitleGlyphNames[i].empty() ? -1 : MaskIndex(kGlobalInfo, TitleGlyphNames[i]);
  if (TitleGlyphs[0] < 0) TitleGlyphs[0] = TitleGlyphs[1];
  for (int i = 6; i <= 10; ++i)
    if (TitleGlyphs[i] < 0) TitleGlyphs[i] = TitleGlyphs[i - 5];
  for (int u = 0; u < 5; ++u)
    for (size_t v = 0; v < TitleGlows[u].size(); ++v)
      TitleGlows[u][v] = MaskIndex(kGlobalInfo, TitleGlyphNames[u] + u"GLOW" + rtl::IntToStr(static_cast<int>(v)));
  if (TitleGlyphs[0] == TitleGlyphs[1]) {
    GlowMargins[0] = GlowMargins[1];
    TitleGlows[0] = TitleGlows[1];
  }
}

void TacSkinData::InitMaskIndexes() {
  const int global = SectionIndex(kGlobalInfo);
  FirstImages first(*this);
  const std::vector<ChainImages> alongParents = first.AlongParents(
      *this, [this](int s) { return WalkParents(s); }, [this](int s) { return CaughtUpParent(s); });
  bool outerMade = false;  // the sections after the one it was made for look their outer images up again
  for (int s = 0; s < static_cast<int>(gd.size()); ++s) {
    if (s == global) continue;
    ChainImages along = alongParents[s];
    if (outerMade) along[ciOuter] = first.Along(*this, WalkParents(s))[ciOuter];
    // Not set yet (-1): the border image along the parents; -2 is a border the skin names as none.
    if (gd[s].BorderIndex == -1) gd[s].BorderIndex = along[ciBorders];
    TsGeneralData& g = gd[s];
    g.ImgTL = along[ciTopLeft];
    g.ImgTR = along[ciTopRight];
    g.ImgBL = along[ciBottomLeft];
    g.ImgBR = along[ciBottomRight];
    switch (g.OuterMode) {
      case 0: g.OuterMask = -1; break;
      case 1:
      case 2: g.OuterMask = along[ciOuter]; break;
      case 3:
      case 4:
        g.OuterMask = along[ciOuter];
        if (g.OuterMask < 0) {
          MakeOuterImage(s);
          first.Set(s, ciOuter, gd[s].OuterMask);  // the sections below find it
          outerMade = true;
        }
        break;
      default: break;
    }
    TsGeneralData& h = gd[s];
    h.Props[0].TextureIndex = along[ciPattern];
    if (h.States > 1) h.Props[1].TextureIndex = along[ciHotPattern];
    h.Props[2].TextureIndex = h.States > 2 && h.UseState2 ? along[ciPattern2] : h.Props[1].TextureIndex;
    if (h.BorderIndex < 0) {
      h.ScrollBorderOffset = -2;
    } else {
      const TsMaskData& b = ma[h.BorderIndex];
      h.ScrollBorderOffset = (rtl::SameName(h.ClassName, kEdit, rtl::NameCase::Exact) ||
                              rtl::SameName(h.ClassName, kAlphaEdit, rtl::NameCase::Exact)) &&
                                     b.WL == 1 && b.WT == 1 && b.WR == 1 && b.WB == 1
                                 ? -1
                                 : 0;
    }
  }
  for (TsMaskData& m : ma) {
    const int w = m.R.right - m.R.left, h = m.R.bottom - m.R.top;
    // An image without a frame count is one frame; its size is taken as such, so that the default borders below
    // come from the frame and not from a width of 0.
    const bool noCount = m.ImageCount <= 0;
    m.ImageCount = static_cast<rtl::SmallInt>(FrameDivisor(m.ImageCount));
    m.Width = w / m.ImageCount;
    m.Height = m.MaskType + 1 > 0 ? h / (m.MaskType + 1) : 0;
    if (noCount) {
      const int halves = (m.MaskType + 1) * 2;
      if (halves > 0) {
        if (m.WT <= 0) m.WT = static_cast<rtl::SmallInt>((m.Height - 1) / halves);
        if (m.WB <= 0) m.WB = static_cast<rtl::SmallInt>((m.Height - 1) / halves);
      }
      if (m.WL <= 0) m.WL = static_cast<rtl::SmallInt>((m.Width - 1) / 2);
      if (m.WR <= 0) m.WR = static_cast<rtl::SmallInt>((m.Width - 1) / 2);
    }
  }
}

void TacSkinData::InitMaskParams() {
  ExBorderWidth = std::max(ReadScaledMetric(u"BORDERWIDTH", 4, ExBorder, true), 1);
  ExContentOffs = ReadScaledMetric(u"FORMOFFSET", win::GetSystemMetrics(win::SM_CXFRAME), ExBorder, true);
  ExTitleHeight = ReadScaledMetric(u"TITLEHEIGHT", 30, ExBorder, true);
  if (ExTitleHeight <= 0) ExTitleHeight = FOwner ? FOwner->ScaleInt(30) : 30;
  ExMaxHeight = ReadScaledMetric(u"MAXHEIGHT", 0, ExBorder, true);
  if (ExMaxHeight <= 0) ExMaxHeight = ExTitleHeight;
  ExCenterOffs = ReadScaledMetric(u"CENTEROFFSET", 0, ExBorder, true);
}

// ---- Library-wide default data -------------------------------------------------------------------------------

void StartSkinData() {
  for (int i = 0; i < 4; ++i) {
    if (acDefaultSkinData[i]) continue;
    acDefaultSkinData[i] = new TacSkinData(nullptr, acScalePPI[i]);
    acDefaultSkinData[i]->LoadParams();
  }
}

void StopSkinData() {
  for (TacSkinData*& d : acDefaultSkinData) {
    delete d;
    d = nullptr;
  }
}

}  // namespace skin
