// The web output's pieces that a window program can check in process: the
// HTML text of a report, and the answers for this program.
#include <gtest/gtest.h>

#include "crashreport/ExceptionLogWeb.h"
#include "tests/crashreport/ReporterFixture.h"

// Each row pairs a text with its expected HTML: spaces become &nbsp;, CR LF becomes <br>, and <,
// >, & and " are escaped. The & of an entity already in the text is escaped too, so "&nbsp;" shows
// as written. A lone LF is left as it is.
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

// In this window test program, each web-kind detection answers false and only the GUI one answers
// true.
TEST(ReporterWeb, AWindowProgramIsNoWebApplication) {
    EXPECT_FALSE(IsCGIApplication());
    EXPECT_FALSE(IsWinCGIApplication());
    EXPECT_FALSE(IsISAPIModule());
    EXPECT_FALSE(IsIntraWebApplication());
    EXPECT_FALSE(IsWebApplication());
    EXPECT_TRUE(IsGUIApplication());
}

// With no IntraWeb objects set, showing the error page fails. It leaves eeShowError and this exact
// message as the last log error, which makes it a warning rather than a crash.
TEST_F(ReporterTest, TheMissingWebRequestsAreWarnings) {
    EXPECT_FALSE(ShowIntraWebErrorPage());
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeShowError);
    EXPECT_EQ(GetLastTavrinLogErrorMsg(),
              "IntraWeb: IntraWebApplication e/o IntraWebServerController are set to nil.");
}
