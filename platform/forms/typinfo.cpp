#include "platform/forms/typinfo.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/forms/grids.h"
#include "platform/forms/menus.h"
#include "platform/rtl/strings.h"

namespace forms {

namespace {

// Properties registered by other units (searched first: they belong to more derived classes) and the class
// library's own, registered on first use.
std::vector<TPropInfo>& Registry() {
  static std::vector<TPropInfo> r;
  return r;
}
bool gFillingStandard = false;
std::vector<TPropInfo>& StandardList() {
  static std::vector<TPropInfo> s;
  return s;
}
void RegisterStandard();
const std::vector<TPropInfo>& Standard() {
  static bool filled = false;
  if (!filled) {
    filled = true;
    gFillingStandard = true;
    RegisterStandard();
    gFillingStandard = false;
  }
  return StandardList();
}

const TPropInfo& Need(const TObject* o, const String& name) {
  if (const TPropInfo* p = GetPropInfo(o, name)) return *p;
  throw EPropertyError(u"Свойство " + name + u" не существует");
}

[[noreturn]] void ReadOnly(const String& name) {
  throw EPropertyError(u"Свойство " + name + u" доступно только для чтения");
}

int NameIndex(const TPropInfo& p, const String& name) {
  for (std::size_t i = 0; i < p.Names.size(); ++i)
    if (rtl::SameText(p.Names[i], name)) return static_cast<int>(i);
  throw EPropertyConvertError(u"Недопустимый элемент свойства: " + name);
}

const std::vector<String> kBool{u"False", u"True"};

// The class library's own published properties.
void RegisterStandard() {
  using K = TTypeKind;
  // Laid out by hand: one property a line, its getter above its setter.
  // clang-format off
  RegisterOrdProp<TControl>(u"Left", K::tkInteger, [](TControl* c) { return c->Left(); },
                            [](TControl* c, std::int64_t v) { c->SetLeft(static_cast<int>(v)); });
  RegisterOrdProp<TControl>(u"Top", K::tkInteger, [](TControl* c) { return c->Top(); },
                            [](TControl* c, std::int64_t v) { c->SetTop(static_cast<int>(v)); });
  RegisterOrdProp<TControl>(u"Width", K::tkInteger, [](TControl* c) { return c->Width(); },
                            [](TControl* c, std::int64_t v) { c->SetWidth(static_cast<int>(v)); });
  RegisterOrdProp<TControl>(u"Height", K::tkInteger, [](TControl* c) { return c->Height(); },
                            [](TControl* c, std::int64_t v) { c->SetHeight(static_cast<int>(v)); });
  RegisterOrdProp<rtl::TComponent>(u"Tag", K::tkInteger, [](rtl::TComponent* c) { return c->Tag(); },
                                   [](rtl::TComponent* c, std::int64_t v) { c->SetTag(static_cast<rtl::NativeInt>(v)); });
  RegisterOrdProp<TControl>(u"Color", K::tkInteger, [](TControl* c) { return c->Color(); },
                            [](TControl* c, std::int64_t v) { c->SetColor(static_cast<TColor>(v)); });
  RegisterOrdProp<TControl>(u"ParentColor", K::tkEnumeration, [](TControl* c) { return c->ParentColor(); },
                            [](TControl* c, std::int64_t v) { c->SetParentColor(v != 0); }, kBool);
  RegisterOrdProp<TControl>(u"ParentFont", K::tkEnumeration, [](TControl* c) { return c->ParentFont(); },
                            [](TControl* c, std::int64_t v) { c->SetParentFont(v != 0); }, kBool);
  RegisterOrdProp<TControl>(u"Visible", K::tkEnumeration, [](TControl* c) { return c->Visible(); },
                            [](TControl* c, std::int64_t v) { c->SetVisible(v != 0); }, kBool);
  RegisterOrdProp<TControl>(u"Enabled", K::tkEnumeration, [](TControl* c) { return c->Enabled(); },
                            [](TControl* c, std::int64_t v) { c->SetEnabled(v != 0); }, kBool);
  RegisterOrdProp<TControl>(u"ShowHint", K::tkEnumeration, [](TControl* c) { return c->ShowHint(); },
                            [](TControl* c, std::int64_t v) { c->SetShowHint(v != 0); }, kBool);
  RegisterOrdProp<TControl>(u"Cursor", K::tkInteger, [](TControl* c) { return c->Cursor(); },
                            [](TControl* c, std::int64_t v) { c->SetCursor(static_cast<TCursor>(v)); });
  RegisterOrdProp<TControl>(
      u"Align", K::tkEnumeration, [](TControl* c) { return static_cast<int>(c->Align()); },
      [](TControl* c, std::int64_t v) { c->SetAlign(static_cast<TAlign>(v)); },
      {u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom"});
  RegisterOrdProp<TControl>(
      u"Anchors", K::tkSet, [](TControl* c) { return c->Anchors().Bits(); },
      [](TControl* c, std::int64_t v) { c->SetAnchors(TAnchors::FromBits(static_cast<std::uint64_t>(v))); },
      {u"akLeft", u"akTop", u"akRight", u"akBottom"});
  RegisterOrdProp<TControl>(
      u"BiDiMode", K::tkEnumeration, [](TControl* c) { return static_cast<int>(c->BiDiMode()); },
      [](TControl* c, std::int64_t v) { c->SetBiDiMode(static_cast<TBiDiMode>(v)); },
      {u"bdLeftToRight", u"bdRightToLeft", u"bdRightToLeftNoAlign", u"bdRightToLeftReadingOnly"});
  RegisterStrProp<TControl>(u"Caption", [](TControl* c) { return c->Caption(); },
                            [](TControl* c, const String& v) { c->SetCaption(v); });
  RegisterStrProp<TControl>(u"Text", [](TControl* c) { return c->Text(); },
                            [](TControl* c, const String& v) { c->SetText(v); });
  RegisterStrProp<TControl>(u"Hint", [](TControl* c) { return c->Hint(); },
                            [](TControl* c, const String& v) { c->SetHint(v); });
  RegisterStrProp<rtl::TComponent>(u"Name", [](rtl::TComponent* c) { return c->Name(); },
                                   [](rtl::TComponent* c, const String& v) { c->SetName(v); });
  RegisterObjectProp<TControl>(u"Font", [](TControl* c) { return c->Font(); }, [](TControl* c, TObject* v) {
    c->SetFont(dynamic_cast<TFont*>(v));
  });
  RegisterOrdProp<TCustomGrid>(u"FixedColor", K::tkInteger, [](TCustomGrid* g) { return g->FixedColor(); },
                               [](TCustomGrid* g, std::int64_t v) { g->SetFixedColor(static_cast<TColor>(v)); });
  RegisterObjectProp<TControl>(u"PopupMenu", [](TControl* c) { return c->PopupMenu(); },
                               [](TControl* c, TObject* v) { c->SetPopupMenu(dynamic_cast<TPopupMenu*>(v)); });
  RegisterOrdProp<TWinControl>(u"TabStop", K::tkEnumeration, [](TWinControl* c) { return c->TabStop(); },
                               [](TWinControl* c, std::int64_t v) { c->SetTabStop(v != 0); }, kBool);
  RegisterOrdProp<TWinControl>(u"TabOrder", K::tkInteger, [](TWinControl* c) { return c->TabOrder(); },
                               [](TWinControl* c, std::int64_t v) { c->SetTabOrder(static_cast<int>(v)); });
  RegisterOrdProp<TWinControl>(u"DoubleBuffered", K::tkEnumeration,
                               [](TWinControl* c) { return c->DoubleBuffered(); },
                               [](TWinControl* c, std::int64_t v) { c->SetDoubleBuffered(v != 0); }, kBool);
  RegisterOrdProp<TCustomForm>(
      u"BorderStyle", K::tkEnumeration, [](TCustomForm* f) { return static_cast<int>(f->BorderStyle()); },
      [](TCustomForm* f, std::int64_t v) { f->SetBorderStyle(static_cast<TFormBorderStyle>(v)); },
      {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"});
  RegisterOrdProp<TCustomForm>(
      u"BorderIcons", K::tkSet, [](TCustomForm* f) { return f->BorderIcons().Bits(); },
      [](TCustomForm* f, std::int64_t v) { f->SetBorderIcons(TBorderIcons::FromBits(static_cast<std::uint64_t>(v))); },
      {u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp"});
  RegisterOrdProp<TCustomForm>(
      u"FormStyle", K::tkEnumeration, [](TCustomForm* f) { return static_cast<int>(f->FormStyle()); },
      [](TCustomForm* f, std::int64_t v) { f->SetFormStyle(static_cast<TFormStyle>(v)); },
      {u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop"});
  RegisterOrdProp<TCustomForm>(
      u"WindowState", K::tkEnumeration, [](TCustomForm* f) { return static_cast<int>(f->WindowState()); },
      [](TCustomForm* f, std::int64_t v) { f->SetWindowState(static_cast<TWindowState>(v)); },
      {u"wsNormal", u"wsMinimized", u"wsMaximized"});
  RegisterOrdProp<TCustomForm>(
      u"Position", K::tkEnumeration, [](TCustomForm* f) { return static_cast<int>(f->Position()); },
      [](TCustomForm* f, std::int64_t v) { f->SetPosition(static_cast<TPosition>(v)); },
      {u"poDesigned", u"poDefault", u"poDefaultPosOnly", u"poDefaultSizeOnly", u"poScreenCenter",
       u"poDesktopCenter", u"poMainFormCenter", u"poOwnerFormCenter"});
  RegisterOrdProp<TCustomForm>(u"AlphaBlend", K::tkEnumeration, [](TCustomForm* f) { return f->AlphaBlend(); },
                               [](TCustomForm* f, std::int64_t v) { f->SetAlphaBlend(v != 0); }, kBool);
  RegisterOrdProp<TCustomForm>(
      u"AlphaBlendValue", K::tkInteger, [](TCustomForm* f) { return f->AlphaBlendValue(); },
      [](TCustomForm* f, std::int64_t v) { f->SetAlphaBlendValue(static_cast<win::BYTE>(std::clamp<std::int64_t>(v, 0, 255))); });
  RegisterOrdProp<TCustomForm>(u"KeyPreview", K::tkEnumeration, [](TCustomForm* f) { return f->KeyPreview(); },
                               [](TCustomForm* f, std::int64_t v) { f->SetKeyPreview(v != 0); }, kBool);
  RegisterOrdProp<TCustomForm>(u"Scaled", K::tkEnumeration, [](TCustomForm* f) { return f->Scaled(); },
                               [](TCustomForm* f, std::int64_t v) { f->SetScaled(v != 0); }, kBool);
  RegisterOrdProp<TCustomForm>(u"PixelsPerInch", K::tkInteger, [](TCustomForm* f) { return f->PixelsPerInch(); },
                               [](TCustomForm* f, std::int64_t v) { f->SetPixelsPerInch(static_cast<int>(v)); });
  RegisterObjectProp<TCustomForm>(u"Menu", [](TCustomForm* f) { return f->Menu(); },
                                  [](TCustomForm* f, TObject* v) { f->SetMenu(dynamic_cast<TMainMenu*>(v)); });
  RegisterObjectProp<TCustomForm>(u"Icon", [](TCustomForm* f) { return f->Icon(); },
                                  [](TCustomForm* f, TObject* v) { f->SetIcon(dynamic_cast<TIcon*>(v)); });
  RegisterObjectProp<TMenu>(u"Images", [](TMenu* m) { return m->Images(); },
                            [](TMenu* m, TObject* v) { m->SetImages(dynamic_cast<TCustomImageList*>(v)); });
  RegisterOrdProp<TMenu>(u"OwnerDraw", K::tkEnumeration, [](TMenu* m) { return m->OwnerDraw(); },
                         [](TMenu* m, std::int64_t v) { m->SetOwnerDraw(v != 0); }, kBool);
  RegisterStrProp<TMenuItem>(u"Caption", [](TMenuItem* i) { return i->Caption(); },
                             [](TMenuItem* i, const String& v) { i->SetCaption(v); });
  RegisterOrdProp<TMenuItem>(u"Enabled", K::tkEnumeration, [](TMenuItem* i) { return i->Enabled(); },
                             [](TMenuItem* i, std::int64_t v) { i->SetEnabled(v != 0); }, kBool);
  RegisterOrdProp<TMenuItem>(u"Visible", K::tkEnumeration, [](TMenuItem* i) { return i->Visible(); },
                             [](TMenuItem* i, std::int64_t v) { i->SetVisible(v != 0); }, kBool);
  RegisterOrdProp<TMenuItem>(u"Checked", K::tkEnumeration, [](TMenuItem* i) { return i->Checked(); },
                             [](TMenuItem* i, std::int64_t v) { i->SetChecked(v != 0); }, kBool);
  RegisterOrdProp<TMenuItem>(u"ImageIndex", K::tkInteger, [](TMenuItem* i) { return i->ImageIndex(); },
                             [](TMenuItem* i, std::int64_t v) { i->SetImageIndex(static_cast<int>(v)); });
  // clang-format on
}

}  // namespace

void RegisterPropInfo(TPropInfo Info) { (gFillingStandard ? StandardList() : Registry()).push_back(std::move(Info)); }

const TPropInfo* GetPropInfo(const TObject* Instance, const String& PropName) {
  if (!Instance) return nullptr;
  for (const std::vector<TPropInfo>* list :
       std::initializer_list<const std::vector<TPropInfo>*>{&Registry(), &Standard()})
    for (auto it = list->rbegin(); it != list->rend(); ++it)
      if (rtl::SameText(it->Name, PropName) && it->Applies(Instance)) return &*it;
  return nullptr;
}

bool IsPublishedProp(const TObject* Instance, const String& PropName) {
  return GetPropInfo(Instance, PropName) != nullptr;
}

TTypeKind PropType(const TObject* Instance, const String& PropName) { return Need(Instance, PropName).Kind; }

std::vector<String> GetPropList(const TObject* Instance) {
  std::vector<String> names;
  for (const std::vector<TPropInfo>* list :
       std::initializer_list<const std::vector<TPropInfo>*>{&Standard(), &Registry()})
    for (const TPropInfo& p : *list)
      if (p.Applies(Instance) && GetPropInfo(Instance, p.Name) == &p) names.push_back(p.Name);
  return names;
}

std::int64_t GetOrdProp(TObject* Instance, const String& PropName) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetOrd) throw EPropertyError(u"Свойство " + PropName + u" не является порядковым");
  return p.GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, const String& PropName, std::int64_t Value) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetOrd) throw EPropertyError(u"Свойство " + PropName + u" не является порядковым");
  if (!p.SetOrd) ReadOnly(PropName);
  p.SetOrd(Instance, Value);
}

String GetEnumProp(TObject* Instance, const String& PropName) {
  const TPropInfo& p = Need(Instance, PropName);
  std::int64_t v = GetOrdProp(Instance, PropName);
  if (v >= 0 && v < static_cast<std::int64_t>(p.Names.size())) return p.Names[static_cast<std::size_t>(v)];
  return rtl::IntToStr(static_cast<int>(v));
}

void SetEnumProp(TObject* Instance, const String& PropName, const String& Value) {
  const TPropInfo& p = Need(Instance, PropName);
  SetOrdProp(Instance, PropName, NameIndex(p, Value));
}

String GetSetProp(TObject* Instance, const String& PropName, bool Brackets) {
  const TPropInfo& p = Need(Instance, PropName);
  if (p.Kind != TTypeKind::tkSet) throw EPropertyError(u"Свойство " + PropName + u" не является множеством");
  auto bits = static_cast<std::uint64_t>(GetOrdProp(Instance, PropName));
  String out;
  for (std::size_t i = 0; i < p.Names.size() && i < 64; ++i)
    if (bits & (std::uint64_t{1} << i)) out += (out.empty() ? u"" : u",") + p.Names[i];
  return Brackets ? u"[" + out + u"]" : out;
}

void SetSetProp(TObject* Instance, const String& PropName, const String& Value) {
  const TPropInfo& p = Need(Instance, PropName);
  if (p.Kind != TTypeKind::tkSet) throw EPropertyError(u"Свойство " + PropName + u" не является множеством");
  String v = rtl::Trim(Value);
  if (!v.empty() && v.front() == u'[') v.erase(0, 1);
  if (!v.empty() && v.back() == u']') v.pop_back();
  std::uint64_t bits = 0;
  std::size_t start = 0;
  while (start <= v.size()) {
    std::size_t comma = v.find(u',', start);
    String name = rtl::Trim(v.substr(start, comma == String::npos ? String::npos : comma - start));
    if (!name.empty()) bits |= std::uint64_t{1} << NameIndex(p, name);
    if (comma == String::npos) break;
    start = comma + 1;
  }
  SetOrdProp(Instance, PropName, static_cast<std::int64_t>(bits));
}

String GetStrProp(TObject* Instance, const String& PropName) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetStr) throw EPropertyError(u"Свойство " + PropName + u" не является строкой");
  return p.GetStr(Instance);
}

void SetStrProp(TObject* Instance, const String& PropName, const String& Value) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetStr) throw EPropertyError(u"Свойство " + PropName + u" не является строкой");
  if (!p.SetStr) ReadOnly(PropName);
  p.SetStr(Instance, Value);
}

TObject* GetObjectProp(TObject* Instance, const String& PropName) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetObj) throw EPropertyError(u"Свойство " + PropName + u" не является объектом");
  return p.GetObj(Instance);
}

void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetObj) throw EPropertyError(u"Свойство " + PropName + u" не является объектом");
  if (!p.SetObj) ReadOnly(PropName);
  p.SetObj(Instance, Value);
}

std::any GetMethodProp(TObject* Instance, const String& PropName) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetMethod) throw EPropertyError(u"Свойство " + PropName + u" не является событием");
  return p.GetMethod(Instance);
}

void SetMethodProp(TObject* Instance, const String& PropName, const std::any& Value) {
  const TPropInfo& p = Need(Instance, PropName);
  if (!p.GetMethod) throw EPropertyError(u"Свойство " + PropName + u" не является событием");
  if (!p.SetMethod) ReadOnly(PropName);
  p.SetMethod(Instance, Value);
}

}  // namespace forms
