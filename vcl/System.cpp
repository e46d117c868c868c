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

// The objects running their own code on this thread, innermost last. Plain
// values only: a thread-local with a destructor would be destroyed at the
// thread's end after the run-time has already freed the thread's block of
// thread-locals, and would free what it read from freed memory.
constexpr int MaxRunningObjects = 256;
thread_local const TObject* runningObjects[MaxRunningObjects];
thread_local int runningCount = 0;
// Objects running deeper than the list holds. While there are any, which
// objects run is not known, and every object counts as running, so that
// none is freed under code of its own.
thread_local int unrecordedCount = 0;

// False when the list is full.
bool Record(const TObject* object) noexcept {
    if (runningCount == MaxRunningObjects) return false;
    runningObjects[runningCount++] = object;
    return true;
}

}  // namespace

TRunningScope::TRunningScope(const TObject* object, const TObject* sender) {
    for (const TObject* running : {object, sender == object ? nullptr : sender}) {
        if (!running) continue;
        if (Record(running))
            ++count_;
        else
            ++unrecorded_;
    }
    unrecordedCount += unrecorded_;
}

TRunningScope::~TRunningScope() {
    runningCount -= count_;
    unrecordedCount -= unrecorded_;
}

bool TRunningScope::Running(const TObject* object) noexcept {
    if (unrecordedCount > 0) return true;
    for (int i = 0; i < runningCount; ++i)
        if (runningObjects[i] == object) return true;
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
