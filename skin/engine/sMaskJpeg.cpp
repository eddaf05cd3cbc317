// The skin's JPEG pictures, decoded by the system's library straight into a bitmap's rows.
#include "skin/engine/sMaskData.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>

#include "platform/gdi/image_limits.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr Info) { std::longjmp(reinterpret_cast<JpegError*>(Info->err)->jump, 1); }

// A header asking for more than any image reader takes is damaged or hostile.
constexpr JDIMENSION kMaxJpegSide = win::gdi::kMaxImageSide;
// The decoder's own buffers (a progressive image keeps all its coefficients) beside the image it makes.
constexpr long kMaxJpegDecoderMemory = static_cast<long>(2 * 4 * kMaxSkinImagePixels);

}  // namespace

namespace maskdata {
// Errors of the decoder jump back here, so this function keeps no objects of its own that need destroying: the
// results go to the caller's variables.
bool DecodeJpegInto(const unsigned char* Data, std::size_t Size, std::unique_ptr<TBitmap>& Out,
                    std::vector<unsigned char>& Row, bool& TooLarge) {
  jpeg_decompress_struct info;
  JpegError err;
  PixelRows d;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = [](j_common_ptr) {};
  // Data that ends before the last row is refused rather than decoded on into rows of nothing.
  err.mgr.emit_message = [](j_common_ptr Info, int Level) {
    if (Level < 0 && (Info->err->msg_code == JWRN_JPEG_EOF || Info->err->msg_code == JWRN_HIT_MARKER)) JpegFail(Info);
  };
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxJpegDecoderMemory;
  jpeg_mem_src(&info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&info, TRUE);
  TooLarge = info.image_width > kMaxJpegSide || info.image_height > kMaxJpegSide ||
             std::uint64_t(info.image_width) * info.image_height > kMaxSkinImagePixels;
  if (TooLarge) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  Out.reset(NewBitmap32(static_cast<int>(info.output_width), static_cast<int>(info.output_height)));
  Row.resize(std::size_t(info.output_width) * 3);
  if (!d.Open(Out.get())) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    std::uint32_t* target = d.Row(static_cast<int>(info.output_scanline));
    JSAMPROW row = Row.data();
    jpeg_read_scanlines(&info, &row, 1);
    for (int x = 0; x < d.width; ++x) target[x] = MakePixel(Row[x * 3 + 2], Row[x * 3 + 1], Row[x * 3], 255);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace maskdata

}  // namespace skin
