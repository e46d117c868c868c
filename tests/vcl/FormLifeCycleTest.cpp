// A form's life from its resource to its end: OnCreate runs once the form
// is read and its exception goes to the application's handling without
// undoing the construction; every way the class library frees a form runs
// OnDestroy while the whole form still exists, before the form class's own
// destructor, and OnDestroy never runs on a form of which only a part is
// left. A program's end frees its forms cleanly, and a shown form goes at
// once (exit_probe.exe, a program of its own). A control freed by its own
// handler goes once its thread next dispatches messages, on any thread and
// at any depth of nested handlers (own_handler_free_probe.exe).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ManagedWindows.h"
#include "tests/support/ScopedVariable.h"
#include "tests/vcl/FormTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"
#include "vcl/StdCtrls.h"

namespace {

// What happened to the forms below, in order.
std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

// Its own destructor and its OnDestroy both leave a mark, so the order of
// the two shows whether OnDestroy saw the form whole. It does not call
// BeforeDestruction by hand.
class TLifeCycleForm : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TLifeCycleForm(TComponent* owner, bool failAfterLoad = false) : TForm(owner) {
        LoadForm();
        if (failAfterLoad) throw EConvertError("built by half");
    }
    ~TLifeCycleForm() override { events().push_back("destructor"); }

    TLabel* lblOwned = nullptr;
    void FormCreate(TObject*) {
        events().push_back("OnCreate");
        if (failCreate) throw EConvertError("OnCreate failed");
    }
    void FormDestroy(TObject*) { events().push_back("OnDestroy"); }

    static bool failCreate;

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TLifeCycleForm> p(info);
        p.Field<&TLifeCycleForm::lblOwned>("lblOwned");
        p.Method<&TLifeCycleForm::FormCreate>("FormCreate");
        p.Method<&TLifeCycleForm::FormDestroy>("FormDestroy");
    }
};
const TClassInfo TLifeCycleForm::ClassInfo{"TLifeCycleForm", &TForm::ClassInfo, nullptr,
                                           &TLifeCycleForm::Publish};
bool TLifeCycleForm::failCreate = false;

struct TCatcher : TObject {
    void Caught(TObject* sender, Exception* e) {
        senders.push_back(sender);
        messages.push_back(e->Message);
    }
    std::vector<TObject*> senders;
    std::vector<AnsiString> messages;
};

class FormLifeCycle : public testing::Test {
protected:
    void SetUp() override {
        events().clear();
        forms_ = Screen->FormCount();
        owned_ = Application->ComponentCount();
        Application->OnException = TExceptionEvent::Of<&TCatcher::Caught>(&catcher_);
    }
    void TearDown() override {
        Application->OnException = nullptr;
        TLifeCycleForm::failCreate = false;
        EXPECT_EQ(Screen->FormCount(), forms_) << "a form was left behind";
        EXPECT_EQ(Application->ComponentCount(), owned_);
    }
    TCatcher catcher_;
    int forms_ = 0;
    int owned_ = 0;
};

using Strings = std::vector<std::string>;

TEST_F(FormLifeCycle, EveryWayOfFreeingRunsOnDestroyBeforeTheFormsOwnDestructor) {
    // Each way frees the form; the form's owner is freed afterwards.
    struct Case {
        const char* way;
        void (*free)(TLifeCycleForm* form, TComponent*& owner);
    };
    const Case cases[] = {
        {"Free", [](TLifeCycleForm* form, TComponent*&) { form->Free(); }},
        {"FreeAndNil", [](TLifeCycleForm* form, TComponent*&) { FreeAndNil(form); }},
        {"the owner frees what it owns",
         [](TLifeCycleForm*, TComponent*& owner) {
             delete owner;
             owner = nullptr;
         }},
        {"Release",
         [](TLifeCycleForm* form, TComponent*&) {
             form->Release();
             EXPECT_TRUE(PumpUntil([form] { return !Screen->HasForm(form); }));
         }},
        {"BeforeDestruction by hand first, then Free",
         [](TLifeCycleForm* form, TComponent*&) {
             form->BeforeDestruction();
             form->Free();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        events().clear();
        TComponent* owner = new TComponent(nullptr);
        auto* form = new TLifeCycleForm(owner);
        ASSERT_NE(form->lblOwned, nullptr);
        c.free(form, owner);
        EXPECT_EQ(events(), (Strings{"OnCreate", "OnDestroy", "destructor"}));
        delete owner;
    }
}

TEST_F(FormLifeCycle, ExceptionOfOnCreateIsHandledAndTheFormIsBuilt) {
    TLifeCycleForm::failCreate = true;
    TLifeCycleForm* form = nullptr;
    EXPECT_NO_THROW(form = new TLifeCycleForm(Application));
    EXPECT_EQ(events(), (Strings{"OnCreate"})) << "nothing of the form was destroyed";
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(catcher_.messages, (std::vector<AnsiString>{"OnCreate failed"}));
    EXPECT_EQ(catcher_.senders, (std::vector<TObject*>{form}));
    EXPECT_TRUE(Screen->HasForm(form));
    ASSERT_NE(form->lblOwned, nullptr);
    EXPECT_EQ(form->lblOwned->Caption(), "owned by the form");
    form->Free();
    EXPECT_EQ(events(), (Strings{"OnCreate", "OnDestroy", "destructor"}));
}

TEST_F(FormLifeCycle, OnDestroyNeverRunsOnWhatIsLeftOfAForm) {
    // A constructor that fails after the form was read: the form class's
    // members are gone, its destructor does not run.
    EXPECT_THROW(new TLifeCycleForm(Application, true), EConvertError);
    EXPECT_EQ(events(), (Strings{"OnCreate"}));

    // Deleted directly: the form class's part is gone before the class
    // library's destructor runs.
    events().clear();
    delete new TLifeCycleForm(Application);
    EXPECT_EQ(events(), (Strings{"OnCreate", "destructor"}));
}

// A probe program beside the tests run with arguments under Wine's heap
// check: its exit code, or a failure when it does not end in time.
DWORD RunProbe(const char* program, const char* arguments) {
    THeapCheck heapCheck;
    const AnsiString probe = ExtractFilePath(Application->ExeName()) + program;
    std::string command = "\"" + std::string(probe.c_str()) + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        ADD_FAILURE() << probe.c_str() << " did not start";
        return STILL_ACTIVE;
    }
    TKernelHandle process(info.hProcess);
    TKernelHandle thread(info.hThread);
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.Get(), 10000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.Get(), &code);
    } else {
        ADD_FAILURE() << "the probe did not end";
        TerminateProcess(process.Get(), 1);
    }
    return code;
}

// A program that leaves its form to the class library, with a canvas still
// holding the device context it made, ends cleanly: the form and its
// canvases are freed after main has returned without reading freed memory.
// Handlers that free the control that raised them, and see what is left.
struct TFreeingHandler : TObject {
    void FreeSender(TObject* Sender) {
        auto* control = static_cast<TControl*>(Sender);
        const TControlGuard guard(control);
        control->Free();
        ownedAfterFree = Owns(control);
        aliveAfterFree = guard.Alive();
    }
    bool Owns(TControl* control) const {
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (owner->Components(i) == control) return true;
        return false;
    }
    TComponent* owner = nullptr;
    bool ownedAfterFree = false;
    bool aliveAfterFree = true;
};

// A control freed by its own handler is freed once the thread next
// dispatches messages: its code after the event still finds it whole, and
// its guards count it gone at once. Freed outside its own code, or with its
// owner, it goes at once.
TEST(ControlFreedByItsOwnHandler, GoesOnceTheThreadDispatchesMessages) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    TFreeingHandler handler;
    handler.owner = form.get();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->OnClick = TNotifyEvent::Of<&TFreeingHandler::FreeSender>(&handler);
    panel->OnClick(panel);
    EXPECT_TRUE(handler.ownedAfterFree) << "freed while its event ran";
    EXPECT_FALSE(handler.aliveAfterFree) << "its guard still counts it";
    EXPECT_TRUE(PumpUntil([&] { return !handler.Owns(panel); }));

    // Outside its own code: at once.
    auto* other = new TPanel(form.get());
    other->Free();
    EXPECT_FALSE(handler.Owns(other));

    // Put off, then its owner goes first: freed with the owner, once.
    auto* last = new TPanel(form.get());
    last->SetParent(form.get());
    last->OnClick = TNotifyEvent::Of<&TFreeingHandler::FreeSender>(&handler);
    last->OnClick(last);
    EXPECT_TRUE(handler.ownedAfterFree);
    form.reset();
    PumpPending();
}

// A control freeing itself in its handler on any thread, at any depth of
// nested handlers, goes once its thread next dispatches messages, never
// while its code runs: own_handler_free_probe.exe (OwnHandlerFreeProbe.cpp)
// under Wine's heap check, one case a run.
TEST(ControlFreedByItsOwnHandler, GoesAfterItsHandlerOnEveryThreadAndAtAnyDepth) {
    for (const char* name : {"second-thread", "after-thread", "deep"}) {
        const DWORD code = RunProbe("own_handler_free_probe.exe", name);
        EXPECT_EQ(code, 0u) << name << ": "
                            << (code == 1   ? "freed while its handler ran"
                                : code == 2 ? "never freed"
                                            : "exit code")
                            << " (" << code << ")";
    }
}

TEST(FormsLeftToTheExit, AreFreedWithoutTouchingFreedMemory) {
    const DWORD code = RunProbe("exit_probe.exe", "");
    EXPECT_EQ(code, 0u) << std::hex << "exit code 0x" << code;
}

// A shown form is freed at once, even where Wine hands its windows to a
// window manager that the display does not have: nothing on the way hides
// the window first and waits for the manager.
TEST(FormsOnTheScreen, AreFreedWithoutWaitingForAWindowManager) {
    TManagedWindows managed("exit_probe.exe");
    const DWORD took = RunProbe("exit_probe.exe", "free");
    std::printf("a shown form freed in %lu ms\n", static_cast<unsigned long>(took));
    EXPECT_LT(took, 1000u);
}

}  // namespace
