// The recording steps and the fixture of the reporter's in-process tests.
#include "tests/crashreport/ReporterFixture.h"

#include "tests/support/Wait.h"

namespace {

// Each recording step counts its call. This one still builds a real call stack through the minimal
// builder.
void RecordCallStack(TTavrinStackList* list, uint32_t address, uint32_t stackPointer, uint32_t stackTop,
                     const uint8_t* copy, uint32_t copyAddress, uint32_t copySize) {
    ++Recording().CallStacks;
    MinimalBuildCallStack(list, address, stackPointer, stackTop, copy, copyAddress, copySize);
}
AnsiString RecordBody(const TReportInput& input, TDuplicateValues& values) {
    // Keeps the body text, its type and the other-thread flag of the latest report for the test to
    // read, and hands the same text back to the report.
    ++Recording().Bodies;
    Recording().Text = MinimalBuildLogBody(input, values);
    Recording().LastType = values.Type;
    Recording().ForOtherThread = input.ForOtherThread;
    return Recording().Text;
}
bool RecordDuplicateQuestion(const AnsiString&, const TDuplicateValues&) {
    ++Recording().DuplicateQuestions;
    // With LogUnreadable set, an EFOpenError stands for a log that cannot be opened; otherwise the
    // step answers with Duplicate.
    if (Recording().LogUnreadable) throw EFOpenError("Cannot open the log");
    return Recording().Duplicate;
}
bool RecordSave(const AnsiString&, const AnsiString&, int, bool) {
    ++Recording().Saves;
    return true;
}
void* RecordCapture(const TReportInput&) {
    ++Recording().Captures;
    // The recording's address serves as the capture: any pointer that is not null does, and
    // PngFile and Release receive it later.
    return &Recording();
}
bool RecordPngFile(void*, const AnsiString&) {
    ++Recording().PngFiles;
    return true;
}
void RecordRelease(void*) { ++Recording().Releases; }
bool RecordDialog(const TReportInput&, const AnsiString&, TDialogChoices& choices) {
    ++Recording().Dialogs;
    // DialogMs makes the dialog step take that long. The test's Choices are then returned as the
    // user's.
    if (Recording().DialogMs) Sleep(Recording().DialogMs);
    choices = Recording().Choices;
    return true;
}
AnsiString RecordRequest(const TReportInput&) {
    ++Recording().Requests;
    // A fixed request text that log tests later count in the saved file.
    return "Pressed the button twice.";
}
bool RecordMail(const TReportInput&, const AnsiString&, bool) {
    ++Recording().Mails;
    return true;
}

struct TThreadBody {
    std::function<void()> body;
};

DWORD WINAPI RunBody(void* parameter) {
    static_cast<TThreadBody*>(parameter)->body();
    return 0;
}

}  // namespace

TStepRecording& Recording() {
    // A function-local static: one recording for the whole process, built on first use and reset
    // by each SetUp.
    static TStepRecording recording;
    return recording;
}

// Aggregate initialisation is positional, so this order has to follow the order of TReportSteps'
// fields.
const TReportSteps RecordingSteps{RecordCallStack, RecordBody,    RecordDuplicateQuestion, RecordSave,
                                  RecordCapture,   RecordPngFile, RecordRelease,           RecordDialog,
                                  RecordRequest,   RecordMail};

void ReporterTest::SetUp() {
    ASSERT_TRUE(IsTavrinLogInstalled());
    // The live steps are kept before they are replaced, and TearDown restores them.
    savedSteps_ = ReportSteps;
    ReportSteps = RecordingSteps;
    Recording() = TStepRecording();
    // The options are copied by Assign into a separate object, so that changes a test makes to the
    // live options can be undone.
    savedOptions_.reset(new TTavrinModuleOptions(AnsiString(), false));
    savedOptions_->Assign(CurrentTavrinLogOptions());
}

void ReporterTest::TearDown() {
    ReportSteps = savedSteps_;
    // The notify hooks are cleared, and reporting is switched back on for the process and for this
    // thread, since tests change both.
    ExceptionNotify = nullptr;
    ExceptionActionNotify = nullptr;
    SetTavrinLogState(true);
    SetTavrinLogInThread(GetCurrentThreadId(), true);
    if (savedOptions_) {
        CurrentTavrinLogOptions()->Assign(savedOptions_.get());
        CurrentTavrinLogOptions()->SetActive(true);
    }
}

bool RunInThread(const std::function<void()>& body, DWORD timeoutMs) {
    // The body travels in a struct because CreateThread passes only one void pointer to the
    // thread.
    TThreadBody call{body};
    HANDLE thread = CreateThread(nullptr, 0, RunBody, &call, 0, nullptr);
    if (!thread) return false;
    // Messages run meanwhile: a report may send to this thread's windows.
    const bool ended = PumpUntilSignalled(thread, timeoutMs);
    // The handle is closed whether or not the thread ended in time; closing it does not stop the
    // thread.
    CloseHandle(thread);
    return ended;
}
