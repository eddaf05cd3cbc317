#include "tls/TamrelixSslEngine.h"

#include "platform/rtl/strings.h"

namespace tmx {

TSslEngine::~TSslEngine() {
  try {
    Close();
  } catch (...) {
  }
}

void TSslEngine::SetNameID(const String& Value) {
  Close();
  FNameID = Value;
}

bool TSslEngine::Open() {
  InitializeSsl();
  Close();
  FEngine = f_ENGINE_by_id(rtl::StringToAnsi(FNameID).c_str());
  if (FEngine) {
    FState = TSslEngineState::esOpen;
    return true;
  }
  FLastSslError = f_ERR_peek_last_error();
  FLastErrorMsg = rtl::AnsiToString(LastOpenSslErrorText(true));
  return false;
}

bool TSslEngine::Init() {
  if (FState == TSslEngineState::esClosed) throw ESslEngineError(u"Cannot initialize a closed engine");
  FLastErrorMsg = u"Engine " + FNameID + u"initialized";
  FLastSslError = 0;
  if (FState == TSslEngineState::esInit) return true;
  if (f_ENGINE_init(FEngine)) {
    f_ENGINE_set_default(FEngine, 0xFFFF);
    FState = TSslEngineState::esInit;
    f_ENGINE_free(FEngine);  // the functional reference of init keeps it
    return true;
  }
  FLastSslError = f_ERR_peek_last_error();
  FLastErrorMsg = u"ENGINE_init\r\n" + rtl::AnsiToString(LastOpenSslErrorText(true));
  return false;
}

bool TSslEngine::Control(const String& Cmd, const String& Arg) {
  if (FState == TSslEngineState::esClosed) throw ESslEngineError(u"Cannot control a closed engine");
  if (Cmd == u"INIT") return Init();
  String text = Arg.empty() ? u"Executing engine control command " + Cmd
                            : u"Executing engine control command " + Cmd + u":" + Arg;
  AnsiString cmd = rtl::StringToAnsi(Cmd), arg = rtl::StringToAnsi(Arg);
  if (f_ENGINE_ctrl_cmd_string(FEngine, cmd.c_str(), Arg.empty() ? nullptr : arg.c_str(), 0)) {
    FLastSslError = 0;
    FLastErrorMsg = text;
    return true;
  }
  FLastSslError = f_ERR_peek_last_error();
  FLastErrorMsg = text + u" " + rtl::AnsiToString(LastOpenSslErrorText(true));
  return false;
}

void TSslEngine::Close() {
  ENGINE* e = FEngine;
  TSslEngineState s = FState;
  FEngine = nullptr;
  FState = TSslEngineState::esClosed;
  if (s == TSslEngineState::esOpen)
    f_ENGINE_free(e);
  else if (s == TSslEngineState::esInit)
    f_ENGINE_finish(e);
}

}  // namespace tmx
