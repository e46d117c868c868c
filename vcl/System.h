// The root of the class library: TObject with run-time class information
// (class name, ancestor chain, virtual construction by name), and closures
// (an object plus one of its member functions, stored together).
//
// Every class that needs run-time class information declares
//     static const TClassInfo ClassInfo;
//     const TClassInfo* ClassType() const override { return &ClassInfo; }
// and defines ClassInfo in its source file with its name and its parent's
// ClassInfo. Published properties are attached to the same record (TypInfo.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

using AnsiString = std::string;

class TObject;
class TComponent;
struct TPropInfo;
struct TMethodInfo;

// Run-time information for one class.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;
    // Virtual construction by class name; null for abstract classes.
    TObject* (*Create)(TComponent* owner) = nullptr;
    // Declares the class's own published properties and methods, in order.
    void (*Publish)(TClassInfo& info) = nullptr;

    bool InheritsFrom(const TClassInfo* other) const;
    bool InheritsFrom(const char* name) const;  // case-insensitive

    // Own published members, filled by Publish on first use (TypInfo.cpp).
    mutable std::vector<TPropInfo*> OwnProps{};
    mutable std::vector<TMethodInfo*> OwnMethods{};
    mutable bool Published = false;
};

using TClass = const TClassInfo*;

// C++ destroys the most derived class first, so a base class's destructor
// sees an object whose own members are already gone. The class library
// frees objects through Free, which runs BeforeDestruction on the whole
// object first: owners freeing what they own, forms released or closed with
// caFree and FreeAndNil all go that way. A plain delete skips it.
class TObject {
public:
    static const TClassInfo ClassInfo;
    virtual ~TObject() = default;
    // Runs while the object is still whole, just before its destructor.
    // Overrides call the inherited one and do their work only once: it may
    // be called again (by hand, or by a destructor as a fallback).
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then the destructor. An exception of
    // BeforeDestruction goes to the boundary handler and the object is
    // freed all the same.
    void Free() noexcept;
    virtual TClass ClassType() const { return &ClassInfo; }
    AnsiString ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }
    bool InheritsFrom(const char* name) const { return ClassType()->InheritsFrom(name); }

protected:
    // Free asks this first while the object runs its own code (see
    // TRunningScope): true when the object sees to its freeing itself once
    // that code has returned.
    virtual bool FreeLater() noexcept { return false; }
};

// An object runs its own code while a closure bound to it runs, while it is
// the sender of an event being handled (the closure's first argument), and
// while the class library dispatches a message to it. Freed meanwhile, an
// object may put its freeing off (TObject::FreeLater), so that its code
// after the handler touches nothing freed: controls do. A scope records the
// object's address only and never touches the object itself.
class TRunningScope {
public:
    explicit TRunningScope(const TObject* object, const TObject* sender = nullptr);
    ~TRunningScope();
    TRunningScope(const TRunningScope&) = delete;
    TRunningScope& operator=(const TRunningScope&) = delete;

    // Whether object runs its own code on this thread; every object counts
    // as running while more objects run than the thread's list holds.
    static bool Running(const TObject* object) noexcept;

private:
    int count_ = 0;       // the objects this scope recorded
    int unrecorded_ = 0;  // and those it found no room for
};

// The sender of an event: the first argument of a closure when it is an
// object.
template <typename First, typename... Rest>
const TObject* EventSender(const First& first, const Rest&...) {
    if constexpr (std::is_convertible_v<const First&, const TObject*>)
        return first;
    else
        return nullptr;
}
inline const TObject* EventSender() { return nullptr; }

// Class registry. The form reader creates each component of a form from its
// class name (FindClass), so a class that nobody registers cannot be read
// from a form ("Class TFoo not found"). Each unit registers the classes it
// defines in one way: a TClassRegistration at namespace scope, which runs
// when the program starts,
//     namespace {
//     const TClassRegistration registration{&TFoo::ClassInfo, &TBar::ClassInfo};
//     }
// It runs only in a unit that is linked, and a static library leaves out the
// units that nothing refers to. A program links a unit by naming one of its
// classes: a form's published field of a component class refers to that
// class's ClassInfo, and the forms unit registers the standard controls as
// well, which links them into every program that has forms.
// A windows.h included earlier maps RegisterClass to RegisterClassA; the
// registry's RegisterClass takes its place (SysUtils.h does the same).
#ifdef RegisterClass
#undef RegisterClass
#endif
void RegisterClass(TClass cls);
TClass FindClass(const AnsiString& name);  // null when unknown
std::vector<TClass> RegisteredClasses();   // in the order they were registered

// Registers its classes when constructed (see the class registry above).
class TClassRegistration {
public:
    explicit TClassRegistration(std::initializer_list<TClass> classes);
    TClassRegistration(const TClassRegistration&) = delete;
    TClassRegistration& operator=(const TClassRegistration&) = delete;
};

// The untyped form of a closure: what by-name method access reads and writes.
struct TMethod {
    void* Code = nullptr;     // a thunk of the closure's exact signature
    TObject* Data = nullptr;  // the object it is called on
    bool Assigned() const { return Code != nullptr; }
};

template <typename Signature>
class Closure;

// Closure<R(A...)>: an object and a member function taking A... returning R.
// Bind with Closure<R(A...)>::Of<&TFoo::Bar>(foo); test with Assigned()
// before each call.
template <typename R, typename... A>
class Closure<R(A...)> {
public:
    using Thunk = R (*)(TObject*, A...);

    Closure() = default;
    Closure(std::nullptr_t) {}

    template <auto Member, typename C>
    static Closure Of(C* object) {
        Closure c;
        c.data_ = object;
        c.code_ = [](TObject* self, A... args) -> R { return (static_cast<C*>(self)->*Member)(args...); };
        return c;
    }

    static Closure FromMethod(const TMethod& m) {
        Closure c;
        c.data_ = m.Data;
        c.code_ = reinterpret_cast<Thunk>(m.Code);
        return c;
    }
    TMethod ToMethod() const { return TMethod{reinterpret_cast<void*>(code_), data_}; }

    bool Assigned() const { return code_ != nullptr; }
    explicit operator bool() const { return Assigned(); }
    R operator()(A... args) const {
        const TRunningScope running(data_, EventSender(args...));
        return code_(data_, args...);
    }

    TObject* Object() const { return data_; }
    bool operator==(const Closure& o) const { return code_ == o.code_ && data_ == o.data_; }
    bool operator!=(const Closure& o) const { return !(*this == o); }

private:
    TObject* data_ = nullptr;
    Thunk code_ = nullptr;
};

using TNotifyEvent = Closure<void(TObject* Sender)>;

// FreeAndNil for owned raw pointers: the pointer is cleared before the
// object goes; a TObject is freed with Free.
template <typename T>
void FreeAndNil(T*& p) {
    T* tmp = p;
    p = nullptr;
    if constexpr (std::is_base_of_v<TObject, T>) {
        if (tmp) tmp->Free();
    } else {
        delete tmp;
    }
}
