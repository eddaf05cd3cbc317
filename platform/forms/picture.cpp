// TIcon and TPicture.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/forms/graphics.h"
#include "platform/gdi/image_file.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace forms {

// ---- TIcon ---------------------------------------------------------------------------------------------------------
TIcon::~TIcon() {
  if (handle_) win::DestroyIcon(handle_);
}

static win::SIZE IconSize(win::HICON h) {
  win::ICONINFO ii;
  if (!h || !win::GetIconInfo(h, &ii)) return {};
  win::BITMAP bm;
  win::SIZE s;
  if (ii.hbmColor && win::GetObjectW(ii.hbmColor, sizeof bm, &bm)) {
    s = {bm.bmWidth, bm.bmHeight};
  } else if (ii.hbmMask && win::GetObjectW(ii.hbmMask, sizeof bm, &bm)) {
    s = {bm.bmWidth, bm.bmHeight / 2};  // monochrome icons: AND and XOR masks one above the other
  }
  if (ii.hbmColor) win::DeleteObject(ii.hbmColor);
  if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
  return s;
}

int TIcon::Width() const { return IconSize(handle_).cx; }
int TIcon::Height() const { return IconSize(handle_).cy; }

void TIcon::SetWidth(int) { throw EInvalidGraphicOperation(u"Невозможно изменить размер значка"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation(u"Невозможно изменить размер значка"); }

void TIcon::SetHandle(win::HICON Value) {
  if (Value == handle_) return;
  if (handle_) win::DestroyIcon(handle_);
  handle_ = Value;
  Changed(this);
}

win::HICON TIcon::ReleaseHandle() {
  win::HICON h = handle_;
  handle_ = nullptr;
  return h;
}

void TIcon::Assign(TPersistent* Source) {
  if (!Source) {
    SetHandle(nullptr);
    return;
  }
  if (auto* i = dynamic_cast<TIcon*>(Source)) {
    if (i != this) SetHandle(i->handle_ ? win::CopyIcon(i->handle_) : nullptr);
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
  win::DrawIconEx(ACanvas->Handle(), Rect.left, Rect.top, handle_, Rect.right - Rect.left, Rect.bottom - Rect.top, 0,
                  nullptr, win::DI_NORMAL);
}

void TIcon::LoadFromStream(TStream* Stream) {
  const rtl::Int64 start = Stream->Position();
  const rtl::Int64 remaining = std::clamp<rtl::Int64>(Stream->Size() - start, 0, kMaxImageStreamBytes);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(remaining));
  Stream->ReadBuffer(data.data(), static_cast<rtl::Int64>(data.size()));
  win::HICON icon = win::gdi::ReadIco(data);
  if (!icon) {
    Stream->SetPosition(start);
    throw EInvalidGraphic(u"Недопустимое изображение значка");
  }
  SetHandle(icon);
}

void TIcon::SaveToStream(TStream* Stream) {
  if (!handle_) return;
  const std::vector<std::uint8_t> data = win::gdi::WriteIco(handle_);
  Stream->WriteBuffer(data.data(), static_cast<rtl::Int64>(data.size()));
}

// ---- TPicture ------------------------------------------------------------------------------------------------------
namespace {

struct FileFormat {
  String description;
  TGraphicClass graphicClass;
};

struct FormatRegistry {
  std::mutex lock;
  std::map<String, FileFormat> byExtension{
      {u"bmp", {u"Точечные рисунки", &NewGraphic<TBitmap>}},
      {u"ico", {u"Значки", &NewGraphic<TIcon>}},
  };
};

FormatRegistry& Formats() {
  static FormatRegistry r;
  return r;
}

String Extension(const String& FileName) {
  String ext = rtl::LowerCase(rtl::ExtractFileExt(FileName));
  return ext.empty() ? ext : ext.substr(1);
}

}  // namespace

void TPicture::RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass GraphicClass) {
  auto& r = Formats();
  std::lock_guard<std::mutex> g(r.lock);
  r.byExtension[rtl::LowerCase(Extension)] = {Description, GraphicClass};
}

void TPicture::UnregisterGraphicClass(TGraphicClass GraphicClass) {
  auto& r = Formats();
  std::lock_guard<std::mutex> g(r.lock);
  std::erase_if(r.byExtension, [&](const auto& e) { return e.second.graphicClass == GraphicClass; });
}

TPicture::~TPicture() { delete graphic_; }

void TPicture::Changed(TObject* Sender) {
  if (OnChange) OnChange(this);
}

// Passes the graphic's changes and progress on.
void TPicture::Hook(TGraphic* g) {
  g->OnChange = [this](TObject* s) { Changed(s); };
  g->OnProgress = [this](TObject* s, TProgressStage st, std::uint8_t pct, bool redraw, const TRect& r,
                         const String& msg) {
    if (OnProgress) OnProgress(s, st, pct, redraw, r, msg);
  };
}

// Puts `g` in place of the current graphic (which is freed) and reports the change.
void TPicture::Replace(TGraphic* g) {
  if (g) Hook(g);
  delete graphic_;
  graphic_ = g;
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == graphic_) return;
  TGraphic* copy = nullptr;
  if (Value) {
    copy = Value->NewOfSameClass();
    copy->Assign(Value);
  }
  Replace(copy);
}

TBitmap* TPicture::Bitmap() {
  if (!dynamic_cast<TBitmap*>(graphic_)) Replace(new TBitmap);
  return static_cast<TBitmap*>(graphic_);
}

TIcon* TPicture::Icon() {
  if (!dynamic_cast<TIcon*>(graphic_)) Replace(new TIcon);
  return static_cast<TIcon*>(graphic_);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    Replace(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
    if (p != this) SetGraphic(p->graphic_);
  } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}

void TPicture::LoadFromFile(const String& FileName) {
  const String ext = Extension(FileName);
  TGraphicClass make = nullptr;
  {
    auto& r = Formats();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byExtension.find(ext);
    if (it != r.byExtension.end()) make = it->second.graphicClass;
  }
  if (!make) throw EInvalidGraphic(u"Неизвестное расширение файла изображения (." + ext + u")");
  TGraphic* g = make();
  Hook(g);
  rtl::ScopeExit unloaded([g] { delete g; });
  g->LoadFromFile(FileName);
  unloaded.Dismiss();
  Replace(g);
}

void TPicture::SaveToFile(const String& FileName) {
  if (graphic_) graphic_->SaveToFile(FileName);
}

void TPicture::LoadFromStream(TStream* Stream) {
  const rtl::Int64 start = Stream->Position();
  std::uint8_t sig[4] = {};
  const int n = Stream->Read(sig, sizeof sig);
  Stream->SetPosition(start);
  TGraphic* g = nullptr;
  if (n >= 2 && sig[0] == 'B' && sig[1] == 'M')
    g = new TBitmap;
  else if (n == 4 && sig[0] == 0 && sig[1] == 0 && (sig[2] == 1 || sig[2] == 2) && sig[3] == 0)
    g = new TIcon;
  else
    throw EInvalidGraphic(u"Неподдерживаемый формат потока");
  Hook(g);
  rtl::ScopeExit unloaded([g] { delete g; });
  g->LoadFromStream(Stream);
  unloaded.Dismiss();
  Replace(g);
}

void TPicture::SaveToStream(TStream* Stream) {
  if (graphic_) graphic_->SaveToStream(Stream);
}

}  // namespace forms
