// Exceptions in event handlers: they stop at the window procedure and reach
// Application->HandleException, which hands them to OnException or shows
// the standard error box; EAbort stays silent; the handling and the box are
// replaceable procedures. The program goes on in every case. A worker
// thread's exception never reaches the application's handling on that
// thread: the thread keeps it. Exceptions of the standard library arrive as
// the class library's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/DialogWatch.h"
#include "tests/support/Input.h"
#include "tests/vcl/FormTestSupport.h"
#include "vcl/Boundary.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Threads.h"

namespace {

// Throws from its OnClick: EConvertError, or EAbort when told to.
class TFaulty : public TGraphicControl {
public:
    explicit TFaulty(TComponent* owner) : TGraphicControl(owner) {
        OnClick = TNotifyEvent::Of<&TFaulty::Clicked>(this);
    }
    void Clicked(TObject*) {
        ++clicks;
        if (abort) Abort();
        throw EConvertError("'x' is not a valid integer value");
    }
    int clicks = 0;
    bool abort = false;
};

struct TCatcher : TObject {
    void Caught(TObject* sender, Exception* e) {
        senders.push_back(sender);
        messages.push_back(e->Message);
        classes.push_back(e->ClassName());
        threads.push_back(GetCurrentThreadId());
    }
    std::vector<TObject*> senders;
    std::vector<AnsiString> messages;
    std::vector<AnsiString> classes;
    std::vector<DWORD> threads;
};

class HandlerExceptions : public testing::Test {
protected:
    void SetUp() override {
        form_.reset(NewTestForm(100, 400, 100, 60));
        faulty_ = new TFaulty(form_.get());
        faulty_->SetBounds(0, 0, 100, 60);
        faulty_->SetParent(form_.get());
        form_->HandleNeeded();
        Application->OnException = TExceptionEvent::Of<&TCatcher::Caught>(&catcher_);
    }
    void TearDown() override {
        Application->OnException = nullptr;
        HandleExceptionProc = StandardHandleException;
        ShowExceptionProc = StandardShowException;
    }
    std::unique_ptr<TForm> form_;
    TFaulty* faulty_ = nullptr;
    TCatcher catcher_;
};

TEST_F(HandlerExceptions, ExceptionFromAWindowMessageReachesOnExceptionAndLifeGoesOn) {
    Click(form_->Handle(), 10, 10);
    Click(form_->Handle(), 10, 10);
    EXPECT_EQ(faulty_->clicks, 2);
    ASSERT_EQ(catcher_.messages.size(), 2u);
    EXPECT_EQ(catcher_.messages[0], "'x' is not a valid integer value");
    EXPECT_EQ(catcher_.classes[0], "EConvertError");
    EXPECT_EQ(GetCaptureControl(), nullptr) << "the capture of the click is given back";

    faulty_->abort = true;
    Click(form_->Handle(), 10, 10);
    EXPECT_EQ(catcher_.messages.size(), 2u) << "EAbort is silent";
}

TEST_F(HandlerExceptions, ExceptionFromATimerReachesOnException) {
    struct TThrower : TObject {
        void Tick(TObject* sender) {
            static_cast<TTimer*>(sender)->SetEnabled(false);
            throw EInvalidOperation("timer went wrong");
        }
    } thrower;
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer(TNotifyEvent::Of<&TThrower::Tick>(&thrower));
    EXPECT_TRUE(PumpUntil([&] { return !catcher_.messages.empty(); }));
    EXPECT_EQ(catcher_.messages.at(0), "timer went wrong");
}

// The texts of the visible message boxes of this thread titled title.
std::vector<std::string> boxTexts;
AnsiString boxTitle;

BOOL CALLBACK collectStatic(HWND wnd, LPARAM) {
    char text[256] = {};
    char cls[32] = {};
    GetClassNameA(wnd, cls, sizeof(cls));
    if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(wnd, text, sizeof(text)) > 0)
        boxTexts.push_back(text);
    return TRUE;
}

// Closes the error box once it shows, noting its texts.
void closeBox(HWND wnd) {
    char title[256] = {};
    GetWindowTextA(wnd, title, sizeof(title));
    if (boxTitle != title) return;
    EnumChildWindows(wnd, collectStatic, 0);
    PostMessageA(wnd, WM_COMMAND, IDOK, 0);
}

TEST_F(HandlerExceptions, WithoutOnExceptionTheStandardErrorBoxShowsTheMessage) {
    Application->OnException = nullptr;
    boxTexts.clear();
    boxTitle = Application->Title();
    {
        TDialogWatch watch(closeBox);
        Click(form_->Handle(), 10, 10);  // returns once the box is closed
    }
    EXPECT_NE(std::find(boxTexts.begin(), boxTexts.end(), "'x' is not a valid integer value."),
              boxTexts.end())
        << "the message, ended with a full stop";
}

TEST_F(HandlerExceptions, HandlingAndDisplayAreReplaceable) {
    static std::vector<AnsiString> seen;
    seen.clear();
    HandleExceptionProc = [](TApplication* app, TObject* sender, const std::exception_ptr& error) {
        seen.push_back("handled");
        StandardHandleException(app, sender, error);
    };
    ShowExceptionProc = [](TApplication*, Exception* e) { seen.push_back("shown: " + e->Message); };
    Application->OnException = nullptr;
    Click(form_->Handle(), 10, 10);
    EXPECT_EQ(seen, (std::vector<AnsiString>{"handled", "shown: 'x' is not a valid integer value"}));
}

TEST_F(HandlerExceptions, StandardLibraryExceptionsArriveAsTheClassLibrarysOwn) {
    static std::vector<AnsiString> shown;
    shown.clear();
    ShowExceptionProc = [](TApplication*, Exception* e) {
        shown.push_back(e->ClassName() + ": " + e->Message);
    };
    try {
        throw std::bad_alloc();
    } catch (...) {
        Application->HandleException(nullptr);
    }
    try {
        throw std::runtime_error("plain");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(catcher_.classes, (std::vector<AnsiString>{"EOutOfMemory", "Exception"}));
    EXPECT_EQ(catcher_.messages, (std::vector<AnsiString>{"Out of memory", "plain"}));
    EXPECT_TRUE(shown.empty());
}

// A thread whose Execute runs a body; the exception test reads what it
// kept.
class TWorker : public TThread {
public:
    explicit TWorker(void (*body)()) : TThread(true), body_(body) {}
    ~TWorker() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        if (body_) body_();
    }

private:
    void (*body_)();
};

TEST_F(HandlerExceptions, WorkerThreadExceptionsStayWithTheThread) {
    struct TTerminateThrower : TObject {
        void Ended(TObject*) { throw EConvertError("OnTerminate failed"); }
    } thrower;
    struct Case {
        const char* where;
        void (*body)();
        bool throwingOnTerminate;
        const char* kept;
    };
    const Case cases[] = {
        // OnTerminate runs on the main thread through Synchronize, which
        // raises its exception again on the worker.
        {"OnTerminate", nullptr, true, "OnTerminate failed"},
        // A callback boundary on the worker itself.
        {"a boundary inside Execute",
         [] { CallGuarded([] { throw EInvalidOperation("guarded on the worker"); }); }, false,
         "guarded on the worker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        catcher_.messages.clear();
        auto* t = new TWorker(c.body);
        if (c.throwingOnTerminate) t->OnTerminate = TNotifyEvent::Of<&TTerminateThrower::Ended>(&thrower);
        t->Resume();
        t->WaitFor();  // serves the Synchronize call
        EXPECT_TRUE(catcher_.messages.empty()) << "reached OnException on thread " << catcher_.threads.back()
                                               << ", the main thread is " << MainThreadID;
        ASSERT_TRUE(t->FatalException());
        EXPECT_EQ(DescribeException(t->FatalException()).Message, c.kept);
        delete t;
    }
}

}  // namespace
