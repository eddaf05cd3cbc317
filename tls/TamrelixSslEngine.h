#pragma once
// One engine of the TLS library (a hardware module or loadable crypto provider found by its id), from which a
// context can take its private key.
#include "tls/TamrelixSslBase.h"

namespace tmx {

enum class TSslEngineState { esClosed, esOpen, esInit };
enum class TSslEngineCtxCapability { eccLoadPrivKey, eccLoadPubKey };

class TSslEngine : public TSslBaseComponent {
 public:
  explicit TSslEngine(rtl::TComponent* AOwner) : TSslBaseComponent(AOwner) {}
  ~TSslEngine() override;

  bool Open();
  bool Init();
  bool Control(const String& Cmd, const String& Arg = {});
  void Close();

  ENGINE* E() const { return FEngine; }
  TSslEngineState State() const { return FState; }
  const String& LastErrorMsg() const { return FLastErrorMsg; }
  const String& NameID() const { return FNameID; }
  void SetNameID(const String& Value);  // closes the engine first
  const String& KeyID() const { return FKeyID; }
  void SetKeyID(const String& Value) { FKeyID = Value; }
  unsigned CtxCapabilities() const { return FCtxCapabilities; }  // bit (1 << TSslEngineCtxCapability)
  void SetCtxCapabilities(unsigned Value) { FCtxCapabilities = Value; }
  bool HasCapability(TSslEngineCtxCapability C) const { return FCtxCapabilities & (1u << static_cast<int>(C)); }

 private:
  ENGINE* FEngine = nullptr;
  String FNameID;
  TSslEngineState FState = TSslEngineState::esClosed;
  unsigned FCtxCapabilities = 0;
  String FLastErrorMsg;
  String FKeyID;
};

}  // namespace tmx
