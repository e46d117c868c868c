// Interception and the public operations in this program: what reaches a
// report and what does not, the synchronised method's exception, the
// standard box of a reporter switched off, the operations' answers, and a
// program without reporter data.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "crashreport/Faults.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/support/Wait.h"
#include "vcl/Boundary.h"
#include "vcl/Forms.h"

TEST_F(ReporterTest, ACaughtExceptionIsNotReported) {
    int* volatile nowhere = nullptr;
    bool caught = false;
    try {
        throw EConvertError("caught");
    } catch (const EConvertError&) {
        caught = true;
    }
    try {
        *nowhere = 1;
    } catch (const EAccessViolation&) {
        caught = caught && true;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(Recording().Bodies, 0);
}

TEST_F(ReporterTest, AFaultBecomesItsClassAtItsLineAndTheBoundaryReportsIt) {
    TForm* form = new TForm(Application);
    form->Show();
    int* volatile nowhere = nullptr;
    // A callback's boundary hands the fault to the application's handling,
    // which the reporter holds.
    CallGuarded([&] { *nowhere = 5; });
    EXPECT_EQ(Recording().Bodies, 1);
    EXPECT_EQ(Recording().LastType, "EAccessViolation");
    EXPECT_NE(Recording().Text.find("InterceptionTest.cpp"), AnsiString::npos) << Recording().Text;
    form->Free();
}

namespace {

struct TTuningFault {};  // a thrown class of no library at all

// The report's header field "2.<n>" of text.
AnsiString HeaderField(const AnsiString& text, int n) {
    const AnsiString label = "  2." + IntToStr(n) + " ";
    const size_t at = text.find(label);
    if (at == AnsiString::npos) return "(none)";
    const size_t value = text.find(": ", at) + 2;
    return text.substr(value, text.find("\r\n", value) - value);
}

}  // namespace

// Objects of other classes than the class library's, stopped by a
// callback's boundary (which hands the application its own translation of
// them): the report names the class thrown, its text and its throw's line.
TEST_F(ReporterTest, AForeignExceptionIsNamedAsThrownAtItsThrowsLine) {
    std::vector<int> strings{40, 45, 50};
    volatile size_t index = 3;
    const struct {
        const char* type;
        const char* message;
        int line;  // of the throw, 0 where it lies in the run-time
        std::function<void()> raise;
    } rows[] = {
        {"std::runtime_error", "The tuning table is missing.", __LINE__ + 1,
         [] { throw std::runtime_error("The tuning table is missing"); }},
        {"std::out_of_range", "vector::_M_range_check: __n (which is 3) >= this->size() (which is 3).", 0,
         [&] { strings[0] = strings.at(index); }},
        {"std::bad_alloc", "std::bad_alloc.", __LINE__, [] { throw std::bad_alloc(); }},
        {"(anonymous namespace)::TTuningFault", "Unknown error message.", __LINE__ + 1,
         [] { throw TTuningFault(); }},
    };
    TForm* form = new TForm(Application);
    form->Show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        Recording() = TStepRecording();
        CallGuarded(row.raise);
        ASSERT_EQ(Recording().Bodies, 1);
        const AnsiString& text = Recording().Text;
        EXPECT_EQ(HeaderField(text, 4), row.type) << text;
        EXPECT_EQ(HeaderField(text, 5), row.message);
        // The throw's own row, where the report starts: code with source
        // lines, also where the run-time's helper threw for at().
        const size_t first = text.find("|" + HeaderField(text, 2) + "|");
        ASSERT_NE(first, AnsiString::npos) << text;
        const AnsiString firstRow = text.substr(first, text.find("\r\n", first) - first);
        EXPECT_NE(firstRow.substr(firstRow.rfind('|', firstRow.size() - 2)), "|    |") << firstRow;
        if (row.line) {
            const size_t unit = text.find("|InterceptionTest.cpp|");
            ASSERT_NE(unit, AnsiString::npos) << text;
            const AnsiString stackRow = text.substr(unit, text.find("\r\n", unit) - unit);
            EXPECT_EQ(stackRow.substr(stackRow.rfind('|', stackRow.size() - 2)),
                      "|" + IntToStr(row.line) + "|");
        }
    }
    form->Free();
}

namespace {

int* volatile nowhere = nullptr;

__attribute__((noinline)) void ReadTuningFile() { throw EReadError("The tuning file cannot be read"); }

__attribute__((noinline)) void CatchAll(void (*work)()) {
    try {
        work();
    } catch (...) {}
}

__attribute__((noinline)) void CatchOnlyConvertErrors(void (*work)()) {
    try {
        work();
    } catch (const EConvertError&) {}
}

__attribute__((noinline)) void CatchReadErrors(void (*work)()) {
    try {
        work();
    } catch (const EReadError&) {}
}

}  // namespace

// Outside the main thread an exception is reported as it is raised unless
// a handler of the program takes it: the reporter's thread wrapper, whose
// catch-all is the thread's last resort, counts among the handlers found,
// so one of the program's own beside it means handled. What is reported
// is not reported again where it leaves the thread.
TEST_F(ReporterTest, AThreadsErrorIsReportedAtItsRaiseUnlessTheProgramTakesIt) {
    const struct {
        const char* name;
        void (*routine)();
        int reports;
    } rows[] = {
        {"no handler: it leaves the thread", [] { ReadTuningFile(); }, 1},
        {"only a handler of another class", [] { CatchOnlyConvertErrors(ReadTuningFile); }, 1},
        {"the routine's own catch-all", [] { CatchAll(ReadTuningFile); }, 0},
        {"a fault in the routine's own catch-all", [] { CatchAll([] { *nowhere = 1; }); }, 0},
        {"a handler of another class inside the catch-all",
         [] { CatchAll([] { CatchOnlyConvertErrors(ReadTuningFile); }); }, 0},
        {"its class's handler inside the catch-all",
         [] { CatchAll([] { CatchReadErrors(ReadTuningFile); }); }, 0},
        {"its class's handler", [] { CatchReadErrors(ReadTuningFile); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Recording() = TStepRecording();
        // Without a handler the error leaves the routine for the reporter's
        // thread wrapper.
        ASSERT_TRUE(RunInThread(row.routine));
        EXPECT_EQ(Recording().Bodies, row.reports);
    }
}

TEST_F(ReporterTest, OutputDebugStringPassesTheFaultHandler) {
    bool raised = false;
    try {
        OutputDebugStringA("a line for the debugger");
    } catch (...) {
        raised = true;
    }
    EXPECT_FALSE(raised);
    EXPECT_EQ(Recording().Bodies, 0);
}

namespace {

class TSyncWorker : public TThread {
public:
    TSyncWorker() : TThread(true) {}

protected:
    void Execute() override {
        Synchronize([] { throw EConvertError("raised on the main thread"); });
    }
};

}  // namespace

TEST_F(ReporterTest, ASynchronisedMethodsExceptionIsReportedOnce) {
    TSyncWorker worker;
    worker.Resume();
    worker.WaitFor();
    EXPECT_EQ(Recording().Bodies, 1);
    EXPECT_EQ(Recording().LastType, "EConvertError");
    EXPECT_TRUE(worker.FatalException() != nullptr) << "the worker still gets the exception";
}

namespace {

int Recurse(int depth);
// Called through a pointer, so that the recursion stays a recursion.
int (*volatile recurseNext)(int) = Recurse;

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[256];
    frame[0] = char(depth);
    return recurseNext(depth + 1) + frame[0];
}

// Recurses until its stack runs out (or only sets Worked), and counts its
// OnTerminate.
class TRecursingWorker : public TThread {
public:
    explicit TRecursingWorker(bool overflow) : TThread(true), overflow_(overflow) {
        OnTerminate = TNotifyEvent::Of<&TRecursingWorker::Ended>(this);
    }
    ~TRecursingWorker() override { WaitFor(); }
    bool Worked = false;
    int Terminations = 0;

protected:
    void Execute() override {
        if (overflow_) Recurse(0);
        Worked = true;
    }

private:
    void Ended(TObject*) { ++Terminations; }
    bool overflow_;
};

}  // namespace

// A TThread whose stack overflows ends as one with an access violation
// does: reported once, with EStackOverflow as its FatalException and its
// OnTerminate run; the process and its other threads go on.
TEST_F(ReporterTest, AThreadsStackOverflowIsItsFatalExceptionReportedOnce) {
    TRecursingWorker overflowing(true);
    overflowing.Resume();
    ASSERT_TRUE(PumpUntilSignalled(overflowing.Handle(), 30000));
    overflowing.WaitFor();
    EXPECT_FALSE(overflowing.Worked);
    EXPECT_TRUE(overflowing.Finished());
    EXPECT_EQ(overflowing.Terminations, 1);
    Exception* fatal = ExceptionObjectOf(overflowing.FatalException());
    EXPECT_STREQ(fatal ? fatal->ClassType()->Name : "(none)", "EStackOverflow");
    EXPECT_EQ(Recording().Bodies, 1);
    EXPECT_EQ(Recording().LastType, "EStackOverflow");

    TRecursingWorker next(false);
    next.Resume();
    ASSERT_TRUE(PumpUntilSignalled(next.Handle(), 10000));
    next.WaitFor();
    EXPECT_TRUE(next.Worked);
    EXPECT_EQ(next.Terminations, 1);
    EXPECT_TRUE(next.FatalException() == nullptr);
    EXPECT_EQ(Recording().Bodies, 1);
}

namespace {

struct TBoxCloser {
    AnsiString Caption;
    bool Found = false;
};

DWORD WINAPI CloseBox(void* parameter) {
    auto* closer = static_cast<TBoxCloser*>(parameter);
    for (int i = 0; i < 500; ++i) {
        if (HWND box = FindWindowA("#32770", closer->Caption.c_str())) {
            closer->Found = true;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(10);
    }
    return 1;
}

}  // namespace

TEST_F(ReporterTest, SwitchedOffTheApplicationShowsItsStandardBox) {
    SetTavrinLogState(false);
    const AnsiString title = Application->Title();
    // A thread of its own finds the box and closes it.
    TBoxCloser closer{title};
    HANDLE thread = CreateThread(nullptr, 0, CloseBox, &closer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    Application->HandleException(nullptr, std::make_exception_ptr(EConvertError("shown by the application")));
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(closer.Found) << "the standard box appeared";
    EXPECT_EQ(Recording().Bodies, 0);
}

TEST_F(ReporterTest, StandardNotifyAnswersTrueEvenWhenTheExceptionIsHandedBack) {
    Options()->SetActive(false);
    EConvertError e("explicit");
    bool answer = false;
    ASSERT_TRUE(RunInThread([&] { answer = StandardTavrinNotify(&e, 0); }));
    EXPECT_TRUE(answer);
    EXPECT_EQ(Recording().Bodies, 0);
    Options()->SetActive(true);
    ASSERT_TRUE(RunInThread([&] { answer = StandardTavrinError("by hand"); }));
    EXPECT_TRUE(answer);
    EXPECT_EQ(Recording().LastType, "ETavrinLogGeneralError");
}

TEST(ReporterFaultMessage, NamesTheModuleThatHoldsTheAddressOrNone) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    ASSERT_NE(page, nullptr);
    const struct {
        const void* Address;
        const char* Module;
    } cases[] = {
        {nullptr, "''"},
        {page, "''"},
        {reinterpret_cast<const void*>(&VirtualAlloc), nullptr},  // a system library: its name
        {reinterpret_cast<const void*>(&HookedExceptObjProc), "'crashreport_reporter_tests.exe'"},
    };
    for (const auto& c : cases) {
        EXCEPTION_RECORD record{};
        record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        record.ExceptionAddress = const_cast<void*>(c.Address);
        record.NumberParameters = 2;
        std::unique_ptr<Exception> e = HookedExceptObjProc(record, nullptr);
        const AnsiString message = e->Message;
        const size_t at = message.find(" in module '");
        ASSERT_NE(at, AnsiString::npos) << message;
        const AnsiString module = message.substr(at + 11, message.find("'. ", at + 12) - at - 10);
        if (c.Module)
            EXPECT_EQ(module, c.Module) << message;
        else
            EXPECT_TRUE(module != "''" && module != "'crashreport_reporter_tests.exe'") << message;
    }
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST(ReporterWithoutData, InstallsNothing) {
    // The probe program is linked with the reporter but carries no data.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    AnsiString command = "\"" + ProgramFolder() + "crashreport_nodata_probe.exe\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 0u) << "the probe's checks failed (see its exit code)";
}
