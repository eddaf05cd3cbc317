#pragma once
// The controller as device 1 of the model: its creation, its tile rows, and the parsers of its own lines in a
// status message or event list. The controller window forwards to these; they need no window.
#include <array>

#include "platform/rtl/types.h"

namespace console {

// Captions of the controller's parameter rows 0..17 (the first entries of the controller window's table).
inline constexpr std::array<const char16_t*, 18> nazvaniya_strok_ltr = {
    u"Номер телефона",     u"Питание",         u"Охрана",      u"Время",       u"Состояние охраны", u"Передача аварий",
    u"Управ. внеш. устр.", u"Уровень сигнала", u"Моточасы №1", u"Моточасы №2", u"Выход №1",         u"Выход №2",
    u"Выход №3",           u"Выход №4",        u"Выход №5",    u"Выход №6",    u"Выход №7",         u"Выход №8",
};

// Empties the model and adds the controller (id 1) with its telephone in row 0 and rows 1-4 "н/д".
void SozdatLTR(const rtl::String& telefon);
void TablLTR(rtl::Integer id);

// Line parsers. `stroka` is one line as the status or event parser passes it (CR included at its end);
// `vremya` is the event's time, empty for a status message. They change nothing while the model holds no
// controller (before "Пуск"): device 1 is then a field device whose rows must not be overwritten.
void SostoiynLTR40(const rtl::String& stroka, const rtl::String& vremya);
void SostoiynLTR40_CTRL(const rtl::String& stroka, const rtl::String& vremya);
void SostoiynLTR40_LEE(const rtl::String& stroka, const rtl::String& vremya);
void SostoiynLTR40_MTH(const rtl::String& stroka, const rtl::String& vremya);
void SostoiynLTR40_OUT(const rtl::String& stroka, const rtl::String& vremya);
void SostoiynLTR40_URPVEN(const rtl::String& stroka, const rtl::String& vremya);

}  // namespace console
