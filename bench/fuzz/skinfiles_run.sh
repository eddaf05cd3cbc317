#!/bin/sh
# Builds the fuzz target of one skin file reader with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it: "png" (the PNG reader, with a mutator that repairs chunk CRCs) or
# "skinpack" (the packed skin reader and its preview search), "options" (the options text and its image
# descriptors), "html" (the HTML caption renderer), "hints" (the hint template stream), "inflate" (the
# inflate stream) or "images" (BMP, ICO and JPEG files through the skin reader and the alpha image list).
# Usage: bench/fuzz/skinfiles_run.sh png|skinpack|options|html|hints|inflate|images [seconds]   (default 600). The reader's own sources are built
# with the fuzzer's instrumentation and sanitizers; the platform under them comes from the plain build
# (BUILD, default build/, which must hold the skincore target), so that any clang with libFuzzer will do.
# CLANG_CXX chooses the compiler. Findings go to bench/fuzz/out/, the corpus to bench/fuzz/corpus/<target>/;
# bench/fuzz/seeds/<target>/ holds the seeds.
set -eu
. "$(dirname "$0")/fuzz_common.sh"
target=$1
seconds=${2:-600}
out=${FUZZ_BUILD:-$root/build-skinfiles-fuzz}
# The skin data's units, all instrumented for the targets that reach any of them: they call one another throughout.
mask=$(cd "$root" && echo skin/engine/sMask*.cpp)
above=""  # the plain build's libraries above the skin engine that the target needs, as "folder/name" pairs
case $target in
  png) sources="skin/paint/acPNG.cpp skin/paint/acPNGColors.cpp"; max_len=8192 ;;
  skinpack) sources="skin/engine/acSkinPack.cpp"; max_len=65536 ;;
  options) sources="$mask platform/rtl/inifiles.cpp platform/rtl/flatindex.cpp platform/rtl/scan.cpp"; max_len=16384 ;;
  html) sources="skin/controls/sHtmlParse.cpp"; max_len=4096
    above="skin/controls/skincontrols skin/handlers/skinhandlers" ;;
  hints) sources="skin/controls/acAlphaHints.cpp"; max_len=16384
    above="skin/controls/skincontrols skin/handlers/skinhandlers" ;;
  inflate) sources="skin/paint/acZLibEx.cpp"; max_len=65536 ;;
  images) sources="skin/paint/acAlphaImageList.cpp $mask platform/rtl/scan.cpp platform/gdi/image_file.cpp
    platform/forms/bitmap.cpp platform/forms/picture.cpp"; max_len=16384 ;;
  *) echo "usage: $0 png|skinpack|options|html|hints|inflate|images [seconds]" >&2; exit 2 ;;
esac
cmake --build "$b" -j3 --target skincore $(for l in $above; do basename "$l"; done)
fuzz_run "$target" "$seconds" "$out" $max_len dk72_lsan.supp "$sources" \
  $(for l in $above; do echo "$b/$(dirname "$l")/lib$(basename "$l").a"; done) \
  $b/skin/engine/libskincore.a $b/platform/forms/libforms.a $b/platform/win/libwin.a \
  $b/platform/display/libdisplay.a $b/platform/gdi/libgdi.a $b/platform/rtl/librtl.a \
  -lX11 -lXext -lXrender -lfontconfig -lfreetype -ljpeg -lz -ldl -lpthread
