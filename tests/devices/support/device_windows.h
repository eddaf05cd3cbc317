#pragma once
// The four device windows the link routes replies to (ГЕЛТА, Дилок 7т, Дилок ВЛ1, ЦИРН16), created and freed as
// the program does.
#include <array>

#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/GELTA.h"
#include "devices/Ustavri_VL.h"

namespace devices::test {

struct DeviceWindows {
  void CreateDeviceWindows() {
    f4 = new TForm4(nullptr);
    f5 = new TForm5(nullptr);
    f8 = new TForm8(nullptr);
    f16 = new TF_CIRN16(nullptr);
    for (forms::TForm* f : all()) f->AfterConstruction();
  }
  void FreeDeviceWindows() {
    for (forms::TForm* f : all()) f->Free();
  }

  TForm4* f4 = nullptr;
  TForm5* f5 = nullptr;
  TForm8* f8 = nullptr;
  TF_CIRN16* f16 = nullptr;

 private:
  std::array<forms::TForm*, 4> all() const { return {f4, f5, f8, f16}; }
};

}  // namespace devices::test
