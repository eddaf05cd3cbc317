#pragma once
// Published properties by name: a registry the classes fill with their ordinal (integer, boolean, enumeration),
// set, string and object properties, and the platform's routines that read and write them by name. A property
// registered for a class applies to its descendants too; a descendant may register the name again. Names
// compare case-insensitively. Unknown names raise EPropertyError.
#include <any>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/forms/sets.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"

namespace forms {

using rtl::String;
using rtl::TObject;
using rtl::Exception;
LTR_EXCEPTION_CLASS(EPropertyError, Exception);
LTR_EXCEPTION_CLASS(EPropertyConvertError, Exception);

enum class TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString
};

struct TPropInfo {
  String Name;
  TTypeKind Kind = TTypeKind::tkUnknown;
  // Element names of an enumeration or a set (by ordinal); a boolean is the enumeration False, True.
  std::vector<String> Names;
  std::function<bool(const TObject*)> Applies;  // the instance is of the registering class
  std::function<std::int64_t(TObject*)> GetOrd;
  std::function<void(TObject*, std::int64_t)> SetOrd;  // absent: read-only
  std::function<String(TObject*)> GetStr;
  std::function<void(TObject*, const String&)> SetStr;
  std::function<TObject*(TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;
  // Method (event) properties: the event's callable in a std::any; an unassigned event reads as an empty any.
  std::function<std::any(TObject*)> GetMethod;
  std::function<void(TObject*, const std::any&)> SetMethod;
};

void RegisterPropInfo(TPropInfo Info);

// Registration helpers: Get and Set are callables on T* (Set may be nullptr for a read-only property).
template <class T, class G, class S>
void RegisterOrdProp(const String& Name, TTypeKind Kind, G Get, S Set, std::vector<String> Names = {}) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = Kind;
  p.Names = std::move(Names);
  p.Applies = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
  p.GetOrd = [Get](TObject* o) { return static_cast<std::int64_t>(Get(static_cast<T*>(o))); };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    p.SetOrd = [Set](TObject* o, std::int64_t v) { Set(static_cast<T*>(o), v); };
  RegisterPropInfo(std::move(p));
}

template <class T, class G, class S>
void RegisterStrProp(const String& Name, G Get, S Set) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TTypeKind::tkUString;
  p.Applies = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
  p.GetStr = [Get](TObject* o) { return Get(static_cast<T*>(o)); };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    p.SetStr = [Set](TObject* o, const String& v) { Set(static_cast<T*>(o), v); };
  RegisterPropInfo(std::move(p));
}

template <class T, class G, class S>
void RegisterObjectProp(const String& Name, G Get, S Set) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TTypeKind::tkClass;
  p.Applies = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
  p.GetObj = [Get](TObject* o) -> TObject* { return Get(static_cast<T*>(o)); };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    p.SetObj = [Set](TObject* o, TObject* v) { Set(static_cast<T*>(o), v); };
  RegisterPropInfo(std::move(p));
}

// An event property of type F (a std::function); Get returns the event, Set takes it (an empty any clears it, a
// value of another type raises EPropertyConvertError).
template <class T, class F, class G, class S>
void RegisterMethodProp(const String& Name, G Get, S Set) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TTypeKind::tkMethod;
  p.Applies = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
  p.GetMethod = [Get](TObject* o) -> std::any {
    F f = Get(static_cast<T*>(o));
    return f ? std::any(std::move(f)) : std::any();
  };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    p.SetMethod = [Set](TObject* o, const std::any& v) {
      if (!v.has_value()) {
        Set(static_cast<T*>(o), F());
        return;
      }
      const F* f = std::any_cast<F>(&v);
      if (!f) throw EPropertyConvertError(u"Недопустимый тип обработчика события");
      Set(static_cast<T*>(o), *f);
    };
  RegisterPropInfo(std::move(p));
}

// The property of the instance's class (the most recently registered one that applies), or nullptr.
const TPropInfo* GetPropInfo(const TObject* Instance, const String& PropName);
bool IsPublishedProp(const TObject* Instance, const String& PropName);
TTypeKind PropType(const TObject* Instance, const String& PropName);
// The names of the instance's properties, in registration order.
std::vector<String> GetPropList(const TObject* Instance);

std::int64_t GetOrdProp(TObject* Instance, const String& PropName);
void SetOrdProp(TObject* Instance, const String& PropName, std::int64_t Value);
// Enumerations by element name ("alClient", "True").
String GetEnumProp(TObject* Instance, const String& PropName);
void SetEnumProp(TObject* Instance, const String& PropName, const String& Value);
// Sets as "akLeft,akTop" ("[akLeft,akTop]" with Brackets); setting accepts either form.
String GetSetProp(TObject* Instance, const String& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, const String& PropName, const String& Value);
String GetStrProp(TObject* Instance, const String& PropName);
void SetStrProp(TObject* Instance, const String& PropName, const String& Value);
TObject* GetObjectProp(TObject* Instance, const String& PropName);
void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value);
std::any GetMethodProp(TObject* Instance, const String& PropName);
void SetMethodProp(TObject* Instance, const String& PropName, const std::any& Value);

}  // namespace forms
