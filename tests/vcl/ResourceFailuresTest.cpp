// A system call that makes no handle raises EOutOfResources whose message
// keeps its text and then names the Win32 function and its error code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "vcl/Controls.h"
#include "vcl/HandleOwners.h"
#include "vcl/HiddenWindow.h"
#include "vcl/SysUtils.h"

namespace {

// A control whose window would subclass a system class that does not exist.
class TMissingClassControl : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        CreateSubClass(Params, "TunerNoSuchSystemClass");
    }
};

// A child control whose parent window is already gone.
class TOrphanControl : public TWinControl {
public:
    TOrphanControl(TComponent* owner, HWND goneParent) : TWinControl(owner), goneParent_(goneParent) {}

protected:
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        Params.Style |= WS_CHILD;
        Params.WndParent = goneParent_;
    }

private:
    HWND goneParent_;
};

// A window handle that no longer names a window.
HWND GoneWindow() {
    HWND wnd = AllocateHWnd(TWndMethod());
    DeallocateHWnd(wnd);
    return wnd;
}

struct FailureCase {
    const char* name;
    std::function<void()> fail;
    std::string text;          // the message's text before the failure's details
    const char* functionName;  // the Win32 function that failed
};

TEST(ResourceFailures, MessageNamesTheFunctionAndItsErrorCode) {
    const HWND goneWindow = GoneWindow();
    const FailureCase cases[] = {
        {"missing system class",
         [] {
             TMissingClassControl control(nullptr);
             control.HandleNeeded();
         },
         "Window class TunerNoSuchSystemClass is missing", "GetClassInfoA"},
        {"window whose parent is gone",
         [goneWindow] {
             TOrphanControl control(nullptr, goneWindow);
             control.HandleNeeded();
         },
         "Error creating window of TWinControl", "CreateWindowExA"},
        {"DC of a window that is gone", [goneWindow] { TWindowDC dc(goneWindow); }, "Out of system resources",
         "GetDC"},
        {"whole DC of a window that is gone", [goneWindow] { TWindowDC::OfWholeWindow(goneWindow); },
         "Out of system resources", "GetWindowDC"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        SetLastError(0);  // a code left by an earlier case must not pass for this one's
        try {
            c.fail();
            ADD_FAILURE() << "no exception";
            continue;
        } catch (const EOutOfResources& e) {
            message = e.Message;
        }
        const std::string start = c.text + " (" + c.functionName + " failed, error ";
        EXPECT_EQ(start, message.substr(0, start.size())) << message;
        if (message.compare(0, start.size(), start) == 0) {
            EXPECT_NE(0L, std::strtol(message.c_str() + start.size(), nullptr, 10)) << message;
        }
    }
}

}  // namespace
