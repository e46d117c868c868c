// The request for the steps to reproduce, shown through a real report: when
// it appears, and the typed steps trimmed and appended to the log's text.
#include <gtest/gtest.h>

#include "crashreport/RequestDialog.h"
#include "tests/crashreport/ReporterDialogs.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/support/Screenshot.h"

namespace {

// What the log step was given, and how often the request was shown.
AnsiString savedText;
int requestsShown = 0;

bool KeepSavedText(const AnsiString&, const AnsiString& text, int, bool) {
    savedText = text;
    return true;
}
AnsiString CountedRequest(const TReportInput& input) {
    ++requestsShown;
    return ShowRequestDialog(input);
}

// A report on a thread of its own, running the real request step; the log
// step keeps the text it is given.
class ReporterRequestTest : public ReporterTest {
protected:
    void SetUp() override {
        ReporterTest::SetUp();
        ReportSteps.ShowRequestDialog = CountedRequest;
        ReportSteps.SaveLog = KeepSavedText;
        savedText.clear();
        requestsShown = 0;
        Options()->SetLogOptions(TLogOptions{loAppendReproduceText});
        Options()->SetSaveLogFile(true);
        Options()->SetEMailSendOptions(esoNoSend);
        Options()->SetTavrinLogLook(true);
    }
    // Starts a report of an EReadError; the caller ends it.
    std::unique_ptr<TDialogThread> StartReport() {
        return std::unique_ptr<TDialogThread>(
            new TDialogThread([this] { ExceptionManager(&error_, 0, rtUnknown); }));
    }

private:
    EReadError error_{"The file cannot be read."};
};

void Type(HWND edit, const char* text) {
    for (const char* p = text; *p; ++p) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
}

// Esc as the keyboard gives it, through the dialog's own message loop.
void PostEscape(HWND window) {
    const LPARAM down = 1 | (LPARAM(MapVirtualKeyA(VK_ESCAPE, 0)) << 16);
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, down);
    PostMessageA(window, WM_KEYUP, VK_ESCAPE, down | (LPARAM(3) << 30));
}

}  // namespace

TEST_F(ReporterRequestTest, TheRequestAppearsOnlyWhenItsTextGoesSomewhere) {
    struct TRow {
        const char* name;
        bool appendOption, duplicate, save;
        TEmailSendOptions send;
        bool shown;
    };
    const TRow rows[] = {
        {"saved", true, false, true, esoNoSend, true},
        {"sent", true, false, false, esoSMTPClient, true},
        {"the option off", false, false, true, esoSMTPClient, false},
        {"a duplicate", true, true, true, esoSMTPClient, false},
        {"neither saved nor sent", true, false, false, esoNoSend, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        requestsShown = 0;
        Recording().Duplicate = row.duplicate;
        Options()->SetLogOptions(row.appendOption ? TLogOptions{loNoDuplicateErrors, loAppendReproduceText}
                                                  : TLogOptions{loNoDuplicateErrors});
        Options()->SetSaveLogFile(row.save);
        Options()->SetEMailSendOptions(row.send);
        auto report = StartReport();
        if (row.shown) {
            HWND dialog = WaitForDialog("Request");
            EXPECT_TRUE(dialog);
            if (dialog) PostMessageA(dialog, WM_COMMAND, 2, 0);
        }
        EXPECT_TRUE(report->Ended(DialogLimitMs));
        EXPECT_EQ(requestsShown, row.shown ? 1 : 0);
    }
}

TEST_F(ReporterRequestTest, TypedStepsClosedWithEscapeAreTrimmedAndAppended) {
    struct TRow {
        const char* name;
        const char* typed;
        const char* appended;  // null: nothing
    };
    const TRow rows[] = {
        {"steps", "  \tOpened the file twice.\rThen saved it.  \r\r",
         "Opened the file twice.\r\nThen saved it."},
        {"blanks only", "   \r  \t ", nullptr},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        savedText.clear();
        auto report = StartReport();
        HWND dialog = WaitForDialog("Request");
        ASSERT_TRUE(dialog);
        HWND edit = GetDlgItem(dialog, 101);
        Type(edit, row.typed);
        if (row.appended) {
            EXPECT_TRUE(SavePng(ShowAs(dialog, true), ScreenshotPath("crash-request.png")));
        }
        PostEscape(edit);
        ASSERT_TRUE(report->Ended(DialogLimitMs));
        const AnsiString body = Recording().Text;
        ASSERT_FALSE(body.empty());
        if (!row.appended) {
            EXPECT_EQ(savedText, body);
            continue;
        }
        const AnsiString section = "\r\n" + Options()->GetCustomizedTexts(mtReproduceDialog_Caption) +
                                   ":\r\n" + AnsiString(40, '-') + "\r\n" + row.appended;
        EXPECT_EQ(savedText, body + section);
    }
}
