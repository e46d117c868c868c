// TObject's run-time class information and the class registry.
#include "vcl/System.h"

#include <cstring>
#include <mutex>

#include "vcl/Boundary.h"
#include "vcl/SysUtils.h"

const TClassInfo TObject::ClassInfo{"TObject", nullptr};

void TObject::Free() noexcept {
    if (TRunningScope::Running(this) && FreeLater()) return;
    CallGuarded([this] { BeforeDestruction(); });
    delete this;
}

bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
    if (!other) return false;
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == other) return true;
    return false;
}

bool TClassInfo::InheritsFrom(const char* name) const {
    if (!name) return false;
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c->Name && SameText(c->Name, name)) return true;
    return false;
}

namespace {

// The objects running their own code on this thread, innermost last.
thread_local std::vector<const TObject*> runningObjects;

}  // namespace

TRunningScope::TRunningScope(const TObject* object, const TObject* sender) {
    if (object) {
        runningObjects.push_back(object);
        ++count_;
    }
    if (sender && sender != object) {
        runningObjects.push_back(sender);
        ++count_;
    }
}

TRunningScope::~TRunningScope() { runningObjects.resize(runningObjects.size() - count_); }

bool TRunningScope::Running(const TObject* object) noexcept {
    for (const TObject* o : runningObjects)
        if (o == object) return true;
    return false;
}

namespace {

struct Registry {
    std::mutex lock;
    std::vector<TClass> classes;
};

// Constructed on first use, so that classes can register from static
// initializers of any unit.
Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: usable until exit
    return *r;
}

}  // namespace

// A class may register from another unit's static initializer before its
// own TClassInfo has been initialised (its name still null): the registry
// keeps the pointer and reads the name only when it compares names.
void RegisterClass(TClass cls) {
    if (!cls) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (TClass c : r.classes) {
        if (c == cls) return;  // registering twice is harmless
        if (cls->Name && c->Name && SameText(c->Name, cls->Name))
            throw EFilerError(Format("A class named %s already exists", cls->Name));
    }
    r.classes.push_back(cls);
}

TClassRegistration::TClassRegistration(std::initializer_list<TClass> classes) {
    for (TClass cls : classes) RegisterClass(cls);
}

std::vector<TClass> RegisteredClasses() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.classes;
}

TClass FindClass(const AnsiString& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (TClass c : r.classes)
        if (c->Name && SameText(c->Name, name)) return c;
    return nullptr;
}
