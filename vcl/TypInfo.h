// TypInfo: published properties and published methods, declared per class
// and reached by name at run time (form-stream loading, localisation, text
// extraction). Wraps nothing of the platform: the information lives in each
// class's TClassInfo (System.h), filled on first use by its Publish function.
//
// A class declares its published members in declaration order:
//
//     // TFoo.h
//     class TFoo : public TComponent {
//     public:
//         static const TClassInfo ClassInfo;
//         TClass ClassType() const override { return &ClassInfo; }
//         int Width() const;
//         void SetWidth(int value);
//         TAlign Align = alNone;                 // enum with EnumInfoOf(TAlign)
//         TNotifyEvent OnClick;
//         void ButtonClick(TObject* Sender);
//     private:
//         static void Publish(TClassInfo& info);
//     };
//     // TFoo.cpp
//     const TClassInfo TFoo::ClassInfo{"TFoo", &TComponent::ClassInfo, VirtualCreate<TFoo>, &TFoo::Publish};
//     void TFoo::Publish(TClassInfo& info) {
//         TPublisher<TFoo> p(info);
//         p.Prop<&TFoo::Width, &TFoo::SetWidth>("Width").Default(100);
//         p.Field<&TFoo::Align>("Align").Default(alNone);
//         p.Field<&TFoo::OnClick>("OnClick");
//         p.Method<&TFoo::ButtonClick>("ButtonClick");
//     }
//
// The kind of a property follows from its C++ type: integers tkInteger,
// char tkChar, bool and enumerations tkEnumeration, Set<E> tkSet, AnsiString
// tkString, floating point tkFloat, pointers to TObject classes tkClass,
// closures tkMethod. An enumeration E is published with the identifiers that
// a function `const TEnumInfo& EnumInfoOf(E)` beside it gives (found by
// argument-dependent lookup).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/System.h"

// Raised by the by-name access functions: "Unknown property: <name>" and
// "Invalid property type" (a property of another kind than asked for), or
// "Invalid property value" (an ordinal outside its enumeration or set, an
// object of the wrong class, a method of another signature).
class EPropertyError : public Exception {
public:
    using Exception::Exception;
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
};

enum TTypeKind { tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod };

// An enumeration's type name and identifiers in ordinal order (from 0).
struct TEnumInfo {
    AnsiString Name;
    std::vector<AnsiString> Names;
    int Count() const { return static_cast<int>(Names.size()); }
};

// Boolean is the enumeration False, True.
const TEnumInfo& EnumInfoOf(bool);
// An enumeration without its own EnumInfoOf cannot be published (rather
// than silently taking Boolean's identifiers through a conversion).
template <typename E>
const TEnumInfo& EnumInfoOf(E) = delete;

// The identifier of ordinal value, or "" when out of range.
AnsiString GetEnumName(const TEnumInfo& info, int value);
// The ordinal of identifier name (case-insensitive), or -1.
int GetEnumValue(const TEnumInfo& info, const AnsiString& name);

// A set of up to 32 enumeration elements, one bit per ordinal, as published
// set properties hold them (component state, control style, font style).
template <typename E>
class Set {
public:
    Set() = default;
    Set(std::initializer_list<E> elements) {
        for (E e : elements) Include(e);
    }
    static Set FromBits(uint32_t bits) {
        Set s;
        s.bits_ = bits;
        return s;
    }
    uint32_t Bits() const { return bits_; }

    bool Contains(E e) const { return (bits_ & bit(e)) != 0; }
    bool Empty() const { return bits_ == 0; }
    Set& Include(E e) {
        bits_ |= bit(e);
        return *this;
    }
    Set& Exclude(E e) {
        bits_ &= ~bit(e);
        return *this;
    }
    Set operator+(Set o) const { return FromBits(bits_ | o.bits_); }
    Set operator-(Set o) const { return FromBits(bits_ & ~o.bits_); }
    Set operator*(Set o) const { return FromBits(bits_ & o.bits_); }
    bool operator==(Set o) const { return bits_ == o.bits_; }
    bool operator!=(Set o) const { return bits_ != o.bits_; }

private:
    static uint32_t bit(E e) {
        int n = static_cast<int>(e);
        return n >= 0 && n < 32 ? uint32_t(1) << n : 0;
    }
    uint32_t bits_ = 0;
};

// One property value in its kind's field (the type-erased accessors use it).
struct TPropValue {
    int64_t Ord = 0;
    double Float = 0;
    AnsiString Str;
    TObject* Object = nullptr;
    TMethod Method;
};

// One published property.
struct TPropInfo {
    AnsiString Name;
    TTypeKind Kind = tkUnknown;
    AnsiString TypeName;                        // "Integer", "TColor", "TStrings", "TNotifyEvent"...
    TClass Declarer = nullptr;                  // the class that published it
    const TEnumInfo* EnumType = nullptr;        // tkEnumeration; element type of tkSet
    TClass PropClass = nullptr;                 // tkClass: the declared class
    const std::type_info* Signature = nullptr;  // tkMethod: the closure's R(A...)
    bool HasDefault = false;                    // ordinal kinds only
    int64_t Default = 0;
    std::function<TPropValue(TObject*)> Get;
    std::function<void(TObject*, const TPropValue&)> Set;  // empty when read-only
    std::function<bool(TObject*)> Stored;                  // empty: always stored

    bool IsOrdinal() const {
        return Kind == tkInteger || Kind == tkChar || Kind == tkEnumeration || Kind == tkSet;
    }
    bool Writable() const { return static_cast<bool>(Set); }
};

// One published method: Code is the thunk a closure of the method carries
// (Closure<R(A...)>::Of<&TFoo::Bar>), so TMethod{Code, object} calls it.
struct TMethodInfo {
    AnsiString Name;
    void* Code = nullptr;
    const std::type_info* Signature = nullptr;
};

// --- Lookup -------------------------------------------------------------

// The property named name of the class or an ancestor (case-insensitive;
// a descendant's redeclaration wins), or null.
TPropInfo* GetPropInfo(TClass cls, const AnsiString& name);
TPropInfo* GetPropInfo(const TObject* obj, const AnsiString& name);
// All published properties, ancestors first, each class in declaration
// order; a redeclared property keeps its ancestor's place.
std::vector<TPropInfo*> GetPropList(TClass cls);
std::vector<TPropInfo*> GetPropList(const TObject* obj);
bool IsPublishedProp(const TObject* obj, const AnsiString& name);
// The class's own published members, declared on first use.
const std::vector<TPropInfo*>& OwnPublishedProps(TClass cls);
const std::vector<TMethodInfo*>& OwnPublishedMethods(TClass cls);

// --- Access by name (EPropertyError for unknown names and wrong kinds) ---

int64_t GetOrdProp(TObject* obj, const AnsiString& name);  // integer, char, enum, set (bits)
void SetOrdProp(TObject* obj, const AnsiString& name, int64_t value);
AnsiString GetEnumProp(TObject* obj, const AnsiString& name);  // identifier
void SetEnumProp(TObject* obj, const AnsiString& name, const AnsiString& value);
AnsiString GetStrProp(TObject* obj, const AnsiString& name);
void SetStrProp(TObject* obj, const AnsiString& name, const AnsiString& value);
double GetFloatProp(TObject* obj, const AnsiString& name);
void SetFloatProp(TObject* obj, const AnsiString& name, double value);
TObject* GetObjectProp(TObject* obj, const AnsiString& name);
void SetObjectProp(TObject* obj, const AnsiString& name, TObject* value);
TMethod GetMethodProp(TObject* obj, const AnsiString& name);
void SetMethodProp(TObject* obj, const AnsiString& name, const TMethod& value);

// The same with a property already looked up (it must belong to obj's class).
int64_t GetOrdProp(TObject* obj, const TPropInfo* prop);
void SetOrdProp(TObject* obj, const TPropInfo* prop, int64_t value);
AnsiString GetEnumProp(TObject* obj, const TPropInfo* prop);
void SetEnumProp(TObject* obj, const TPropInfo* prop, const AnsiString& value);
AnsiString GetStrProp(TObject* obj, const TPropInfo* prop);
void SetStrProp(TObject* obj, const TPropInfo* prop, const AnsiString& value);
double GetFloatProp(TObject* obj, const TPropInfo* prop);
void SetFloatProp(TObject* obj, const TPropInfo* prop, double value);
TObject* GetObjectProp(TObject* obj, const TPropInfo* prop);
void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value);
TMethod GetMethodProp(TObject* obj, const TPropInfo* prop);
void SetMethodProp(TObject* obj, const TPropInfo* prop, const TMethod& value);

// Whether a form writer stores the property: its stored condition holds
// and, when it declares a default, its value differs from it.
bool IsStoredProp(TObject* obj, const TPropInfo* prop);
bool IsStoredProp(TObject* obj, const AnsiString& name);

// --- Published methods ----------------------------------------------------

// The published method name of obj's class or an ancestor (case-insensitive),
// bound to obj; Code is null when there is none.
TMethod MethodAddress(TObject* obj, const AnsiString& name);
const TMethodInfo* FindMethodInfo(TClass cls, const AnsiString& name);
// The published name of a bound method (searched in its object's class), or
// "" when the method is not a published one.
AnsiString MethodName(const TMethod& method);

// --- Declaring ------------------------------------------------------------

namespace typinfo_detail {

template <typename T>
struct IsSet : std::false_type {};
template <typename E>
struct IsSet<Set<E>> : std::true_type {
    using Element = E;
};

template <typename T>
struct IsClosure : std::false_type {};
template <typename R, typename... A>
struct IsClosure<Closure<R(A...)>> : std::true_type {
    using Signature = R(A...);
};

// Reads a member pointer: data member, or getter / setter function.
template <typename M>
struct Member;
template <typename C, typename T>
struct Member<T C::*> {
    using Value = std::decay_t<T>;
};
template <typename C, typename R>
struct Member<R (C::*)() const> {
    using Value = std::decay_t<R>;
};
template <typename C, typename R>
struct Member<R (C::*)()> {
    using Value = std::decay_t<R>;
};
template <typename C, typename R>
struct Member<R (C::*)() const noexcept> {
    using Value = std::decay_t<R>;
};
template <typename C, typename A>
struct Member<void (C::*)(A)> {
    using Value = std::decay_t<A>;
};
template <typename C, typename A>
struct Member<void (C::*)(A) noexcept> {
    using Value = std::decay_t<A>;
};

template <auto M, typename C>
auto read(C* obj) {
    if constexpr (std::is_member_function_pointer_v<decltype(M)>)
        return (obj->*M)();
    else
        return obj->*M;
}

template <auto M, typename C, typename V>
void write(C* obj, V value) {
    if constexpr (std::is_member_function_pointer_v<decltype(M)>)
        (obj->*M)(std::move(value));
    else
        obj->*M = std::move(value);
}

// The signature of a published method. Its code is the thunk that
// Closure<R(A...)>::Of<M>(C*) makes, with C the publishing class, so that a
// closure built the same way in code is recognised by MethodName.
template <typename M>
struct MethodOf;
template <typename D, typename R, typename... A>
struct MethodOf<R (D::*)(A...)> {
    using Signature = R(A...);
};
template <typename D, typename R, typename... A>
struct MethodOf<R (D::*)(A...) noexcept> {
    using Signature = R(A...);
};

[[noreturn]] void InvalidValue();

// Fills kind, type name and type details of a property of C++ type V.
template <typename V>
void Describe(TPropInfo& p) {
    if constexpr (std::is_same_v<V, bool>) {
        p.Kind = tkEnumeration;
        p.EnumType = &EnumInfoOf(false);
    } else if constexpr (std::is_same_v<V, char>) {
        p.Kind = tkChar;
        p.TypeName = "Char";
    } else if constexpr (std::is_integral_v<V>) {
        p.Kind = tkInteger;
        if constexpr (sizeof(V) == 8)
            p.TypeName = "Int64";
        else if constexpr (std::is_unsigned_v<V>)
            p.TypeName = sizeof(V) == 1 ? "Byte" : sizeof(V) == 2 ? "Word" : "Cardinal";
        else
            p.TypeName = sizeof(V) == 1 ? "Shortint" : sizeof(V) == 2 ? "Smallint" : "Integer";
    } else if constexpr (std::is_enum_v<V>) {
        p.Kind = tkEnumeration;
        p.EnumType = &EnumInfoOf(V{});
    } else if constexpr (IsSet<V>::value) {
        p.Kind = tkSet;
        p.EnumType = &EnumInfoOf(typename IsSet<V>::Element{});
        p.TypeName = "set of " + p.EnumType->Name;
    } else if constexpr (std::is_same_v<V, AnsiString>) {
        p.Kind = tkString;
        p.TypeName = "AnsiString";
    } else if constexpr (std::is_floating_point_v<V>) {
        p.Kind = tkFloat;
        p.TypeName = sizeof(V) == sizeof(float)  ? "Single"
                     : std::is_same_v<V, double> ? "Double"
                                                 : "Extended";
    } else if constexpr (std::is_pointer_v<V>) {
        using T = std::remove_pointer_t<V>;
        static_assert(std::is_base_of_v<TObject, T>, "class properties point to TObject descendants");
        p.Kind = tkClass;
        p.PropClass = &T::ClassInfo;
        p.TypeName = T::ClassInfo.Name;
    } else if constexpr (IsClosure<V>::value) {
        using Sig = typename IsClosure<V>::Signature;
        p.Kind = tkMethod;
        p.Signature = &typeid(Sig);
        if constexpr (std::is_same_v<Sig, void(TObject*)>) p.TypeName = "TNotifyEvent";
    } else {
        static_assert(sizeof(V) == 0, "this type cannot be published");
    }
    if (p.EnumType && p.TypeName.empty()) p.TypeName = p.EnumType->Name;
}

template <typename V>
TPropValue ToValue(const V& v) {
    TPropValue out;
    if constexpr (std::is_same_v<V, char>)
        out.Ord = static_cast<unsigned char>(v);
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        out.Ord = static_cast<int64_t>(v);
    else if constexpr (IsSet<V>::value)
        out.Ord = v.Bits();
    else if constexpr (std::is_same_v<V, AnsiString>)
        out.Str = v;
    else if constexpr (std::is_floating_point_v<V>)
        out.Float = static_cast<double>(v);
    else if constexpr (std::is_pointer_v<V>)
        out.Object = v;
    else
        out.Method = v.ToMethod();
    return out;
}

// Checked conversion: enumerations and sets stay within their identifiers,
// objects must be of the declared class.
template <typename V>
V FromValue(const TPropValue& in, const TPropInfo& p) {
    if constexpr (std::is_same_v<V, bool>) {
        if (in.Ord != 0 && in.Ord != 1) InvalidValue();
        return in.Ord != 0;
    } else if constexpr (std::is_integral_v<V>) {
        return static_cast<V>(in.Ord);
    } else if constexpr (std::is_enum_v<V>) {
        if (in.Ord < 0 || in.Ord >= p.EnumType->Count()) InvalidValue();
        return static_cast<V>(in.Ord);
    } else if constexpr (IsSet<V>::value) {
        int n = p.EnumType->Count();
        uint64_t valid = n >= 32 ? 0xFFFFFFFFu : (uint64_t(1) << n) - 1;
        if (in.Ord < 0 || (static_cast<uint64_t>(in.Ord) & ~valid) != 0) InvalidValue();
        return V::FromBits(static_cast<uint32_t>(in.Ord));
    } else if constexpr (std::is_same_v<V, AnsiString>) {
        return in.Str;
    } else if constexpr (std::is_floating_point_v<V>) {
        return static_cast<V>(in.Float);
    } else if constexpr (std::is_pointer_v<V>) {
        if (!in.Object) return nullptr;
        V typed = dynamic_cast<V>(in.Object);
        if (!typed) InvalidValue();
        return typed;
    } else {
        return V::FromMethod(in.Method);
    }
}

template <typename C>
C* Self(TObject* obj) {
    C* self = dynamic_cast<C*>(obj);
    if (!self) throw EPropertyError("Invalid property type");
    return self;
}

TPropInfo& AddProp(TClassInfo& info, const char* name);
void AddMethod(TClassInfo& info, const char* name, void* code, const std::type_info* signature);

}  // namespace typinfo_detail

// Refines the property just declared.
template <typename C>
class TPropBuilder {
public:
    explicit TPropBuilder(TPropInfo& prop) : prop_(prop) {}
    // The declared type name when it is not the C++ type's ("TColor", "TCaption").
    TPropBuilder& Type(const char* name) {
        prop_.TypeName = name;
        return *this;
    }
    // The declared default of an ordinal property (integer, enum, bool, set).
    template <typename V>
    TPropBuilder& Default(V value) {
        static_assert(std::is_integral_v<V> || std::is_enum_v<V> || typinfo_detail::IsSet<V>::value,
                      "only ordinal properties declare defaults");
        prop_.HasDefault = true;
        prop_.Default = typinfo_detail::ToValue(value).Ord;
        return *this;
    }
    // Never stored (stored False), or stored when a member predicate says so.
    TPropBuilder& Stored(bool stored) {
        if (stored)
            prop_.Stored = nullptr;
        else
            prop_.Stored = [](TObject*) { return false; };
        return *this;
    }
    // Predicate: a member function of C or of an ancestor, bool() const.
    template <auto Predicate>
    TPropBuilder& StoredIf() {
        prop_.Stored = [](TObject* obj) { return (typinfo_detail::Self<C>(obj)->*Predicate)(); };
        return *this;
    }

private:
    TPropInfo& prop_;
};

// Declares the published members of class C inside C's Publish function.
template <typename C>
class TPublisher {
public:
    explicit TPublisher(TClassInfo& info) : info_(info) {}

    // Read and Write are member pointers: a data member, a getter
    // (T Get() const) or a setter (void Set(T)); Write = nullptr makes the
    // property read-only.
    template <auto Read, auto Write = nullptr>
    TPropBuilder<C> Prop(const char* name) {
        using V = typename typinfo_detail::Member<decltype(Read)>::Value;
        if constexpr (std::is_null_pointer_v<decltype(Write)>) {
            return Prop<V>(
                name, [](C* self) { return typinfo_detail::read<Read>(self); }, nullptr);
        } else {
            static_assert(std::is_same_v<V, typename typinfo_detail::Member<decltype(Write)>::Value>,
                          "getter and setter disagree on the property's type");
            return Prop<V>(
                name, [](C* self) { return typinfo_detail::read<Read>(self); },
                [](C* self, V value) { typinfo_detail::write<Write>(self, std::move(value)); });
        }
    }

    // A data member read and written directly.
    template <auto M>
    TPropBuilder<C> Field(const char* name) {
        return Prop<M, M>(name);
    }

    // Any callables: get(C*) returns the value, set(C*, V) stores it (or
    // nullptr for a read-only property); for indexed accessors and the like.
    template <typename V, typename G, typename S>
    TPropBuilder<C> Prop(const char* name, G get, S set) {
        TPropInfo& p = typinfo_detail::AddProp(info_, name);
        typinfo_detail::Describe<V>(p);
        p.Get = [get](TObject* obj) { return typinfo_detail::ToValue<V>(get(typinfo_detail::Self<C>(obj))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set, &p](TObject* obj, const TPropValue& value) {
                C* self = typinfo_detail::Self<C>(obj);
                set(self, typinfo_detail::FromValue<V>(value, p));
            };
        }
        return TPropBuilder<C>(p);
    }

    // A published method, found by MethodAddress under name.
    template <auto M>
    void Method(const char* name) {
        using Signature = typename typinfo_detail::MethodOf<decltype(M)>::Signature;
        void* code = Closure<Signature>::template Of<M>(static_cast<C*>(nullptr)).ToMethod().Code;
        typinfo_detail::AddMethod(info_, name, code, &typeid(Signature));
    }

private:
    TClassInfo& info_;
};
