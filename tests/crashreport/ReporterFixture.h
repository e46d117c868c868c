// The in-process tests of the crash reporter: a table of replaceable steps
// that records what a report does (and answers as the test tells it), put
// in place for each test together with a copy of the reporter's options.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crashreport/Installation.h"
#include "crashreport/ReportingGate.h"

struct TStepRecording {
    int CallStacks = 0, Bodies = 0, DuplicateQuestions = 0, Saves = 0, Captures = 0, PngFiles = 0,
        Releases = 0, Dialogs = 0, Requests = 0, Mails = 0;
    // What the steps answer.
    bool Duplicate = false;
    bool LogUnreadable = false;  // the duplicate question fails
    TDialogChoices Choices;
    DWORD DialogMs = 0;  // how long the dialog step takes
    // What they saw.
    AnsiString Text;
    AnsiString LastType;
    bool ForOtherThread = false;
};

// The one recording of the running test.
TStepRecording& Recording();
// The recording table.
extern const TReportSteps RecordingSteps;

// Puts the recording table and a fresh recording in place, keeps a copy of
// the reporter's options and its switches, and puts all of it back.
class ReporterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TTavrinModuleOptions* Options() { return CurrentTavrinLogOptions(); }

private:
    TReportSteps savedSteps_{};
    std::unique_ptr<TTavrinModuleOptions> savedOptions_;
};

// Runs body on a thread of its own (made with CreateThread) and waits for
// it, at most timeoutMs; false when it did not end in time.
bool RunInThread(const std::function<void()>& body, DWORD timeoutMs = 10000);
