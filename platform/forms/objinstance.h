#pragma once
// Object instances: a plain window procedure that calls a method of an object, so that an object can stand in
// front of a raw window's procedure (SetWindowLongPtrW GWLP_WNDPROC). Each instance is a distinct procedure
// address, so a caller can tell whether its instance is still the window's procedure.
#include "platform/forms/controls.h"
#include "platform/win/winuser.h"

namespace forms {

// A new window procedure that builds a TMessage (Result 0), calls Method with it and returns its Result.
// nullptr when all instances are in use.
win::WNDPROC MakeObjectInstance(TWndMethod Method);
// Releases an instance. Freeing one while a call through it is running is safe: the method stays alive until
// that call returns. Further calls through a released instance answer 0.
void FreeObjectInstance(win::WNDPROC Instance);
// Instances in use (for leak checks).
int ObjectInstancesInUse();

}  // namespace forms
