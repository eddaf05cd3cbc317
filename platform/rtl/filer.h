#pragma once
// Streaming of objects in the class library's binary form format, the way window descriptions store components:
// a property is its name followed by a tagged value; a list of properties ends with a null tag; a collection is
// a list of items, each a list of properties; a binary property is a 32-bit little-endian byte count and the
// bytes. A class takes part by overriding TPersistent::DefineProperties. Without run-time type information the
// stand-in's classes name their stored published properties there too (DefineProperty with the value's reader and
// writer), so a stream holds them exactly where and as the class library would.
//
// The stream is outside input: every count is checked against the bytes left, unknown tags and property names
// raise EReadError, and nothing is read past the stream's end.
#include <functional>
#include <span>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace rtl {

enum class TValueType : Byte {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String,
  vaDouble
};

class TReader;
class TWriter;
using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

class TFiler : public TObject {
 public:
  explicit TFiler(TStream* Stream) : stream_(Stream) {}
  // A property read and written through the filer's value calls. HasData false leaves it out of a written
  // stream (its default). A name defined again (a descendant's own version) replaces the earlier definition.
  void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData);
  // A property stored as raw bytes: WriteData writes them into a memory stream, ReadData is given a stream
  // holding exactly the stored bytes.
  void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData);
  TStream* Stream() const { return stream_; }

 protected:
  struct Definition {
    String Name;
    TReaderProc Read;
    TWriterProc Write;
    TStreamProc ReadBinary, WriteBinary;
    bool HasData = false;
  };
  // The definitions Instance makes, in the order of their first definition.
  std::vector<Definition> DefinitionsOf(TPersistent* Instance);

  TStream* stream_;

 private:
  void Define(Definition d);
  std::vector<Definition>* defs_ = nullptr;
};

class TWriter : public TFiler {
 public:
  using TFiler::TFiler;
  void WriteValue(TValueType Value);
  void WriteInteger(Int64 Value);  // in the smallest tag that holds it
  void WriteBoolean(bool Value);
  void WriteFloat(double Value);
  void WriteString(const String& Value);
  void WriteIdent(const String& Ident);
  // An enumeration value as the identifier Names[Value].
  void WriteEnum(int Value, std::span<const char16_t* const> Names);
  // A set as the identifiers of its members.
  void WriteSet(const std::vector<String>& Members);
  void WriteListBegin() { WriteValue(TValueType::vaList); }
  void WriteListEnd() { WriteValue(TValueType::vaNull); }
  void WriteCollection(TCollection* Value);
  // The properties Instance defines, without the closing null tag.
  void WriteProperties(TPersistent* Instance);
  // A component as the root of a form stream: signature, class name, name, properties; no children.
  void WriteRootComponent(TComponent* Root);

 private:
  void WriteStr(const String& Value);  // a length byte and ASCII characters: property and class names
};

class TReader : public TFiler {
 public:
  using TFiler::TFiler;
  TValueType ReadValue();
  TValueType NextValue();  // without moving on
  bool EndOfList();        // the next tag is vaNull
  void ReadListBegin();
  void ReadListEnd();
  Int64 ReadInteger();
  // For values whose range the object depends on (sizes, counts): one outside Min..Max is an invalid value.
  int ReadInteger(int Min, int Max);
  bool ReadBoolean();
  double ReadFloat();
  String ReadString();
  String ReadIdent();
  int ReadEnum(std::span<const char16_t* const> Names);
  std::vector<String> ReadSet();
  // Replaces the collection's items by those stored.
  void ReadCollection(TCollection* Value);
  // Properties up to and including the closing null tag.
  void ReadProperties(TPersistent* Instance);
  // Reads a stream written by TWriter::WriteRootComponent into Root: Root is loading meanwhile and gets Loaded
  // at the end. The stored class and component names are read and not applied.
  void ReadRootComponent(TComponent* Root);

 private:
  String ReadStr();
  // A byte count from the stream, refused when more bytes than are left.
  Integer ReadCount(Int64 Unit = 1);
  [[noreturn]] void InvalidValue();
};

}  // namespace rtl
