#pragma once
// Resources compiled into the program: files the build embeds (ltr_resources in the top CMakeLists.txt), found by
// type and name as the platform's resource functions find them, and the class library's stream over one. Every
// embedded resource is RCDATA of the main module; names compare without regard to case, as the platform's do.
#include <span>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/wintypes.h"

namespace win {

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);

// Module nullptr is the main module. FindResourceW gives nullptr for a name or type it does not hold (and sets
// ERROR_RESOURCE_NAME_NOT_FOUND / ERROR_RESOURCE_TYPE_NOT_FOUND); the data stays put for the process's life, so
// FreeResource has nothing to do.
HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

}  // namespace win

namespace rtl {

// The main module's handle (the class library's HInstance). Other units' constants take the number, so that no
// static initialiser depends on the order in which units start.
constexpr std::uintptr_t kHInstanceValue = 0x400000;
inline const win::HINSTANCE HInstance = reinterpret_cast<win::HINSTANCE>(kHInstanceValue);

// One embedded file. The generated registration unit of a program holds a table of these.
struct TResourceEntry {
  const char16_t* Name;
  const unsigned char* Data;
  std::size_t Size;
};
// Adds a program's table; a name given twice keeps its first data.
void RegisterResources(std::span<const TResourceEntry> Entries);

LTR_EXCEPTION_CLASS(EResNotFound, Exception);

// A read-only stream over a resource's bytes. Raises EResNotFound "Ресурс %s не найден" for a name the module
// does not hold, EStreamError "Запись в поток ресурса невозможна: ..." on Write.
class TResourceStream : public TCustomMemoryStream {
 public:
  TResourceStream(win::HINSTANCE Instance, const String& ResName, win::LPCWSTR ResType);
  Integer Write(const void* Buffer, Integer Count) override;
};

}  // namespace rtl
