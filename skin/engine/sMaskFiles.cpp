// Reading a skin's files: each opened once, as regular files within a size, and found by name in any letter case.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/files.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sMaskInternal.h"

namespace skin {

using namespace maskdata;

namespace {
bool PathExists(const String& Path) { return rtl::FileExists(Path) || rtl::DirectoryExists(Path); }

// The first Size bytes of a file as a stream of that size: a file that grows after its size was checked is read no
// further than the size checked.
class TFileStart : public rtl::TStream {
 public:
  TFileStart(rtl::TStream& File, rtl::Int64 Size) : file_(File), size_(Size) {}
  rtl::Integer Read(void* Buffer, rtl::Integer Count) override {
    const rtl::Int64 left = size_ - file_.Position();
    return left <= 0 ? 0 : file_.Read(Buffer, static_cast<rtl::Integer>(std::min<rtl::Int64>(Count, left)));
  }
  rtl::Integer Write(const void*, rtl::Integer) override { return 0; }
  using rtl::TStream::Seek;
  rtl::Int64 Seek(rtl::Int64 Offset, rtl::TSeekOrigin Origin) override {
    return Origin == rtl::soEnd ? file_.Seek(size_ + Offset, rtl::soBeginning) : file_.Seek(Offset, Origin);
  }
  rtl::Int64 Size() override { return size_; }

 private:
  rtl::TStream& file_;
  const rtl::Int64 size_;
};
}  // namespace

ESkinRefused::ESkinRefused(TacSkinRefusal ARefusal)
    : rtl::Exception(u"The skin file \"" + ARefusal.FileName + u"\" cannot be used"), Refusal(std::move(ARefusal)) {}

TacFileRead ReadSkinFile(const String& FileName, std::int64_t Limit,
                         const std::function<void(rtl::TStream& File, rtl::Int64 Size)>& Read) {
  if (!rtl::FileExists(FileName)) return TacFileRead::frMissing;
  // Every file of a skin is opened here. A name that is no file (a named pipe, a device) is refused as unreadable:
  // a pipe would hold the open, and so the console's start, until something wrote to it.
  const rtl::THandle handle = rtl::FileOpenRegular(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  if (handle == rtl::INVALID_FILE_HANDLE) return TacFileRead::frUnreadable;
  const rtl::ScopeExit closed([handle] { rtl::FileClose(handle); });
  try {
    rtl::THandleStream file(handle);
    // The size comes from the end of the file, before any byte of it is read.
    const rtl::Int64 size = file.Size();
    if (size > Limit) return TacFileRead::frTooLarge;
    if (size < 0) return TacFileRead::frUnreadable;
    file.SetPosition(0);
    TFileStart start(file, size);
    Read(start, size);
  } catch (const rtl::Exception&) {
    return TacFileRead::frUnreadable;
  }
  return TacFileRead::frRead;
}

TacFileRead ReadSkinFile(const String& FileName, rtl::TMemoryStream& Stream, std::int64_t Limit) {
  Stream.Clear();
  const TacFileRead read =
      ReadSkinFile(FileName, Limit, [&Stream](rtl::TStream& file, rtl::Int64 size) { Stream.ReadFrom(&file, size); });
  if (read != TacFileRead::frRead) Stream.Clear();
  Stream.SetPosition(0);
  return read;
}

TacSkinFault FaultOfRead(TacFileRead Read) {
  return Read == TacFileRead::frTooLarge ? TacSkinFault::sfTooLarge : TacSkinFault::sfUnreadable;
}

String FindSkinFile(const String& Path) {
  if (Path.empty() || PathExists(Path)) return Path;
  // Walked from the root one name at a time: a name missing as written takes the first entry of its folder that
  // differs only in case. Names are compared whole, so characters that are wildcards elsewhere match only
  // themselves.
  String found = Path[0] == u'/' ? String(u"/") : String();
  size_t at = found.size();
  while (at < Path.size()) {
    size_t end = Path.find(u'/', at);
    if (end == String::npos) end = Path.size();
    const String name = Path.substr(at, end - at);
    if (!name.empty()) {
      if (!PathExists(found + name)) {
        rtl::TSearchRec rec;
        bool matched = false;
        if (rtl::FindFirst(found + u"*", rtl::faAnyFile, rec) == 0) {
          do {
            matched = rtl::SameText(rec.Name, name);
          } while (!matched && rtl::FindNext(rec) == 0);
          rtl::FindClose(rec);
        }
        if (!matched) return Path;
        found += rec.Name;
      } else {
        found += name;
      }
    }
    if (end < Path.size()) found += u'/';
    at = end + 1;
  }
  return found;
}

namespace {
// The image file's name is taken as it is when it names a full path.
bool IsFullPath(const String& Name) { return Contains(Name, u":") || (!Name.empty() && Name[0] == u'/'); }

}  // namespace

namespace maskdata {
// A skin file by name: options and descriptors write names in any letter case (descriptors in upper case), as
// the skins' home platform ignores it. Folders inside a skin are written with backslashes.
String SkinFilePath(const String& SkinPath, const String& Name) {
  String path = IsFullPath(Name) ? Name : SkinPath + Name;
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return FindSkinFile(path);
}

}  // namespace maskdata

}  // namespace skin
