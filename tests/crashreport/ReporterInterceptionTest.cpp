// Interception and the public operations in this program: what reaches a
// report and what does not, the synchronised method's exception, the
// standard box of a reporter switched off, the operations' answers, and a
// program without reporter data.
#include <gtest/gtest.h>

#include "crashreport/ExceptionLogInterception.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/support/Wait.h"
#include "vcl/Boundary.h"
#include "vcl/Forms.h"

TEST_F(ReporterTest, ACaughtExceptionIsNotReported) {
    // The volatile pointer keeps the compiler from dropping or reshaping the write through null.
    int* volatile nowhere = nullptr;
    bool caught = false;
    try {
        // An exception that the test catches itself must never reach the reporter.
        throw EConvertError("caught");
    } catch (const EConvertError&) {
        caught = true;
    }
    // The null write is caught here as EAccessViolation, so it too must stay out of any report.
    try {
        *nowhere = 1;
    } catch (const EAccessViolation&) {
        caught = caught && true;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(Recording().Bodies, 0);
}

TEST_F(ReporterTest, AFaultBecomesItsClassAtItsLineAndTheBoundaryReportsIt) {
    // A shown form gives the application a window; the form is freed at the end.
    TForm* form = new TForm(Application);
    form->Show();
    int* volatile nowhere = nullptr;
    // A callback's boundary hands the fault to the application's handling,
    // which the reporter holds.
    CallGuarded([&] { *nowhere = 5; });
    // Exactly one body, typed as the access violation, whose text names this source file, shows
    // that the fault's place was resolved.
    EXPECT_EQ(Recording().Bodies, 1);
    EXPECT_EQ(Recording().LastType, "EAccessViolation");
    EXPECT_NE(Recording().Text.find("ReporterInterceptionTest.cpp"), AnsiString::npos) << Recording().Text;
    form->Free();
}

TEST_F(ReporterTest, OutputDebugStringPassesTheFaultHandler) {
    bool raised = false;
    try {
        // OutputDebugStringA raises an exception internally to reach a debugger. The fault handler
        // must let it pass: nothing reaches the catch and no report is made.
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
        // Synchronize runs the lambda on the main thread. Its exception is reported once there,
        // and FatalException shows it still reached the worker.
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

struct TBoxCloser {
    AnsiString Caption;
    bool Found = false;
};

DWORD WINAPI CloseBox(void* parameter) {
    auto* closer = static_cast<TBoxCloser*>(parameter);
    // Polls 500 times at 10 ms, about 5 s, for a dialog window with the application's title, and
    // answers IDOK when one is found. It returns 1 if none appears.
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
    // With the reporter switched off, the application's own box appears, and HandleException waits
    // until it is closed. The closer thread therefore starts before the call.
    SetTavrinLogState(false);
    const AnsiString title = Application->Title();
    // A thread of its own finds the box and closes it.
    TBoxCloser closer{title};
    HANDLE thread = CreateThread(nullptr, 0, CloseBox, &closer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    Application->HandleException(nullptr, std::make_exception_ptr(EConvertError("shown by the application")));
    // Waits 5 s, the same span the closer polls for.
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(closer.Found) << "the standard box appeared";
    EXPECT_EQ(Recording().Bodies, 0);
}

TEST_F(ReporterTest, StandardNotifyAnswersTrueEvenWhenTheExceptionIsHandedBack) {
    // With the options inactive, the notify still answers true and makes no report. With them
    // active again, StandardTavrinError reports as the general error type.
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
    // A page the test allocates belongs to no module, so like the null address it expects the
    // empty name ''.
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
        // Only the code and the address are set, with two zeroed parameters as an access violation
        // record carries.
        std::unique_ptr<Exception> e = HookedExceptObjProc(record, nullptr);
        const AnsiString message = e->Message;
        const size_t at = message.find(" in module '");
        ASSERT_NE(at, AnsiString::npos) << message;
        // Cuts out the name with its quotes. With at = 0 and "... in module 'a.exe'. ...", at + 11
        // = 11 is the opening quote and the closing quote is at 17, so the length is 17 - 0 - 10 =
        // 7, giving 'a.exe'. An empty name gives a length of 2, giving ''.
        const AnsiString module = message.substr(at + 11, message.find("'. ", at + 12) - at - 10);
        // A system library's exact name is not fixed, so that case only requires the name to be
        // neither empty nor this program.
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
    // The path is quoted so that a folder with spaces still works. CreateProcessA may write into
    // its command buffer, which is why &command[0] is passed rather than c_str().
    AnsiString command = "\"" + ProgramFolder() + "crashreport_nodata_probe.exe\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    // If GetExitCodeProcess fails, 99 stays in place, so the check fails rather than pass on an
    // untouched zero.
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 0u) << "the probe's checks failed (see its exit code)";
}
