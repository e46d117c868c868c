// A program for the form tests whose controls free themselves in their own
// handlers, run under Wine's heap check, one case per argument:
//   second-thread  the main thread has put a free off; then a control on a
//                  second thread frees itself in its handler, and the main
//                  thread dispatches its messages before that handler ends;
//   after-thread   a second thread puts a free off first and ends; then a
//                  control on the main thread frees itself in its handler;
//   deep           a control frees itself in a handler nested 150 handlers
//                  deep, each running a control of its own.
// Exit code: 0 when each control went after its handler had returned, 1
// when one went while its handler still ran, 2 when one was never freed, 3
// for an unknown case.
#include <atomic>
#include <cstring>
#include <functional>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/HandleOwners.h"
#include "vcl/MessageWait.h"

namespace {

constexpr DWORD LimitMs = 5000;

// A panel that notes its end in a flag that outlives it.
class TWatchedPanel : public TPanel {
public:
    explicit TWatchedPanel(std::atomic<bool>* freed) : TPanel(nullptr), freed_(freed) {}
    ~TWatchedPanel() override { *freed_ = true; }
    std::atomic<bool>* Freed() const { return freed_; }

private:
    std::atomic<bool>* freed_;
};

// What the handlers below saw, across threads.
std::atomic<bool> freedWhileRunning{false};
std::atomic<bool> neverFreed{false};

// Frees the sender, runs what comes after in the handler, then sees whether
// the sender is still there.
using TAfterFree = void (*)();
struct THandler : TObject {
    explicit THandler(TAfterFree after = nullptr) : after_(after) {}
    void FreeSender(TObject* Sender) {
        auto* panel = static_cast<TWatchedPanel*>(Sender);
        std::atomic<bool>* freed = panel->Freed();
        panel->Free();
        if (after_) after_();
        if (*freed) freedWhileRunning = true;
    }
    TAfterFree after_;
};

// A panel freed by its own handler; answers whether it went once the
// thread ran its messages with pump.
bool FreeInOwnHandler(bool (*pump)(const std::function<bool()>&), TAfterFree after = nullptr) {
    std::atomic<bool> freed{false};
    auto* panel = new TWatchedPanel(&freed);
    THandler handler(after);
    panel->OnClick = TNotifyEvent::Of<&THandler::FreeSender>(&handler);
    panel->OnClick(panel);
    return pump([&] { return freed.load(); });
}

bool PumpMain(const std::function<bool()>& done) { return ProcessMessagesUntil(done, LimitMs); }

// A worker thread's plain message loop, bounded.
bool PumpWorker(const std::function<bool()>& done) {
    const DWORD end = GetTickCount() + LimitMs;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// The second thread's handler waits while the main thread dispatches.
TKernelHandle askedFree(CreateEventA(nullptr, TRUE, FALSE, nullptr));
TKernelHandle mainDispatched(CreateEventA(nullptr, TRUE, FALSE, nullptr));
void HoldWhileMainDispatches() {
    SetEvent(askedFree.Get());
    WaitForSingleObject(mainDispatched.Get(), LimitMs);
}

DWORD WINAPI SecondThreadFree(void* hold) {
    if (!FreeInOwnHandler(PumpWorker, hold ? HoldWhileMainDispatches : nullptr)) neverFreed = true;
    return 0;
}

void RunOnSecondThread(bool hold) {
    TKernelHandle thread(CreateThread(nullptr, 0, SecondThreadFree, hold ? &hold : nullptr, 0, nullptr));
    if (hold) {
        // Whatever the second thread's free posted to this thread waits by now:
        // it is dispatched while that thread's handler still runs.
        WaitForSingleObject(askedFree.Get(), LimitMs);
        while (HandleThreadMessage() == msHandled) {}
        SetEvent(mainDispatched.Get());
    }
    WaitForSingleObject(thread.Get(), 2 * LimitMs);
}

// Handlers nested Depth deep, each of a panel of its own (two running
// objects a level); the innermost panel frees itself.
struct TNesting : TObject {
    static constexpr int Depth = 150;
    TNesting() {
        for (int i = 0; i < Depth; ++i) {
            panels[i] = new TWatchedPanel(&freed[i]);
            panels[i]->SetTag(i);
            panels[i]->OnClick = TNotifyEvent::Of<&TNesting::Click>(this);
        }
    }
    void Click(TObject* Sender) {
        const int level = static_cast<TPanel*>(Sender)->Tag();
        if (level + 1 < Depth)
            panels[level + 1]->OnClick(panels[level + 1]);
        else
            innermost.FreeSender(Sender);
    }
    TWatchedPanel* panels[Depth];
    std::atomic<bool> freed[Depth] = {};
    THandler innermost;
};

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "";
    if (std::strcmp(name, "second-thread") == 0) {
        if (!FreeInOwnHandler(PumpMain)) return 2;
        RunOnSecondThread(true);
    } else if (std::strcmp(name, "after-thread") == 0) {
        RunOnSecondThread(false);
        if (!FreeInOwnHandler(PumpMain)) return 2;
    } else if (std::strcmp(name, "deep") == 0) {
        TNesting nesting;
        nesting.panels[0]->OnClick(nesting.panels[0]);
        const int last = TNesting::Depth - 1;
        if (!PumpMain([&] { return nesting.freed[last].load(); })) return 2;
        for (int i = 0; i < last; ++i) nesting.panels[i]->Free();
    } else {
        return 3;
    }
    if (freedWhileRunning) return 1;
    if (neverFreed) return 2;
    return 0;
}
