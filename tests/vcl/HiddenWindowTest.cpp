// Hidden windows with closure procedures, and the exception boundary around
// real window procedures reached through SendMessage.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Wait.h"
#include "vcl/Boundary.h"
#include "vcl/HiddenWindow.h"
#include "vcl/SysUtils.h"

namespace {

// Private message numbers above WM_USER; each one picks one branch of TNotifier::WndProc.
const UINT kPing = WM_USER + 1;
const UINT kThrow = WM_USER + 2;
const UINT kAbort = WM_USER + 3;
const UINT kThrowStd = WM_USER + 4;
const UINT kFreeSelf = WM_USER + 5;
const UINT kOutOfMemory = WM_USER + 6;

// A component-like owner of a hidden window, as the MIDI player is.
class TNotifier : public TObject {
public:
    // AllocateHWnd creates a hidden window whose messages go to this object's WndProc.
    TNotifier() : Handle(AllocateHWnd(TWndMethod::Of<&TNotifier::WndProc>(this))) {}
    // Handle may already be null after kFreeSelf or a test's own DeallocateHWnd;
    // DeallocateHWnd(nullptr) is ignored.
    ~TNotifier() override { DeallocateHWnd(Handle); }

    void WndProc(TMessage& m) {
        // Every message is recorded before it is handled, including the ones that throw and the
        // destroy messages sent while the window is deallocated.
        Seen.push_back(m.Msg);
        switch (m.Msg) {
            case kPing:
                // For example, wParam 40 and lParam 2 give 42.
                m.Result = static_cast<LRESULT>(m.WParam + m.LParam);
                break;
            case kThrow:
                throw EConvertError("bad value");
            case kAbort:
                // The exception raised by Abort leaves WndProc and is swallowed at the boundary
                // without reaching the handler, as AbortIsSwallowedSilently checks.
                Abort();
            case kThrowStd:
                throw std::runtime_error("plain");
            case kOutOfMemory:
                throw std::bad_alloc();
            case kFreeSelf:
                // The window is destroyed from inside its own procedure, and Handle is cleared so
                // the destructor does not deallocate it a second time; the result 7 still reaches
                // the caller of SendMessage.
                DeallocateHWnd(Handle);
                Handle = nullptr;
                m.Result = 7;
                break;
            default:
                // Messages this class does not handle get default handling, which is how
                // WM_QUERYENDSESSION returns TRUE.
                DefaultHandling(Handle, m);
        }
    }

    HWND Handle;
    std::vector<UINT> Seen;
};

// Records what reaches the boundary handler and restores the previous one.
class BoundaryRecorder {
public:
    // SetBoundaryHandler returns the handler it replaces, so the destructor can reinstall it; the
    // recorder must outlive every guarded call that reports to it.
    BoundaryRecorder()
        : previous_(SetBoundaryHandler(
              [this](const std::exception_ptr& e) { Seen.push_back(DescribeException(e)); })) {}
    ~BoundaryRecorder() { SetBoundaryHandler(previous_); }
    std::vector<TExceptionDescription> Seen;

private:
    TBoundaryHandler previous_;
};

bool contains(const std::vector<UINT>& v, UINT msg) {
    for (UINT m : v)
        if (m == msg) return true;
    return false;
}

}  // namespace

TEST(HiddenWindow, ClosureAnswersSentMessagesAndUnhandledOnesGetDefaults) {
    TNotifier n;
    ASSERT_TRUE(IsWindow(n.Handle));
    EXPECT_FALSE(IsWindowVisible(n.Handle));
    EXPECT_EQ(SendMessageA(n.Handle, kPing, 40, 2), 42);
    // DefWindowProc agrees to end the session: TRUE.
    EXPECT_EQ(SendMessageA(n.Handle, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_TRUE(contains(n.Seen, WM_QUERYENDSESSION));
}

TEST(HiddenWindow, PostedMessagesArriveThroughTheMessageLoop) {
    TNotifier n;
    ASSERT_TRUE(PostMessageA(n.Handle, kPing, 1, 1));
    // A posted message arrives only when the loop runs, so the test pumps until WndProc has seen
    // it.
    EXPECT_TRUE(PumpUntil([&] { return contains(n.Seen, kPing); }));
}

TEST(HiddenWindow, DeallocateDeliversDestroyAndEndsTheWindow) {
    TNotifier n;
    HWND wnd = n.Handle;
    // Deallocating sends WM_DESTROY and ends with WM_NCDESTROY; Handle is cleared so the
    // destructor's call gets nullptr.
    DeallocateHWnd(wnd);
    n.Handle = nullptr;
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_TRUE(contains(n.Seen, WM_DESTROY));
    EXPECT_EQ(n.Seen.back(), static_cast<UINT>(WM_NCDESTROY));
    DeallocateHWnd(nullptr);  // ignored
}

TEST(HiddenWindow, MethodMayDeallocateItsOwnWindow) {
    TNotifier n;
    HWND wnd = n.Handle;
    EXPECT_EQ(SendMessageA(wnd, kFreeSelf, 0, 0), 7);
    EXPECT_FALSE(IsWindow(wnd));
}

TEST(HiddenWindow, UnassignedMethodLeavesEverythingToDefWindowProc) {
    // An empty method leaves every message to DefWindowProc.
    HWND wnd = AllocateHWnd(TWndMethod());
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(SendMessageA(wnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    DeallocateHWnd(wnd);
    EXPECT_FALSE(IsWindow(wnd));
}

TEST(Boundary, ExceptionInsideAWindowProcedureReachesTheHandler) {
    BoundaryRecorder recorder;
    TNotifier n;
    // Each throwing procedure makes SendMessage return 0, and each exception is reported once, in
    // the order it was thrown.
    EXPECT_EQ(SendMessageA(n.Handle, kThrow, 0, 0), 0);
    EXPECT_EQ(SendMessageA(n.Handle, kThrowStd, 0, 0), 0);
    EXPECT_EQ(SendMessageA(n.Handle, kOutOfMemory, 0, 0), 0);
    ASSERT_EQ(recorder.Seen.size(), 3u);
    EXPECT_EQ(recorder.Seen[0].ClassName, "EConvertError");
    EXPECT_EQ(recorder.Seen[0].Message, "bad value");
    // The standard library's exceptions arrive as the class library's.
    EXPECT_EQ(recorder.Seen[1].ClassName, "Exception");
    EXPECT_EQ(recorder.Seen[1].Message, "plain");
    EXPECT_EQ(recorder.Seen[2].ClassName, "EOutOfMemory");
    EXPECT_EQ(recorder.Seen[2].Message, "Out of memory");
    // The window still works after both.
    EXPECT_EQ(SendMessageA(n.Handle, kPing, 1, 2), 3);
}

TEST(Boundary, AbortIsSwallowedSilently) {
    BoundaryRecorder recorder;
    TNotifier n;
    EXPECT_EQ(SendMessageA(n.Handle, kAbort, 0, 0), 0);
    EXPECT_TRUE(recorder.Seen.empty());
}

TEST(Boundary, GuardedBodyGivesItsResultOrTheFallback) {
    BoundaryRecorder recorder;
    EXPECT_EQ(CallGuarded([] { return 5; }, -1), 5);
    // A thrown int is not an exception class, so it is reported as "Unknown exception" and the
    // fallback -1 is returned.
    EXPECT_EQ(CallGuarded([]() -> int { throw 42; }, -1), -1);
    ASSERT_EQ(recorder.Seen.size(), 1u);
    EXPECT_EQ(recorder.Seen[0].ClassName, "Unknown exception");
}

TEST(Boundary, FailingHandlerFallsBackToTheDefaultAndEmptyRestoresIt) {
    // This handler itself throws, and CallGuarded must keep that second exception from escaping.
    TBoundaryHandler previous =
        SetBoundaryHandler([](const std::exception_ptr&) { throw EAbort("handler"); });
    CallGuarded([] { throw Exception("first"); });  // must not escape
    // Passing nullptr installs the default handler again and hands back the throwing one, which
    // the next CallGuarded no longer reaches.
    TBoundaryHandler mine = SetBoundaryHandler(nullptr);
    EXPECT_TRUE(static_cast<bool>(mine));
    CallGuarded([] { throw Exception("to stderr"); });
    SetBoundaryHandler(previous);
}
