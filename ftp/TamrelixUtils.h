#pragma once
// Small shared routines of the socket and FTP library: the millisecond clock, code-page conversion, number
// parsing and formatting, character and byte helpers, a UTF-8 check, random numbers, file information, the
// library's lock object and the length-prefixed protocol list of TLS application-layer negotiation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/types.h"

namespace tmx {

using rtl::AnsiString;
using rtl::Char;
using rtl::String;

// ---- clock and thread --------------------------------------------------------------------------------
std::uint32_t ReadTickCount();
std::uint32_t ReadTickCountNonZero();  // never 0 nor 0xFFFFFFFF
std::uint32_t ReadCurrentThreadId();
void NameThreadForDebug(const AnsiString& name, std::uint32_t threadId = 0xFFFFFFFF);  // the calling thread
int LocalTimeZoneBias();  // minutes; UTC = local time + bias

// ---- code pages --------------------------------------------------------------------------------------
// The platform's conversion calls with its buffer rules (a size of 0 asks for the needed count).
int EncodeLocaleChars(unsigned codePage, std::uint32_t flags, const Char* text, int len, char* buf, int bufSize,
                      const char* defaultChar = nullptr, int* usedDefault = nullptr);
int DecodeLocaleChars(unsigned codePage, std::uint32_t flags, const char* text, int len, Char* buf, int bufSize);
unsigned SystemAnsiCodePage();
// The 8-bit string carries no code page tag here; setCodePage is accepted for the callers' sake.
AnsiString AnsiFromUnicode(const String& text, unsigned codePage = 0, bool setCodePage = false);
String UnicodeFromAnsi(const AnsiString& text, unsigned codePage = 0);

// ---- numbers, characters, bytes ----------------------------------------------------------------------
std::int32_t ParseDecimalAnsi(const char* text);  // blanks, then digits; no sign, no overflow check
std::int32_t ParseDecimalW(const String& text);
int HexDigitValueW(Char ch);  // unchecked: callers test IsHexDigitW first
int HexDigitValueA(char ch);
bool IsHexDigitW(Char ch);
bool IsHexDigitA(char ch);
bool IsDigitW(Char ch);
bool IsCrOrLfA(char ch);
bool IsBlankW(Char ch);  // tab, LF, CR, space
const Char* SkipBlanksW(const Char* p);
String BytesToHexSeparated(const void* data, int len, Char separator);
String BytesToHex(const void* data, int len);
AnsiString IntToStrA(std::int32_t value);
std::uint16_t SwapBytes16(std::uint16_t value);
void SwapBytes32Array(const void* source, void* dest, int count);
std::uint64_t SwapBytes64(std::uint64_t value);
// 0: only 7-bit bytes; 1: well-formed UTF-8 with multi-byte sequences; 2: not UTF-8.
int CheckUtf8Bytes(const void* data, int len);

// ---- strings -----------------------------------------------------------------------------------------
AnsiString TrimA(const AnsiString& s);
AnsiString LowerCaseA(const AnsiString& s);
String TrimUnicode(const String& s);
String LowerCaseUnicode(const String& s);
String UpperCaseUnicode(const String& s);
int CompareTextW(const String& s1, const String& s2);
int CompareStrExact(const String& s1, const String& s2);
int AnsiPCharLength(const char* s);

// ---- files -------------------------------------------------------------------------------------------
rtl::THandle FileCreateW(const String& fileName, std::uint32_t rights = 0);
rtl::THandle FileOpenW(const String& fileName, std::uint32_t mode);
std::int64_t FileTimeToInt64(const rtl::FILETIME& ft);
rtl::TDateTime FileTimeToDateTime(const rtl::FILETIME& ft);
bool GetFileSizeAndTime(const String& fileName, rtl::TDateTime& dateTime, std::int64_t& size);
std::int64_t FileSizeByName(const String& fileName);
// Version resources and code signatures do not exist for files on this platform: the first answers False,
// the second takes the path of a missing verification entry point.
bool ReadFileVersionInfo(const String& fileName, String& fileVersion, String& fileDescription);
int VerifyFileSignature(const String& fileName, bool hashOnly, bool lifetimeSigning, String& msg);

// ---- random numbers ----------------------------------------------------------------------------------
bool CryptRandomBytes(void* buffer, int len);
std::uint32_t RandomSeed();
std::uint32_t RandomBelow(std::uint32_t n);  // 0 .. n-1 (0 for n = 0); not for keys

// ---- other -------------------------------------------------------------------------------------------
String FormatByteCount(bool withUnitWord, std::int64_t count);
// Wire form <-> list of the TLS protocol-negotiation names. A null list gives 0.
int ParseAlpnList(const std::uint8_t* data, int size, std::vector<String>* list);
int BuildAlpnList(const std::vector<String>* list, std::vector<std::uint8_t>& data);

// The FTP data socket prepared last, by a client being made or a passive download about to connect (nil when its
// client is gone): the TLS layer names it in its debug lines.
// Only compared, never used through.
extern const void* FtpClientDataSocket;

// The library's lock: the platform's re-entrant critical section.
using TTmxCriticalSection = rtl::TCriticalSection;

}  // namespace tmx
