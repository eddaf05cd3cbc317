#include "console/OknaVidov.h"

#include <array>

namespace console {

namespace {
std::array<forms::TCustomForm*, 10> okna_vidov{};
}

void zaregistrirovatOknoVida(int kod, forms::TCustomForm* okno) {
  if (kod >= 0 && kod < static_cast<int>(okna_vidov.size())) okna_vidov[kod] = okno;
}

forms::TCustomForm* oknoVida(int kod) {
  return kod >= 0 && kod < static_cast<int>(okna_vidov.size()) ? okna_vidov[kod] : nullptr;
}

}  // namespace console
