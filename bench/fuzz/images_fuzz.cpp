// Fuzz target for the BMP, ICO and JPEG readers as the library loads them: the first byte's bits 0-1 choose the
// way in, the rest is the file. 0: a skin's BMP image, 1: a skin's JPEG image (both read from a stream as the skin
// reader does); 2: an ICO file and 3: a BMP file added to an alpha image list from a file, then rendered from the
// kept item data and rebuilt into the platform list. Only the readers' own errors may escape (the list passes them
// on); a loaded image keeps within the readers' limits, and the list's items and platform images stay in step.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/fuzz/fuzz_check.h"
#include "platform/forms/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/gdi/imagelist.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/acAlphaImageList.h"

namespace {

using namespace skin;

void CheckSize(int width, int height) {
  check(width > 0 && height > 0 && width <= 65536 && height <= 65536);
  check(std::uint64_t(width) * std::uint64_t(height) <= (std::uint64_t{1} << 26));
}

// The file the list loads: one per process, named with the extension the way in asks for.
String FileFor(const char* extension, const std::uint8_t* data, std::size_t size) {
  const std::string path = "/tmp/ltr-images-fuzz-" + std::to_string(getpid()) + extension;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return String(path.begin(), path.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int way = data[0] & 3;
  ++data, --size;
  if (way < 2) {
    rtl::TMemoryStream stream;
    if (size) stream.WriteBuffer(data, static_cast<rtl::Int64>(size));
    stream.SetPosition(0);
    std::unique_ptr<TBitmap> bmp(LoadImageFile(way == 0 ? u"image.bmp" : u"image.jpg", &stream));
    if (bmp) CheckSize(bmp->Width(), bmp->Height());
    return 0;
  }
  TsAlphaImageList list(nullptr);
  list.AfterConstruction();
  const String file = FileFor(way == 2 ? ".ico" : ".bmp", data, size);
  // A file of its format that does not decode raises the reader's error, and nothing is added.
  bool loaded = false;
  try {
    loaded = list.TryLoadFromFile(file);
  } catch (const rtl::Exception&) {
  }
  std::remove(rtl::StringToAnsi(file).c_str());  // the list keeps the file's bytes
  check(list.Items()->Count() == (loaded ? 1 : 0));
  check(win::ImageList_GetImageCount(list.Handle()) == (loaded ? 1 : 0));
  if (!loaded) return 0;
  TsImgListItem* item = list.Items()->Items(0);
  CheckSize(item->OrigWidth, item->OrigHeight);
  std::unique_ptr<TBitmap> rendered(list.CreateBitmap32(0, 16, 16, 0));
  if (rendered) check(rendered->Width() == 16 && rendered->Height() == 16);
  list.SetWidth(24);  // a new size rebuilds the platform list from the kept file
  check(win::ImageList_GetImageCount(list.Handle()) == 1);
  return 0;
}
