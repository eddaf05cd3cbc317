#!/bin/sh
# Builds the fuzz target of one reader of the FTP client and its socket layers with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it: "ftp" (the server's replies: lines, codes, words,
# FEAT, MLST facts, passive replies), "proxy" (the SOCKS replies and the HTTP tunnel's reply), "auth" (the Digest
# and NTLM challenges) or "mime" (the code page conversions, the charset table and Base64).
# Usage: bench/fuzz/ftp_run.sh ftp|proxy|auth|mime [seconds]   (default 600). The reader's own sources are built
# with the fuzzer's instrumentation and sanitizers; the libraries under them come from the plain build (BUILD,
# default build/, which must hold the ftp target), so that any clang with libFuzzer will do. CLANG_CXX chooses the
# compiler. Findings go to bench/fuzz/out/, the corpus to bench/fuzz/corpus/<target>/; bench/fuzz/seeds/<target>/
# holds the seeds.
set -eu
. "$(dirname "$0")/fuzz_common.sh"
target=$1
seconds=${2:-600}
out=${FUZZ_BUILD:-$root/build-ftp-fuzz}
case $target in
  ftp) sources="ftp/TamrelixFtpResponses.cpp"; max_len=8192 ;;
  proxy) sources="ftp/TamrelixSocks.cpp ftp/TamrelixHttpTunnel.cpp ftp/auth/TamrelixDigestAuth.cpp"; max_len=8192 ;;
  auth) sources="ftp/auth/TamrelixDigestAuth.cpp ftp/auth/TamrelixNtlmMsgs.cpp ftp/TamrelixMimeUtils.cpp"; max_len=4096 ;;
  mime) sources="ftp/TamrelixMimeUtils.cpp ftp/TamrelixCharsetUtils.cpp ftp/TamrelixUtils.cpp platform/rtl/codepage.cpp platform/rtl/winnls.cpp"; max_len=4096 ;;
  *) echo "usage: $0 ftp|proxy|auth|mime [seconds]" >&2; exit 2 ;;
esac
cmake --build "$b" -j3 --target ftp tls net win display gdi rtl
fuzz_run "$target" "$seconds" "$out" $max_len dk72_lsan.supp "$sources" \
  -Wl,--start-group \
  $b/ftp/libftp.a $b/tls/libtls.a $b/platform/net/libnet.a $b/platform/win/libwin.a \
  $b/platform/display/libdisplay.a $b/platform/gdi/libgdi.a $b/platform/rtl/librtl.a -Wl,--end-group \
  -lX11 -lXext -lXrender -lfontconfig -lfreetype -lz -ldl -lpthread
