// Waits that run the thread's messages: the program's own (its time limit
// holds whatever keeps coming, through the application's loop and through
// the plain dispatch; a quit message ends it) and the tests' bounded waits,
// which fail at the line that waited.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/Wait.h"
#include "vcl/HiddenWindow.h"
#include "vcl/MessageWait.h"

namespace {

const UINT kNote = WM_APP + 1;
const UINT kAgain = WM_APP + 2;

// A hidden window that counts kNote and kAgain, and answers every kAgain
// with another: messages that keep coming, until a count that no wait with
// a limit of a second reaches. A wait that outlives its limit while they
// come ends only there, and the count shows it.
class TEcho : public TObject {
public:
    TEcho() : window(AllocateHWnd(TWndMethod::Of<&TEcho::WndProc>(this))) {}
    ~TEcho() override { DeallocateHWnd(window); }

    void WndProc(TMessage& m) {
        if (m.Msg == kNote) {
            ++count;
        } else if (m.Msg == kAgain) {
            if (++count < Endless) PostMessageA(window, kAgain, 0, 0);
        } else {
            DefaultHandling(window, m);
        }
    }
    void Post(UINT message) const { PostMessageA(window, message, 0, 0); }

    static constexpr int Endless = 1000000;
    HWND window;
    int count = 0;
};

// Puts a message handler in place for every wait of one case.
class TWaitRoute {
public:
    explicit TWaitRoute(TMessageStepHandler handler) : previous_(SetWaitMessageHandler(handler)) {}
    ~TWaitRoute() { SetWaitMessageHandler(previous_); }
    TWaitRoute(const TWaitRoute&) = delete;
    TWaitRoute& operator=(const TWaitRoute&) = delete;

private:
    TMessageStepHandler previous_;
};

const struct {
    const char* name;
    TMessageStepHandler handler;
} kRoutes[] = {{"through the application's loop", HandleApplicationMessage},
               {"through the plain dispatch", HandleThreadMessage}};

TEST(MessageWait, HandlesOneMessageAtATimeAndEndsAtItsLimitWhileMessagesKeepComing) {
    for (const auto& route : kRoutes) {
        SCOPED_TRACE(route.name);
        const TWaitRoute inPlace(route.handler);
        TEcho echo;
        echo.Post(kAgain);
        // The condition is looked at after every message.
        EXPECT_TRUE(ProcessMessagesUntil([&] { return echo.count == 5; }, 2000));
        EXPECT_EQ(echo.count, 5);

        const DWORD start = GetTickCount();
        EXPECT_FALSE(ProcessMessagesUntil([] { return false; }, 300));
        EXPECT_GE(GetTickCount() - start, 280u);
        EXPECT_LT(echo.count, TEcho::Endless) << "the wait outlived its limit";
        EXPECT_GT(echo.count, 50) << "the messages ran meanwhile";
    }
}

TEST(MessageWait, AQuitMessageEndsAPlainWaitAndStaysForTheLoopThatOwnsIt) {
    // Only the plain dispatch: the application's loop would end this test
    // program's application for good.
    const TWaitRoute inPlace(HandleThreadMessage);
    // The quit ends the wait: the condition is not looked at again and again
    // until the limit, as by a wait that went on.
    PostQuitMessage(5);
    int looks = 0;
    EXPECT_FALSE(ProcessMessagesUntil(
        [&] {
            ++looks;
            return false;
        },
        2000));
    EXPECT_LT(looks, 10);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
}

// The failures that the tests' waits report, with where they say they are.
struct TReported {
    std::string message;
    std::string file;
    int line;
};

template <typename Wait>
std::vector<TReported> failuresOf(Wait wait) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        wait();
    }
    std::vector<TReported> reported;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& r = results.GetTestPartResult(i);
        reported.push_back({r.message(), r.file_name() ? r.file_name() : "", r.line_number()});
    }
    return reported;
}

TEST(TestWaits, PumpUntilRunsMessagesAndFailsAtTheCallersLineWhenTimeRunsOut) {
    TEcho echo;
    echo.Post(kNote);
    EXPECT_TRUE(failuresOf([&] { EXPECT_TRUE(PumpUntil([&] { return echo.count == 1; })); }).empty());

    int line = 0;
    const std::vector<TReported> failures = failuresOf([&] {
        line = __LINE__ + 1;
        EXPECT_FALSE(PumpUntil([] { return false; }, 50));
    });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].message.find("still waiting after 50 ms"), std::string::npos)
        << failures[0].message;
    EXPECT_EQ(failures[0].file, __FILE__);
    EXPECT_EQ(failures[0].line, line);
}

TEST(TestWaits, PumpPendingRunsWhatWaitsAndFailsWhenMessagesKeepComing) {
    TEcho echo;
    for (int i = 0; i < 3; ++i) echo.Post(kNote);
    EXPECT_TRUE(failuresOf([] { PumpPending(); }).empty());
    EXPECT_EQ(echo.count, 3);

    echo.Post(kAgain);
    const std::vector<TReported> failures = failuresOf([] { PumpPending(200); });
    EXPECT_LT(echo.count, TEcho::Endless) << "the wait outlived its limit";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].message.find("do not stop coming"), std::string::npos) << failures[0].message;
}

TEST(TestWaits, PumpForRunsMessagesForItsTimeWithoutFailing) {
    TEcho echo;
    echo.Post(kAgain);
    const DWORD start = GetTickCount();
    EXPECT_TRUE(failuresOf([] { PumpFor(100); }).empty());
    EXPECT_GE(GetTickCount() - start, 90u);
    EXPECT_GT(echo.count, 1);
}

}  // namespace
