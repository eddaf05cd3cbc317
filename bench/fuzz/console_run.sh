#!/bin/sh
# Builds the fuzz target of one reader of the console's windows with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it: "parsers" (the status-message and event-list parsers), "link" (the modem
# link's reply assembly and dispatch), "dk72" (the Дилок 7Т2 page: Modbus reply parsing, status lines, reply-file
# check), "redaktor" (the controller file editor's replies), "ftplist" (the FTP window's reading of a listing) or
# "desktop" (the windows' places under a desktop that changes: screen, work area, window manager, panel).
# Usage: bench/fuzz/console_run.sh parsers|link|dk72|redaktor|ftplist|desktop [seconds]   (default 600). The
# reader's own sources are built with the fuzzer's instrumentation and sanitizers; the libraries under them come
# from the plain build (BUILD, default build/, which must hold the app, console, devices and tools targets and the
# skin the build draws), so that any clang with libFuzzer will do. CLANG_CXX chooses the compiler. Findings go to
# bench/fuzz/out/, the corpus to bench/fuzz/corpus/<target>/; bench/fuzz/seeds/<target>/ holds the seeds.
set -eu
. "$(dirname "$0")/fuzz_common.sh"
target=$1
seconds=${2:-600}
out=${FUZZ_BUILD:-$root/build-console-fuzz}
case $target in
  parsers) sources="console/Razbor.cpp platform/rtl/scan.cpp"; supp=link_lsan.supp ;;
  link) sources="console/Port.cpp"; supp=link_lsan.supp ;;
  dk72) sources="devices/Dilok7t2.cpp devices/Obshchee.cpp"; supp=dk72_lsan.supp ;;
  redaktor) sources="console/Port.cpp console/RedaktorSMS.cpp"; supp=dk72_lsan.supp ;;
  ftplist) sources="console/RedFTP.cpp"; supp=dk72_lsan.supp ;;
  desktop) sources="platform/win/input.cpp platform/win/position.cpp platform/forms/forms.cpp
    skin/forms/sSkinProvider_showmsg.cpp"; supp=dk72_lsan.supp ;;
  *) echo "usage: $0 parsers|link|dk72|redaktor|ftplist|desktop [seconds]" >&2; exit 2 ;;
esac
cmake --build "$b" -j2 --target app devices console tools opus-skin-files
fuzz_run "$target" "$seconds" "$out" 4096 $supp "$sources" -DLTR_SKINS_DIR=\"$b/app/skins/\" \
  -Wl,--start-group $b/app/libapp.a \
  $b/devices/libdevices.a $b/console/libconsole.a $b/skin/forms/libskinforms.a $b/skin/controls/libskincontrols.a \
  $b/skin/handlers/libskinhandlers.a $b/skin/engine/libskincore.a $b/ftp/libftp.a $b/tls/libtls.a \
  $b/platform/net/libnet.a $b/platform/forms/libforms.a $b/platform/win/libwin.a $b/platform/display/libdisplay.a \
  $b/platform/gdi/libgdi.a $b/tools/libtools.a $b/platform/serial/libserial.a $b/platform/rtl/librtl.a \
  -Wl,--end-group -lX11 -lXext -lXrender -lfontconfig -lfreetype -ljpeg -lz -ldl -lpthread
