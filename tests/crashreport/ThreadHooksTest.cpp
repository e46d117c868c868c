// Thread hooks in this program: CreateThread's flags, the thread records
// with their creator-stack copies, and the Execute slot patch.
#include <gtest/gtest.h>

#include "crashreport/CodePatches.h"
#include "crashreport/ThreadRecords.h"
#include "crashreport/ThreadHooks.h"
#include "tests/crashreport/ReporterFixture.h"

namespace {

// Counts the CountAndWait routines that have begun; each test sets it back to 0 before starting a
// thread, so WaitStarted sees only that thread.
volatile LONG started = 0;
// Manual-reset event that holds every CountAndWait thread until the test sets it; each test
// creates and closes its own.
HANDLE release = nullptr;

// Marks itself started, then blocks on release for at most 10 s; the fixed result 5 lets a test
// check that the routine's return value becomes the exit code.
DWORD WINAPI CountAndWait(void*) {
    InterlockedIncrement(&started);
    WaitForSingleObject(release, 10000);
    return 5;
}

// Polls in 10 ms steps and returns as soon as count is reached; with ms = 300 that is 30 polls,
// then one last check after the loop.
bool WaitStarted(LONG count, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 10) {
        if (started >= count) return true;
        Sleep(10);
    }
    return started >= count;
}

// Whether the record of id exists, and whether it holds a creator stack.
bool RecordOf(DWORD id, bool& hasCreatorStack) {
    // The lock is held from FindByThreadID through both GetItem reads, so the found index is read
    // under that same lock.
    TTavrinThreadsList* list = TavrinThreadsList();
    list->Lock();
    int i = list->FindByThreadID(id);
    hasCreatorStack = i >= 0 && list->GetItem(i)->CreatorStack && list->GetItem(i)->CreatorStackSize > 0;
    list->Unlock();
    return i >= 0;
}

}  // namespace

TEST(ReporterThreads, CreateThreadFlags) {
    struct TRow {
        const char* name;
        DWORD flags;
        bool runsAtOnce;
    };
    const TRow rows[] = {
        {"no flags", 0, true},
        {"CREATE_SUSPENDED", CREATE_SUSPENDED, false},
        {"STACK_SIZE_PARAM_IS_A_RESERVATION alone", STACK_SIZE_PARAM_IS_A_RESERVATION, true},
    };
    release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        started = 0;
        ResetEvent(release);
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 64 * 1024, CountAndWait, nullptr, row.flags, &id);
        ASSERT_NE(thread, nullptr);
        // A suspended thread gets only 300 ms to show that it has not started, which keeps the
        // failing-to-start case short.
        EXPECT_EQ(WaitStarted(1, row.runsAtOnce ? 5000 : 300), row.runsAtOnce);
        if (!row.runsAtOnce) {
            // ResumeThread answers DWORD(-1) when it fails.
            EXPECT_NE(ResumeThread(thread), DWORD(-1));
            EXPECT_TRUE(WaitStarted(1, 5000)) << "runs once resumed";
        }
        // Release must come before the wait below: otherwise the routine would sit on its 10 s
        // wait and the 5 s join would time out.
        SetEvent(release);
        EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(code, 5u) << "the routine's result is the exit code";
        CloseHandle(thread);
    }
    CloseHandle(release);
}

TEST(ReporterThreads, ARecordAndItsCreatorStackLiveAsLongAsTheThread) {
    release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    started = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, CountAndWait, nullptr, 0, &id);
    ASSERT_NE(thread, nullptr);
    // Waiting until the routine has begun ensures the record is looked up while the thread is
    // still running.
    ASSERT_TRUE(WaitStarted(1, 5000));
    bool creatorStack = false;
    EXPECT_TRUE(RecordOf(id, creatorStack));
    EXPECT_TRUE(creatorStack);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    // The thread has already ended, since the join above succeeded.
    EXPECT_FALSE(RecordOf(id, creatorStack)) << "dropped when the routine ended";
    CloseHandle(release);
}

namespace {

class TPatchProbe : public TThread {
public:
    TPatchProbe() : TThread(true) {}
    bool Ran = false;

protected:
    void Execute() override { Ran = true; }
};

}  // namespace

TEST(ReporterThreads, TheExecuteSlotIsPatchedOncePerClassAndPutBack) {
    TPatchProbe first;
    // The object's first word is read as its method table; a second TPatchProbe shares that same
    // table, which the checks on second rely on.
    void** table = *reinterpret_cast<void***>(&first);
    const int slot = TThread::ExecuteSlot();
    // Read before Resume, because starting the thread replaces this entry.
    void* own = table[slot];
    first.Resume();
    first.WaitFor();
    EXPECT_TRUE(first.Ran);
    void* wrapper = reinterpret_cast<void*>(&ThreadExecuteWrapper);
    EXPECT_EQ(table[slot], wrapper) << "patched as the thread started";
    // A second patch answers the entry from before the first.
    EXPECT_EQ(HookVirtualMethod(table, slot, wrapper), own);
    TPatchProbe second;
    second.Resume();
    second.WaitFor();
    EXPECT_TRUE(second.Ran);
    EXPECT_EQ(OriginalVirtualMethod(table, slot), own);
    // Shutdown of the patching puts the slot back.
    EndHooks();
    EXPECT_EQ(table[slot], own);
    // Patching is switched back on so later tests run with the hooks in place.
    StartHooks();
}
