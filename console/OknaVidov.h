#pragma once
// The window each device kind opens from its tile. Device windows register themselves when created; kinds
// without a window (2 and 4) have none, and their tiles open nothing.
namespace forms {
class TCustomForm;
}

namespace console {

void zaregistrirovatOknoVida(int kod, forms::TCustomForm* okno);  // nullptr unregisters
forms::TCustomForm* oknoVida(int kod);

}  // namespace console
