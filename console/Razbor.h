#pragma once
// Parsers of the controller's two report texts: the status message ("$" then CR-ended lines; the reply to
// "!LTRT" and the ".mtc" files) and the event list (CR-ended lines of hhmmss + event; packets and ".err" files).
// Each line goes to the line parser of its device kind; the tiles are rebuilt afterwards.
//
// A line that a parser cannot convert is skipped with a line in the event log and the rest of the text is
// still parsed, so the tiles are always rebuilt against the device list they show. Deliberate: CR LF counts as one line
// end: in a file written with those line ends every line after the first would otherwise start with its LF and
// name no device, and the status would show none.
#include "platform/rtl/types.h"

namespace console {

// The most field devices a status message may name, and the model may hold: a controller relays those of its
// configuration, whose count it writes in two decimal digits.
inline constexpr int predel_ustroistv = 99;

// Replaces the whole set of field devices with those of the message. A message with more device lines than
// predel_ustroistv comes from no controller: it is refused whole, with a line in the event log, and the devices
// and tiles stay as they were. False when refused.
bool razbor_sostoyaniya(const rtl::String& tekst);
// Adds and updates devices; removes none. It adds none beyond predel_ustroistv field devices: an event of a device
// not yet known is then skipped, and the event log says once for the list how many were.
void razbor_sobytii(const rtl::String& tekst);
// Whether a status message's controller time (characters 8-13, after "$LTRT" and two flags) is six digits. A
// status without it is refused whole, before it replaces the devices.
bool vremya_sostoyaniya_verno(const rtl::String& tekst);
// Whether a status message came whole: "$", a valid controller time, and its last line ended (CR, or CR LF). A
// message cut anywhere fails one of these, as does an empty one.
bool sostoyanie_celo(const rtl::String& tekst);
// Text pasted into the text-message dialog: trimmed, every LF deleted, one CR appended, then a status message
// when it starts with "$", else an event list.
void razobratTekstSoobshcheniya(const rtl::String& tekst);

}  // namespace console
