#include "platform/rtl/filer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"

namespace rtl {

namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

bool IsAscii(const String& s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

// ---- TFiler ------------------------------------------------------------------------------------------------------
void TFiler::Define(Definition d) {
  if (!defs_) return;
  for (Definition& old : *defs_)
    if (CompareText(old.Name, d.Name) == 0) {
      old = std::move(d);
      return;
    }
  defs_->push_back(std::move(d));
}

void TFiler::DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) {
  Define({Name, std::move(ReadData), std::move(WriteData), nullptr, nullptr, HasData});
}

void TFiler::DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) {
  Define({Name, nullptr, nullptr, std::move(ReadData), std::move(WriteData), HasData});
}

std::vector<TFiler::Definition> TFiler::DefinitionsOf(TPersistent* Instance) {
  std::vector<Definition> defs;
  // Nested objects (collection items) collect their own definitions while the outer list is being used.
  std::vector<Definition>* outer = std::exchange(defs_, &defs);
  ScopeExit restore([&] { defs_ = outer; });
  Instance->DefineProperties(this);
  return defs;
}

// ---- TWriter -----------------------------------------------------------------------------------------------------
void TWriter::WriteValue(TValueType Value) {
  const Byte b = static_cast<Byte>(Value);
  stream_->WriteBuffer(&b, 1);
}

void TWriter::WriteStr(const String& Value) {
  const AnsiString s = StringToAnsi(Value.substr(0, 255));
  const Byte n = static_cast<Byte>(s.size());
  stream_->WriteBuffer(&n, 1);
  stream_->WriteBuffer(s.data(), n);
}

void TWriter::WriteInteger(Int64 Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(TValueType::vaInt8);
    const auto v = static_cast<std::int8_t>(Value);
    stream_->WriteBuffer(&v, 1);
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(TValueType::vaInt16);
    const auto v = static_cast<std::int16_t>(Value);
    stream_->WriteBuffer(&v, 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(TValueType::vaInt32);
    const auto v = static_cast<std::int32_t>(Value);
    stream_->WriteBuffer(&v, 4);
  } else {
    WriteValue(TValueType::vaInt64);
    stream_->WriteBuffer(&Value, 8);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteFloat(double Value) {
  WriteValue(TValueType::vaDouble);
  stream_->WriteBuffer(&Value, 8);
}

void TWriter::WriteString(const String& Value) {
  if (IsAscii(Value)) {
    if (Value.size() <= 255) {
      WriteValue(TValueType::vaString);
      WriteStr(Value);
      return;
    }
    WriteValue(TValueType::vaLString);
    const auto n = static_cast<Integer>(Value.size());
    stream_->WriteBuffer(&n, 4);
    const AnsiString s = StringToAnsi(Value);
    stream_->WriteBuffer(s.data(), n);
    return;
  }
  WriteValue(TValueType::vaWString);
  const auto n = static_cast<Integer>(Value.size());
  stream_->WriteBuffer(&n, 4);
  stream_->WriteBuffer(Value.data(), Int64(n) * 2);
}

void TWriter::WriteIdent(const String& Ident) {
  if (CompareText(Ident, u"False") == 0) return WriteValue(TValueType::vaFalse);
  if (CompareText(Ident, u"True") == 0) return WriteValue(TValueType::vaTrue);
  if (CompareText(Ident, u"nil") == 0) return WriteValue(TValueType::vaNil);
  if (CompareText(Ident, u"Null") == 0) return WriteValue(TValueType::vaNull);
  WriteValue(TValueType::vaIdent);
  WriteStr(Ident);
}

void TWriter::WriteEnum(int Value, std::span<const char16_t* const> Names) {
  if (Value < 0 || static_cast<std::size_t>(Value) >= Names.size())
    throw EWriteError(u"Недопустимое значение свойства");
  WriteIdent(Names[static_cast<std::size_t>(Value)]);
}

void TWriter::WriteSet(const std::vector<String>& Members) {
  WriteValue(TValueType::vaSet);
  for (const String& m : Members) WriteStr(m);
  WriteStr(String());
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(TValueType::vaCollection);
  for (int i = 0; i < Value->Count(); ++i) {
    WriteListBegin();
    WriteProperties(Value->Items(i));
    WriteListEnd();
  }
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance) {
  for (const Definition& d : DefinitionsOf(Instance)) {
    if (!d.HasData) continue;
    if (d.Write) {
      WriteStr(d.Name);
      d.Write(this);
    } else if (d.WriteBinary) {
      WriteStr(d.Name);
      TMemoryStream bytes;
      d.WriteBinary(&bytes);
      WriteValue(TValueType::vaBinary);
      const auto n = static_cast<Integer>(bytes.Size());
      stream_->WriteBuffer(&n, 4);
      stream_->WriteBuffer(bytes.Memory(), n);
    }
  }
}

void TWriter::WriteRootComponent(TComponent* Root) {
  Root->SetState(csWriting, true);
  ScopeExit written([Root] { Root->SetState(csWriting, false); });
  stream_->WriteBuffer(kSignature, 4);
  WriteStr(String(Root->ClassName()));
  WriteStr(Root->Name());
  WriteProperties(Root);
  WriteListEnd();
  WriteListEnd();  // no children
}

// ---- TReader -----------------------------------------------------------------------------------------------------
void TReader::InvalidValue() { throw EReadError(u"Недопустимое значение свойства"); }

TValueType TReader::ReadValue() {
  Byte b = 0;
  stream_->ReadBuffer(&b, 1);
  if (b > static_cast<Byte>(TValueType::vaDouble)) InvalidValue();
  return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
  const TValueType v = ReadValue();
  stream_->Seek(Int64(-1), soCurrent);
  return v;
}

bool TReader::EndOfList() { return NextValue() == TValueType::vaNull; }

void TReader::ReadListBegin() {
  if (ReadValue() != TValueType::vaList) InvalidValue();
}

void TReader::ReadListEnd() {
  if (ReadValue() != TValueType::vaNull) InvalidValue();
}

Integer TReader::ReadCount(Int64 Unit) {
  Integer n = 0;
  stream_->ReadBuffer(&n, 4);
  if (n < 0 || Int64(n) * Unit > stream_->Size() - stream_->Position()) ReadError();
  return n;
}

String TReader::ReadStr() {
  Byte n = 0;
  stream_->ReadBuffer(&n, 1);
  std::string s(n, '\0');
  stream_->ReadBuffer(s.data(), n);
  return AnsiToString(s);
}

Int64 TReader::ReadInteger() {
  switch (ReadValue()) {
    case TValueType::vaInt8: {
      std::int8_t v = 0;
      stream_->ReadBuffer(&v, 1);
      return v;
    }
    case TValueType::vaInt16: {
      std::int16_t v = 0;
      stream_->ReadBuffer(&v, 2);
      return v;
    }
    case TValueType::vaInt32: {
      std::int32_t v = 0;
      stream_->ReadBuffer(&v, 4);
      return v;
    }
    case TValueType::vaInt64: {
      Int64 v = 0;
      stream_->ReadBuffer(&v, 8);
      return v;
    }
    default: InvalidValue();
  }
}

int TReader::ReadInteger(int Min, int Max) {
  const Int64 v = ReadInteger();
  if (v < Min || v > Max) InvalidValue();
  return static_cast<int>(v);
}

bool TReader::ReadBoolean() {
  const TValueType v = ReadValue();
  if (v != TValueType::vaTrue && v != TValueType::vaFalse) InvalidValue();
  return v == TValueType::vaTrue;
}

double TReader::ReadFloat() {
  switch (NextValue()) {
    case TValueType::vaDouble: {
      ReadValue();
      double v = 0;
      stream_->ReadBuffer(&v, 8);
      return v;
    }
    case TValueType::vaSingle: {
      ReadValue();
      float v = 0;
      stream_->ReadBuffer(&v, 4);
      return v;
    }
    default: return static_cast<double>(ReadInteger());
  }
}

String TReader::ReadString() {
  switch (ReadValue()) {
    case TValueType::vaString: return ReadStr();
    case TValueType::vaLString: {
      std::string s(static_cast<std::size_t>(ReadCount()), '\0');
      stream_->ReadBuffer(s.data(), Int64(s.size()));
      return AnsiToString(s);
    }
    case TValueType::vaUTF8String: {
      std::string s(static_cast<std::size_t>(ReadCount()), '\0');
      stream_->ReadBuffer(s.data(), Int64(s.size()));
      return Utf8ToString(s);
    }
    case TValueType::vaWString: {
      String s(static_cast<std::size_t>(ReadCount(2)), u'\0');
      stream_->ReadBuffer(s.data(), Int64(s.size()) * 2);
      return s;
    }
    default: InvalidValue();
  }
}

String TReader::ReadIdent() {
  switch (ReadValue()) {
    case TValueType::vaIdent: return ReadStr();
    case TValueType::vaFalse: return u"False";
    case TValueType::vaTrue: return u"True";
    case TValueType::vaNil: return u"nil";
    case TValueType::vaNull: return u"Null";
    default: InvalidValue();
  }
}

int TReader::ReadEnum(std::span<const char16_t* const> Names) {
  const String ident = ReadIdent();
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (CompareText(ident, Names[i]) == 0) return static_cast<int>(i);
  InvalidValue();
}

std::vector<String> TReader::ReadSet() {
  if (ReadValue() != TValueType::vaSet) InvalidValue();
  std::vector<String> members;
  for (String m = ReadStr(); !m.empty(); m = ReadStr()) members.push_back(m);
  return members;
}

void TReader::ReadCollection(TCollection* Value) {
  if (ReadValue() != TValueType::vaCollection) InvalidValue();
  Value->BeginUpdate();
  try {
    Value->Clear();
    while (!EndOfList()) {
      const TValueType v = NextValue();
      if (v == TValueType::vaInt8 || v == TValueType::vaInt16 || v == TValueType::vaInt32) ReadInteger();  // order
      ReadListBegin();
      ReadProperties(Value->Add());
    }
    ReadListEnd();
  } catch (...) {
    Value->EndUpdate();
    throw;
  }
  Value->EndUpdate();
}

void TReader::ReadProperties(TPersistent* Instance) {
  while (!EndOfList()) {
    const String name = ReadStr();
    const std::vector<Definition> defs = DefinitionsOf(Instance);
    auto d =
        std::find_if(defs.begin(), defs.end(), [&](const Definition& def) { return CompareText(def.Name, name) == 0; });
    if (d == defs.end() || (!d->Read && !d->ReadBinary))
      throw EReadError(u"Ошибка чтения " + String(Instance->ClassName()) + u"." + name + u": свойство " + name +
                       u" не существует");
    if (d->Read) {
      d->Read(this);
      continue;
    }
    if (ReadValue() != TValueType::vaBinary) InvalidValue();
    TMemoryStream bytes;
    bytes.SetSize(ReadCount());
    stream_->ReadBuffer(bytes.Memory(), bytes.Size());
    d->ReadBinary(&bytes);
  }
  ReadListEnd();
}

void TReader::ReadRootComponent(TComponent* Root) {
  char signature[4] = {};
  stream_->ReadBuffer(signature, 4);
  if (std::memcmp(signature, kSignature, 4) != 0) throw EReadError(u"Недопустимый формат потока");
  Root->SetState(csLoading | csReading, true);
  ScopeExit failed([Root] { Root->SetState(csLoading | csReading, false); });  // a failed read ends both
  ReadStr();                                                                   // class name
  ReadStr();                                                                   // component name
  ReadProperties(Root);
  if (!EndOfList()) throw EReadError(u"Недопустимый формат потока");  // this stand-in stores no child components
  ReadListEnd();
  failed.Dismiss();
  Root->SetState(csReading, false);
  Root->Loaded();
}

}  // namespace rtl
