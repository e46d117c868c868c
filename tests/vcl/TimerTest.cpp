// TTimer: ticks while enabled with a handler and a non-zero interval; any
// of the three assigned again re-arms it; a timer freed inside its own
// OnTimer ends quietly.
#include <gtest/gtest.h>

#include <memory>

#include "tests/vcl/FormTestSupport.h"
#include "vcl/ExtCtrls.h"

namespace {

// Handler target for the timer tests: it counts ticks and keeps the last sender, and when
// freeOnTick is set it deletes the timer that called it, with freed showing that the delete ran.
struct TTicks : TObject {
    void Tick(TObject* sender) {
        ++count;
        last = sender;
        if (freeOnTick) {
            // The sender is the timer itself, so after this line the timer is gone and nothing
            // here may touch it again.
            delete static_cast<TTimer*>(sender);
            freed = true;
        }
    }
    int count = 0;
    TObject* last = nullptr;
    bool freeOnTick = false;
    bool freed = false;
};

TEST(Timer, TicksOnlyWhileEnabledWithHandlerAndInterval) {
    TTicks ticks;
    std::unique_ptr<TTimer> timer(new TTimer(nullptr));
    timer->SetInterval(10);
    // There is an interval but no handler yet, so 60 ms of pumping must give no ticks.
    PumpFor(60);
    EXPECT_EQ(ticks.count, 0) << "no handler, no ticks";

    timer->SetOnTimer(TNotifyEvent::Of<&TTicks::Tick>(&ticks));
    EXPECT_TRUE(PumpUntil([&] { return ticks.count >= 3; }));
    EXPECT_EQ(ticks.last, timer.get());

    timer->SetEnabled(false);
    // The first 20 ms let any tick already due come through before the count is taken; the next 80
    // ms must then add none.
    PumpFor(20);
    int stopped = ticks.count;
    PumpFor(80);
    EXPECT_EQ(ticks.count, stopped);

    timer->SetInterval(0);
    timer->SetEnabled(true);
    PumpFor(80);
    EXPECT_EQ(ticks.count, stopped) << "interval 0 never ticks";

    timer->SetInterval(10);
    EXPECT_TRUE(PumpUntil([&] { return ticks.count > stopped; }));
}

TEST(Timer, MayBeFreedInsideItsOwnOnTimer) {
    TTicks doomed;
    doomed.freeOnTick = true;
    TTicks other;
    // Held by a raw pointer because its own handler deletes it.
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(10);
    timer->SetOnTimer(TNotifyEvent::Of<&TTicks::Tick>(&doomed));
    // A second timer keeps ticking after the first is freed, so the pump is shown to go on; the
    // first timer's count of 1 shows it never fires again.
    std::unique_ptr<TTimer> witness(new TTimer(nullptr));
    witness->SetInterval(10);
    witness->SetOnTimer(TNotifyEvent::Of<&TTicks::Tick>(&other));

    EXPECT_TRUE(PumpUntil([&] { return doomed.freed && other.count >= 5; }));
    EXPECT_EQ(doomed.count, 1);
}

TEST(Timer, OwnedTimerGoesWithItsOwner) {
    TTicks ticks;
    auto* owner = new TComponent(nullptr);
    auto* timer = new TTimer(owner);
    timer->SetInterval(10);
    timer->SetOnTimer(TNotifyEvent::Of<&TTicks::Tick>(&ticks));
    // The owner takes the timer with it, so the ticks counter on the stack is never reached.
    delete owner;
    PumpFor(60);
    EXPECT_EQ(ticks.count, 0);
}

}  // namespace
