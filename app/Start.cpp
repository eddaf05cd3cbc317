#include "app/Start.h"

#include <signal.h>

#include "console/Port.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/RedFTP.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
#include "devices/GELTA.h"
#include "devices/Ustavri_VL.h"
#include "ftp/TamrelixWSocket.h"
#include "platform/rtl/files.h"
#include "skin/engine/LibraryStartup.h"

namespace app {

void Initialize() {
  // A write past the file-size limit fails as one to a full disk does, reported and undone by the code that
  // writes, instead of ending the program halfway through a save.
  ::signal(SIGXFSZ, SIG_IGN);
  // A save a kill cut short is finished before anything is shown: a file it was writing where it is gets its
  // earlier content back, and a file it was making beside another goes.
  rtl::FinishInterruptedSaves();
  forms::Application->Initialize();
  forms::Application->SetTitle(kTitle);
  // The skin library's units start before the first window exists, every layer's units among them.
  skin::RegisterSkinUnits();
  skin::StartSkinLibrary();
  // The FTP window's client runs on the socket library, which pumps and reports through the application.
  tmx::StartSocketLibrary();
  tmx::SetApplicationHooks({[] { forms::Application->ProcessMessages(); },
                            [] { return forms::Application->Terminated(); },
                            [](rtl::Exception& E) {
                              if (forms::Application->OnException)
                                forms::Application->OnException(forms::Application, E);
                              else
                                forms::Application->ShowException(E);
                            },
                            [](rtl::Exception& E) { forms::Application->ShowException(E); }});
}

void CreateForms() {
  auto* a = forms::Application;
  a->CreateForm(console::Form1);
  a->CreateForm(console::Form7);
  a->CreateForm(console::Form2);
  a->CreateForm(console::Form3);
  a->CreateForm(devices::Form4);
  a->CreateForm(devices::Form5);
  a->CreateForm(console::Form6);
  a->CreateForm(devices::Form8);
  a->CreateForm(devices::F_CIRN16);
  a->CreateForm(devices::Form9);
  a->CreateForm(console::Form10);
  // "Пуск" also empties the pages of the windows above the console.
  console::Form1->OchistitOkna = [] {
    if (devices::F_CIRN16) devices::F_CIRN16->ochistit();
    devices::otvet_ustavok.clear();
    devices::otvet_yustirovki.clear();
  };
}

void Finish() {
  // The windows go first: their skinned controls still use what the skin library's units hold.
  for (int i = forms::Application->ComponentCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<forms::TCustomForm*>(forms::Application->Components(i))) f->Free();
  skin::StopSkinLibrary();
}

}  // namespace app
