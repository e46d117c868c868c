// The web output's pieces that a window program can check in process: the
// HTML text of a report, the answers for this program, and the IntraWeb
// error page through a stand-in for an application's adapter.
#include <gtest/gtest.h>

#include "crashreport/WebOutput.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"
#include "vcl/TypInfo.h"

TEST(ReporterWeb, TextToHtml) {
    struct TRow {
        const char* text;
        const char* html;
    };
    const TRow rows[] = {
        {"", ""},
        {"plain", "plain"},
        {"two words", "two&nbsp;words"},
        {"line\r\nnext", "line<br>next"},
        {"a < b && c > \"d\"", "a&nbsp;&lt;&nbsp;b&nbsp;&amp;&amp;&nbsp;c&nbsp;&gt;&nbsp;&quot;d&quot;"},
        {"std::vector<int>", "std::vector&lt;int&gt;"},
        {"&nbsp;", "&amp;nbsp;"},
        {"lone\nfeed", "lone\nfeed"},
    };
    for (const TRow& row : rows) EXPECT_EQ(TextToHtml(row.text), row.html) << row.text;
}

TEST(ReporterWeb, AWindowProgramIsNoWebApplication) {
    EXPECT_FALSE(IsCGIApplication());
    EXPECT_FALSE(IsWinCGIApplication());
    EXPECT_FALSE(IsISAPIModule());
    EXPECT_FALSE(IsIntraWebApplication());
    EXPECT_FALSE(IsWebApplication());
    EXPECT_TRUE(IsGUIApplication());
}

TEST_F(ReporterTest, TheMissingWebRequestsAreWarnings) {
    EXPECT_FALSE(ShowIntraWebErrorPage());
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeShowError);
    EXPECT_EQ(GetLastTavrinLogErrorMsg(),
              "IntraWeb: IntraWebApplication e/o IntraWebServerController are set to nil.");
}

namespace {

// An IntraWeb application's adapter: its template folder, and what its
// show-message entry was given.
class TIntraWebStandIn : public TIntraWebAdapter {
public:
    AnsiString Folder;
    bool FailFolder = false;
    bool FailShow = false;
    int Shown = 0;
    AnsiString Text, TemplateName;
    int MessageType = 0;

    AnsiString TemplateDir() override {
        if (FailFolder) throw EPropertyError("Unknown property: TemplateDir");
        return Folder;
    }
    void ShowMessage(const AnsiString& text, int messageType, const AnsiString& templateName) override {
        ++Shown;
        Text = text;
        MessageType = messageType;
        TemplateName = templateName;
        if (FailShow) throw EInvalidOperation("the session is gone");
    }
};

// Points the temporary folder (TMP) elsewhere for one test.
class TTempVariable {
public:
    explicit TTempVariable(const AnsiString& folder) {
        char old[MAX_PATH + 1] = {};
        had_ = GetEnvironmentVariableA("TMP", old, MAX_PATH) > 0;
        old_ = old;
        SetEnvironmentVariableA("TMP", folder.c_str());
    }
    ~TTempVariable() { SetEnvironmentVariableA("TMP", had_ ? old_.c_str() : nullptr); }

private:
    bool had_;
    AnsiString old_;
};

class ReporterIntraWebTest : public ReporterTest {
protected:
    void TearDown() override {
        SetIntraWebAdapter(nullptr);
        ReporterTest::TearDown();
    }
};

}  // namespace

// The page's text escaped in its order, written as the template into the
// temporary folder on the template folder's drive, named relative to the
// template folder, and shown with message type 2.
TEST_F(ReporterIntraWebTest, TheErrorPageIsWrittenAsATemplateAndShown) {
    TTempFolder temp;
    ASSERT_TRUE(ForceDirectories(temp.File("site\\templates")));
    ASSERT_TRUE(ForceDirectories(temp.File("tmp")));
    TTempVariable variable(temp.File("tmp"));
    TIntraWebStandIn site;
    site.Folder = "  " + temp.File("site\\templates") + " ";
    SetIntraWebAdapter(&site);
    EXPECT_TRUE(IsIntraWebApplication());
    EXPECT_TRUE(IsWebApplication());
    SetIntraWebPageText("a & b <c> \"d\" 'e'  two\r\nnext");
    ClearReportWarning();
    ASSERT_TRUE(ShowIntraWebErrorPage());
    const AnsiString escaped = "a &amp; b &lt;c&gt; &quot;d&quot; &#039;e&#039;&nbsp;&nbsp;two<br>\r\nnext";
    EXPECT_EQ(site.Shown, 1);
    EXPECT_EQ(site.Text, escaped);
    EXPECT_EQ(site.MessageType, 2);
    EXPECT_EQ(site.TemplateName, "..\\..\\tmp\\TavrinLog_IWShowMessage.html");
    const std::string page = ReadFileText(temp.File("tmp\\TavrinLog_IWShowMessage.html"));
    EXPECT_NE(
        page.find("<body TopMargin=10 LeftMargin=10><table width=\"100%\" border=\"0\"><tr><td nowrap>"
                  "<font face=\"Lucida Console, Courier\" size=\"2\">" +
                  std::string(escaped.c_str()) + "<br>{%butnOK%}</font></td></tr></table></body></html>"),
        std::string::npos)
        << page;
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeNone);
}

// A temporary folder whose name the code page cannot hold (a user name in
// Cyrillic) still takes the page, named so that the site reaches it.
TEST_F(ReporterIntraWebTest, TheErrorPageReachesATemporaryFolderOutsideTheCodePage) {
    TTempFolder temp;
    ASSERT_TRUE(ForceDirectories(temp.File("site\\templates")));
    const std::wstring folder = MakeForeignFolder(temp.Path());
    ASSERT_FALSE(folder.empty());
    TScopedVariable tmp("TMP", folder), tempVariable("TEMP", folder);
    TIntraWebStandIn site;
    site.Folder = temp.File("site\\templates");
    SetIntraWebAdapter(&site);
    SetIntraWebPageText("text");
    ClearReportWarning();
    ASSERT_TRUE(ShowIntraWebErrorPage());
    const std::wstring page = folder + L"TavrinLog_IWShowMessage.html";
    EXPECT_NE(GetFileAttributesW(page.c_str()), INVALID_FILE_ATTRIBUTES) << "no page in the temporary folder";
    EXPECT_EQ(site.TemplateName.substr(0, 6), "..\\..\\") << site.TemplateName;
    EXPECT_NE(ReadFileText(temp.File("site\\templates\\") + site.TemplateName).find("text<br>{%butnOK%}"),
              std::string::npos)
        << site.TemplateName;
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeNone);
}

// Where nothing can be written the page is still shown, without a template,
// and the last path tried is named; a failing show-message entry and a
// failing adapter are recorded.
TEST_F(ReporterIntraWebTest, EveryFailureIsRecorded) {
    TTempFolder temp;
    TTempVariable variable(temp.Path());
    TIntraWebStandIn site;
    site.Folder = "Q:\\no such drive\\templates";  // not the temporary folder's drive
    SetIntraWebAdapter(&site);
    SetIntraWebPageText("text");
    EXPECT_TRUE(ShowIntraWebErrorPage());
    EXPECT_EQ(site.Shown, 1);
    EXPECT_EQ(site.TemplateName, "");
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeShowError);
    EXPECT_EQ(GetLastTavrinLogErrorMsg(),
              "IntraWeb: Cannot create the \"Q:\\no such drive\\templates\\TavrinLog_IWShowMessage.html\" "
              "template.");

    site.Folder = temp.Path();
    site.FailShow = true;
    ClearReportWarning();
    EXPECT_TRUE(ShowIntraWebErrorPage());
    EXPECT_EQ(GetLastTavrinLogErrorMsg(), "IntraWeb: Cannot show the error page.");

    site.FailFolder = true;
    EXPECT_FALSE(ShowIntraWebErrorPage());
    EXPECT_EQ(GetLastTavrinLogErrorMsg(), "[IntraWeb] Unknown property: TemplateDir");
}
