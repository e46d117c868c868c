// Published properties and methods: declaration store and by-name access
// (see TypInfo.h).
#include "vcl/TypInfo.h"

#include <deque>
#include <mutex>

const TClassInfo EPropertyError::ClassInfo{"EPropertyError", &Exception::ClassInfo};

// Built once, on the first call, as a function-local static; its names are indexed by ordinal, so
// "False" is 0 and "True" is 1.
const TEnumInfo& EnumInfoOf(bool) {
    static const TEnumInfo info{"Boolean", {"False", "True"}};
    return info;
}

// A value outside 0 to Count()-1 gives an empty string rather than an error; for example, 2 on the
// Boolean info gives "".
AnsiString GetEnumName(const TEnumInfo& info, int value) {
    return value >= 0 && value < info.Count() ? info.Names[value] : AnsiString();
}

// This is a case-insensitive linear search where the first matching name wins; -1 means no match,
// which SetEnumProp turns into "Invalid property value".
int GetEnumValue(const TEnumInfo& info, const AnsiString& name) {
    for (int i = 0; i < info.Count(); ++i)
        if (SameText(info.Names[i], name)) return i;
    return -1;
}

namespace {

// Publishing runs once per class, on first use from any thread; the records
// live until the process ends (their addresses are handed out).
struct Store {
    // Recursive, so the thread that holds it while a Publish function runs can enter
    // ensurePublished again without deadlocking.
    std::recursive_mutex lock;
    // Deques, because emplace_back never moves the existing elements, so the raw pointers pushed
    // into OwnProps and OwnMethods stay valid as more records are added.
    std::deque<TPropInfo> props;
    std::deque<TMethodInfo> methods;
};

Store& store() {
    // Allocated on the heap and never deleted, so lookups still work while other statics are being
    // destroyed at exit.
    static Store* s = new Store;  // never destroyed: usable until exit
    return *s;
}

void ensurePublished(TClass cls) {
    Store& s = store();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (cls->Published) return;
    // The class is marked before Publish runs, so a nested call for the same class on the same
    // thread returns at once instead of adding its members twice.
    cls->Published = true;
    // Publish only adds to the mutable member lists of the record.
    if (cls->Publish) cls->Publish(const_cast<TClassInfo&>(*cls));
}

[[noreturn]] void unknownProperty(const AnsiString& name) {
    throw EPropertyError(Format("Unknown property: %s", name));
}

[[noreturn]] void invalidType() { throw EPropertyError("Invalid property type"); }

// A null object and an unknown name both raise "Unknown property: <name>".
const TPropInfo* require(const TObject* obj, const AnsiString& name) {
    const TPropInfo* prop = obj ? GetPropInfo(obj, name) : nullptr;
    if (!prop) unknownProperty(name);
    return prop;
}

// This returns prop itself so that calls can nest; a null prop, or a kind not in the list, raises
// "Invalid property type".
const TPropInfo* requireKind(const TPropInfo* prop, std::initializer_list<TTypeKind> kinds) {
    if (!prop) invalidType();
    for (TTypeKind k : kinds)
        if (prop->Kind == k) return prop;
    invalidType();
}

TPropValue readValue(TObject* obj, const TPropInfo* prop) {
    if (!obj) invalidType();
    return prop->Get(obj);
}

void writeValue(TObject* obj, const TPropInfo* prop, const TPropValue& value) {
    if (!obj) invalidType();
    // A property with no Set function is read-only, and writing it raises an error naming it.
    if (!prop->Set) throw EPropertyError(Format("Property %s is read-only", prop->Name));
    prop->Set(obj, value);
}

// These are the kinds whose value travels in Ord, so enumerations and sets can also be read and
// written as raw integers.
const std::initializer_list<TTypeKind> kOrdinalKinds{tkInteger, tkChar, tkEnumeration, tkSet};

}  // namespace

namespace typinfo_detail {

void InvalidValue() { throw EPropertyError("Invalid property value"); }

// Called by Publish functions while ensurePublished holds the lock.
TPropInfo& AddProp(TClassInfo& info, const char* name) {
    // Records are kept in the order Publish adds them; Declarer names the class whose Publish
    // declared the property.
    TPropInfo& p = store().props.emplace_back();
    p.Name = name;
    p.Declarer = &info;
    info.OwnProps.push_back(&p);
    return p;
}

void AddMethod(TClassInfo& info, const char* name, void* code, const std::type_info* signature) {
    TMethodInfo& m = store().methods.emplace_back();
    m.Name = name;
    m.Code = code;
    // The signature's type_info is what SetMethodProp compares against a method property's
    // Signature.
    m.Signature = signature;
    info.OwnMethods.push_back(&m);
}

}  // namespace typinfo_detail

// --- Lookup -------------------------------------------------------------

const std::vector<TPropInfo*>& OwnPublishedProps(TClass cls) {
    ensurePublished(cls);
    return cls->OwnProps;
}

const std::vector<TMethodInfo*>& OwnPublishedMethods(TClass cls) {
    ensurePublished(cls);
    return cls->OwnMethods;
}

TPropInfo* GetPropInfo(TClass cls, const AnsiString& name) {
    // The walk goes from the object's own class up to the root, so a property redeclared in a
    // derived class is found before the ancestor's.
    for (TClass c = cls; c; c = c->Parent)
        for (TPropInfo* p : OwnPublishedProps(c))
            if (SameText(p->Name, name)) return p;
    return nullptr;
}

TPropInfo* GetPropInfo(const TObject* obj, const AnsiString& name) {
    return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}

std::vector<TPropInfo*> GetPropList(TClass cls) {
    std::vector<TClass> chain;
    // Inserting at the front leaves the chain root-first, so ancestors' properties come first in
    // the list.
    for (TClass c = cls; c; c = c->Parent) chain.insert(chain.begin(), c);
    std::vector<TPropInfo*> list;
    for (TClass c : chain) {
        for (TPropInfo* p : OwnPublishedProps(c)) {
            bool redeclared = false;
            for (TPropInfo*& q : list) {
                if (SameText(q->Name, p->Name)) {
                    // A redeclaration replaces the inherited entry in place, keeping its position.
                    // For example, if TBase publishes Name and Tag and TDerived publishes Tag and
                    // Color, the list is Name, TDerived's Tag, Color.
                    q = p;
                    redeclared = true;
                    break;
                }
            }
            if (!redeclared) list.push_back(p);
        }
    }
    return list;
}

std::vector<TPropInfo*> GetPropList(const TObject* obj) {
    return obj ? GetPropList(obj->ClassType()) : std::vector<TPropInfo*>();
}

bool IsPublishedProp(const TObject* obj, const AnsiString& name) { return GetPropInfo(obj, name) != nullptr; }

// --- Access -------------------------------------------------------------

int64_t GetOrdProp(TObject* obj, const TPropInfo* prop) {
    return readValue(obj, requireKind(prop, kOrdinalKinds)).Ord;
}

void SetOrdProp(TObject* obj, const TPropInfo* prop, int64_t value) {
    TPropValue v;
    v.Ord = value;
    writeValue(obj, requireKind(prop, kOrdinalKinds), v);
}

AnsiString GetEnumProp(TObject* obj, const TPropInfo* prop) {
    requireKind(prop, {tkEnumeration});
    // A stored ordinal that has no name comes back as an empty string, through GetEnumName.
    return GetEnumName(*prop->EnumType, static_cast<int>(readValue(obj, prop).Ord));
}

void SetEnumProp(TObject* obj, const TPropInfo* prop, const AnsiString& value) {
    requireKind(prop, {tkEnumeration});
    // The name lookup is case-insensitive; an unknown name raises before anything is written, and
    // the write goes through SetOrdProp, so the read-only check still applies.
    int ord = GetEnumValue(*prop->EnumType, value);
    if (ord < 0) typinfo_detail::InvalidValue();
    SetOrdProp(obj, prop, ord);
}

AnsiString GetStrProp(TObject* obj, const TPropInfo* prop) {
    return readValue(obj, requireKind(prop, {tkString})).Str;
}

void SetStrProp(TObject* obj, const TPropInfo* prop, const AnsiString& value) {
    TPropValue v;
    v.Str = value;
    writeValue(obj, requireKind(prop, {tkString}), v);
}

double GetFloatProp(TObject* obj, const TPropInfo* prop) {
    return readValue(obj, requireKind(prop, {tkFloat})).Float;
}

void SetFloatProp(TObject* obj, const TPropInfo* prop, double value) {
    TPropValue v;
    v.Float = value;
    writeValue(obj, requireKind(prop, {tkFloat}), v);
}

TObject* GetObjectProp(TObject* obj, const TPropInfo* prop) {
    return readValue(obj, requireKind(prop, {tkClass})).Object;
}

void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value) {
    TPropValue v;
    v.Object = value;
    writeValue(obj, requireKind(prop, {tkClass}), v);
}

TMethod GetMethodProp(TObject* obj, const TPropInfo* prop) {
    return readValue(obj, requireKind(prop, {tkMethod})).Method;
}

void SetMethodProp(TObject* obj, const TPropInfo* prop, const TMethod& value) {
    requireKind(prop, {tkMethod});
    // A published method of another signature would be called with the
    // wrong arguments: refuse it (methods that are not published cannot be
    // checked and are taken as they are).
    if (value.Code && value.Data) {
        // The scan covers the target object's class and its ancestors, and it rejects only code
        // that one of them publishes under a different signature.
        for (TClass c = value.Data->ClassType(); c; c = c->Parent)
            for (const TMethodInfo* m : OwnPublishedMethods(c))
                if (m->Code == value.Code && *m->Signature != *prop->Signature)
                    typinfo_detail::InvalidValue();
    }
    // A TMethod that lacks Code or Data skips the check above and is written as it is.
    TPropValue v;
    v.Method = value;
    writeValue(obj, prop, v);
}

// Each by-name form resolves the property with require and then runs the same kind and read-only
// checks as the TPropInfo form.
int64_t GetOrdProp(TObject* obj, const AnsiString& name) { return GetOrdProp(obj, require(obj, name)); }
void SetOrdProp(TObject* obj, const AnsiString& name, int64_t value) {
    SetOrdProp(obj, require(obj, name), value);
}
AnsiString GetEnumProp(TObject* obj, const AnsiString& name) { return GetEnumProp(obj, require(obj, name)); }
void SetEnumProp(TObject* obj, const AnsiString& name, const AnsiString& value) {
    SetEnumProp(obj, require(obj, name), value);
}
AnsiString GetStrProp(TObject* obj, const AnsiString& name) { return GetStrProp(obj, require(obj, name)); }
void SetStrProp(TObject* obj, const AnsiString& name, const AnsiString& value) {
    SetStrProp(obj, require(obj, name), value);
}
double GetFloatProp(TObject* obj, const AnsiString& name) { return GetFloatProp(obj, require(obj, name)); }
void SetFloatProp(TObject* obj, const AnsiString& name, double value) {
    SetFloatProp(obj, require(obj, name), value);
}
TObject* GetObjectProp(TObject* obj, const AnsiString& name) {
    return GetObjectProp(obj, require(obj, name));
}
void SetObjectProp(TObject* obj, const AnsiString& name, TObject* value) {
    SetObjectProp(obj, require(obj, name), value);
}
TMethod GetMethodProp(TObject* obj, const AnsiString& name) { return GetMethodProp(obj, require(obj, name)); }
void SetMethodProp(TObject* obj, const AnsiString& name, const TMethod& value) {
    SetMethodProp(obj, require(obj, name), value);
}

bool IsStoredProp(TObject* obj, const TPropInfo* prop) {
    if (!obj || !prop) invalidType();
    // A Stored function that answers false wins over everything else.
    if (prop->Stored && !prop->Stored(obj)) return false;
    // An ordinal property with a default is stored only when its value differs; for example, with
    // a default of 0, a value of 0 gives false and a value of 5 gives true. A non-ordinal property
    // with a default is always stored.
    if (prop->HasDefault && prop->IsOrdinal()) return prop->Get(obj).Ord != prop->Default;
    return true;
}

bool IsStoredProp(TObject* obj, const AnsiString& name) { return IsStoredProp(obj, require(obj, name)); }

// --- Published methods ----------------------------------------------------

const TMethodInfo* FindMethodInfo(TClass cls, const AnsiString& name) {
    for (TClass c = cls; c; c = c->Parent)
        for (const TMethodInfo* m : OwnPublishedMethods(c))
            if (SameText(m->Name, name)) return m;
    return nullptr;
}

TMethod MethodAddress(TObject* obj, const AnsiString& name) {
    // Looks the method up by name, case-insensitively, along the class chain, and binds the code
    // it finds to obj; a null obj or an unknown name gives an empty TMethod, whose Assigned() is
    // false.
    const TMethodInfo* m = obj ? FindMethodInfo(obj->ClassType(), name) : nullptr;
    return m ? TMethod{m->Code, obj} : TMethod{};
}

AnsiString MethodName(const TMethod& method) {
    // This is a reverse lookup by code pointer: it returns the first match from the most derived
    // class up, or an empty string when Data's classes publish no method with that code.
    if (!method.Code || !method.Data) return AnsiString();
    for (TClass c = method.Data->ClassType(); c; c = c->Parent)
        for (const TMethodInfo* m : OwnPublishedMethods(c))
            if (m->Code == method.Code) return m->Name;
    return AnsiString();
}
