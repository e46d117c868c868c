// The call-stack scan: each call encoding over a stack of hand-made slots
// pointing into an executable page, the scan's bounds and unreadable
// pages, and real chains of calls in this program reported with their
// lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "crashreport/CallStack.h"
#include "tests/crashreport/ReporterFixture.h"
#include "vcl/Boundary.h"
#include "vcl/Forms.h"

namespace {

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Pages from VirtualAlloc, freed at the end of the test.
struct TPages {
    uint8_t* Base;
    explicit TPages(size_t size, DWORD protect = PAGE_EXECUTE_READWRITE)
        : Base(static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, protect))) {}
    ~TPages() { VirtualFree(Base, 0, MEM_RELEASE); }
    uint32_t At(size_t offset) const { return AddressOf(Base + offset); }
};

// A code page of no-operations with two calls, "call eax" at 0x10 and
// "call ecx" at 0x20: the addresses after them are return addresses.
struct TTwoCalls : TPages {
    TTwoCalls() : TPages(4096) {
        std::memset(Base, 0x90, 4096);
        Base[0x10] = 0xFF;
        Base[0x11] = 0xD0;
        Base[0x20] = 0xFF;
        Base[0x21] = 0xD1;
    }
    uint32_t AfterFirst() const { return At(0x12); }
    uint32_t AfterSecond() const { return At(0x22); }
};

std::vector<uint32_t> Addresses(const TTavrinStackList& list) {
    std::vector<uint32_t> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->Address);
    return out;
}

std::vector<uint32_t> Scan(const std::vector<uint32_t>& slots, uint32_t first = 0) {
    std::unique_ptr<TTavrinStackList> list(
        BuildCallStack(first, AddressOf(slots.data()), AddressOf(slots.data() + slots.size() - 1)));
    return Addresses(*list);
}

}  // namespace

TEST(CallStackScan, EachCallEncodingGivesTheAddressOfItsCall) {
    TPages code(4096);
    uint8_t* page = code.Base;
    std::memset(page, 0x90, 4096);
    // A readable import slot, a procedure entry (push ebp), a thunk that
    // starts with a call, and an import jump to the procedure.
    const uint32_t slot = code.At(0x800);
    std::memcpy(page + 0x800, &slot, 4);
    const uint32_t entry = code.At(0x900);
    page[0x900] = 0x55;
    const uint32_t thunk = code.At(0x920);
    page[0x920] = 0xE8;
    const uint32_t importJump = code.At(0x940);
    const uint32_t importSlot = code.At(0x960);
    page[0x940] = 0xFF;
    page[0x941] = 0x25;
    std::memcpy(page + 0x942, &importSlot, 4);
    std::memcpy(page + 0x960, &entry, 4);
    const uint32_t unreadable = 0x10;

    struct TRow {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t target;  // of a direct call (E8)
        int back;         // the entry lies this outer before R; 0 for none
        uint32_t before;  // an entry before it (the called procedure), or 0
    };
    auto le = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const TRow rows[] = {
        {"direct call", {0xE8}, entry, 5, entry},
        {"call register", {0xFF, 0xD3}, 0, 2, 0},
        {"call through a register", {0xFF, 0x16}, 0, 2, 0},
        {"through a register, 8-bit displacement", {0xFF, 0x53, 0x04}, 0, 3, 0},
        {"through a register, 32-bit displacement", {0xFF, 0x96, 0x10, 0x00, 0x00, 0x00}, 0, 6, 0},
        {"through the stack pointer", {0xFF, 0x14, 0x24}, 0, 3, 0},
        {"stack pointer, 8-bit displacement", {0xFF, 0x54, 0x24, 0x08}, 0, 4, 0},
        {"stack pointer, 32-bit displacement", {0xFF, 0x94, 0x24, 0x10, 0x00, 0x00, 0x00}, 0, 7, 0},
        {"absolute slot", join({0xFF, 0x15}, le(slot)), 0, 6, 0},
        {"direct call into an import jump", {0xE8}, importJump, 5, entry},
        {"direct call into a thunk that calls", {0xE8}, thunk, 5, 0},
        {"absolute slot not readable", join({0xFF, 0x15}, le(unreadable)), 0, 0, 0},
        {"call register with a foreign register code", {0xFF, 0xD8}, 0, 0, 0},
        {"through a register, 8-bit, ESP code", {0xFF, 0x54, 0x04}, 0, 0, 0},
    };
    size_t offset = 0x10;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> bytes = row.bytes;
        const uint32_t start = code.At(offset);
        if (row.target) bytes = join(bytes, le(row.target - (start + 5)));
        std::memcpy(page + offset, bytes.data(), bytes.size());
        const uint32_t r = start + uint32_t(bytes.size());
        offset += 0x20;
        std::vector<uint32_t> expected;
        if (row.before) expected.push_back(row.before);
        if (row.back) expected.push_back(r - uint32_t(row.back));
        // A zero slot on each side: neither gives an entry.
        EXPECT_EQ(Scan({0, r, 0}), expected);
    }
}

TEST(CallStackScan, TheScanEndsAfter100KbAndOnlyStartsWhenStartLiesBelowEnd) {
    const TTwoCalls code;
    const uint32_t inner = code.AfterFirst(), outer = code.AfterSecond();
    TPages stack(200 * 1024, PAGE_READWRITE);
    auto* slots = reinterpret_cast<uint32_t*>(stack.Base);
    slots[90 * 1024 / 4] = inner;
    slots[150 * 1024 / 4] = outer;
    const uint32_t top = stack.At(200 * 1024 - 4);
    std::unique_ptr<TTavrinStackList> list(BuildCallStack(0, stack.At(0), top));
    EXPECT_EQ(Addresses(*list), std::vector<uint32_t>{inner - 2});

    list.reset(BuildCallStack(0x1234, top, stack.At(0)));
    EXPECT_EQ(Addresses(*list), std::vector<uint32_t>{0x1234});
}

TEST(CallStackScan, ANoAccessPageIsSkippedAndTheSlotsBeyondItAreRead) {
    const TTwoCalls code;
    TPages stack(3 * 4096, PAGE_READWRITE);
    reinterpret_cast<uint32_t*>(stack.Base)[1000] = code.AfterFirst();
    reinterpret_cast<uint32_t*>(stack.Base + 2 * 4096)[3] = code.AfterSecond();
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(stack.Base + 4096, 4096, PAGE_NOACCESS, &old));
    std::unique_ptr<TTavrinStackList> list(BuildCallStack(0, stack.At(0), stack.At(3 * 4096 - 4)));
    EXPECT_EQ(Addresses(*list), (std::vector<uint32_t>{code.At(0x10), code.At(0x20)}));
}

TEST(CallStackScan, SlotsInsideTheCopyAreReadFromItUnderTheirOriginalAddresses) {
    const TTwoCalls code;
    const uint32_t r = code.AfterFirst();
    std::vector<uint32_t> live(64, 0), copy(64, 0);
    copy[10] = r;  // overwritten in the live stack since the copy
    std::unique_ptr<TTavrinStackList> list(BuildCallStack(0, AddressOf(live.data()), AddressOf(&live[63]),
                                                          reinterpret_cast<const uint8_t*>(copy.data()),
                                                          AddressOf(live.data()), 64 * 4));
    EXPECT_EQ(Addresses(*list), std::vector<uint32_t>{r - 2});
    list.reset(BuildCallStack(0, AddressOf(live.data()), AddressOf(&live[63])));
    EXPECT_TRUE(Addresses(*list).empty());
}

// --- Real calls of this program ---------------------------------------------------------------

namespace {

volatile int sink = 0;
int throwLine = 0, bLine = 0, aLine = 0, callerLine = 0;

__attribute__((noinline)) uint32_t ReturnAddressOfCaller() {
    ++sink;
    return AddressOf(__builtin_return_address(0));
}

__attribute__((noinline)) uint32_t CallSite() {
    uint32_t r = ReturnAddressOfCaller();
    ++sink;
    return r;
}

__attribute__((noinline)) void C() {
    ++sink;
    if (sink > 0) {
        throwLine = __LINE__ + 1;
        throw EConvertError("raised in C");
    }
}
__attribute__((noinline)) void B() {
    bLine = __LINE__ + 1;
    C();
    ++sink;
}
__attribute__((noinline)) void A() {
    aLine = __LINE__ + 1;
    B();
    ++sink;
}

struct TRow {
    uint32_t Address;
    AnsiString Unit;
    int Line;
};
std::vector<TRow> reported;

void RecordShownRows(TTavrinStackList* list) {
    reported.clear();
    for (int i = 0; i < list->Count(); ++i) {
        const TTavrinDebugInfo* d = list->GetItem(i);
        if (d->DebugDetail >= ddProcedure) reported.push_back({d->Address, d->UnitName, d->LineNumber});
    }
}

AnsiString RecordStackBody(const TReportInput& input, TDuplicateValues& values) {
    if (input.CallStack) RecordShownRows(input.CallStack);
    return MinimalBuildLogBody(input, values);
}

// The index of the first row of this file with line, from index from on; -1 when none.
int FindLine(int line, size_t from = 0) {
    for (size_t i = from; i < reported.size(); ++i)
        if (reported[i].Line == line && reported[i].Unit.find("CallStackTest") != AnsiString::npos)
            return int(i);
    return -1;
}

AnsiString Rows() {
    AnsiString text;
    for (const TRow& row : reported)
        text += IntToHex(row.Address, 8) + " " + row.Unit + " " + IntToStr(row.Line) + "\n";
    return text;
}

}  // namespace

TEST(CallStackScan, AReturnAddressInNeighbouringSlotsIsListedOnce) {
    const uint32_t r = CallSite();
    std::vector<uint32_t> slots{0, r, r, 0};
    std::unique_ptr<TTavrinStackList> list(BuildCallStack(0, AddressOf(slots.data()), AddressOf(&slots[3])));
    RecordShownRows(list.get());
    int calls = 0;
    for (const TRow& row : reported) calls += row.Address == r - 5;
    EXPECT_EQ(calls, 1) << Rows();
    EXPECT_EQ(list->Count(), 4) << "the stale pair stays in the list, unshown";
}

namespace {

// A window of the program that the report brings back from its minimised
// state, and that raises and handles an exception of its own as it comes
// back: in the raising thread, before the report's scan.
class TRestoredForm : public TForm {
public:
    using TForm::TForm;
    int Restores = 0;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == SC_RESTORE) {
            ++Restores;
            try {
                throw EConvertError("handled as the window comes back");
            } catch (const EConvertError&) {}
        }
        TForm::WndProc(Message);
    }
};

}  // namespace

// Also when the raising thread raises and handles another exception while
// its report is being made: the report keeps the first one's stack.
TEST_F(ReporterTest, AThrowReportsItsLineThenTheCallersLinesInOrder) {
    ReportSteps.BuildCallStack = ScanCallStack;
    ReportSteps.BuildLogBody = RecordStackBody;
    for (const bool handledMeanwhile : {false, true}) {
        SCOPED_TRACE(handledMeanwhile ? "an exception handled meanwhile" : "alone");
        TRestoredForm* form = nullptr;
        if (handledMeanwhile) {
            form = new TRestoredForm(Application);
            form->Show();
            ShowWindow(form->Handle(), SW_MINIMIZE);
        }
        reported.clear();
        CallGuarded([] {
            callerLine = __LINE__ + 1;
            A();
            ++sink;
        });
        if (form) {
            EXPECT_EQ(form->Restores, 1);
            form->Free();
        }
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported[0].Line, throwLine) << Rows();
        EXPECT_NE(reported[0].Unit.find("CallStackTest"), AnsiString::npos) << Rows();
        const int b = FindLine(bLine, 1);
        const int a = b < 0 ? -1 : FindLine(aLine, size_t(b) + 1);
        const int caller = a < 0 ? -1 : FindLine(callerLine, size_t(a) + 1);
        EXPECT_GT(b, 0) << Rows();
        EXPECT_GT(a, b) << Rows();
        EXPECT_GT(caller, a) << Rows();
    }
}

TEST_F(ReporterTest, TheCurrentCallStackHoldsItsCallersLine) {
    ReportSteps.BuildCallStack = ScanCallStack;
    callerLine = __LINE__ + 1;
    std::unique_ptr<TTavrinStackList> list(GetCurrentCallStack());
    RecordShownRows(list.get());
    EXPECT_GE(FindLine(callerLine), 0) << Rows();
}

namespace {

// Where the failing step's row kept its text: a block large enough to have
// pages of its own, which the heap gives back to the system when it is
// freed.
const char* failingStepText = nullptr;

void FailingCallStack(TTavrinStackList* list, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t,
                      uint32_t) {
    auto row = std::make_unique<TTavrinDebugInfo>();
    row->ProcedureName.assign(4 << 20, 'x');
    failingStepText = row->ProcedureName.data();
    list->Add(row.release());
    throw std::bad_alloc();
}

bool IsCommitted(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(address, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT;
}

}  // namespace

// A call-stack step that fails halfway leaves nothing behind: the list it
// was filling goes with its rows.
TEST_F(ReporterTest, AFailingCallStackStepLeavesNoListBehind) {
    ReportSteps.BuildCallStack = FailingCallStack;
    EXPECT_THROW(GetCurrentCallStack(), std::bad_alloc);
    ASSERT_NE(failingStepText, nullptr);
    EXPECT_FALSE(IsCommitted(failingStepText)) << "the list and its row were left behind";
}

TEST(CallStackScan, AFullCopyOfReturnAddressesIsScannedWhole) {
    // Every slot of 100 KB a return address with source lines: the most
    // work a scan can meet. The time it takes is printed as a figure; a
    // scan that grew slow beyond reason would meet the test's own limit.
    std::vector<uint32_t> copy(CallStackScanLimit / 4, CallSite());
    const uint32_t base = 0x10000000;  // the copy's original place; never read live
    const DWORD start = GetTickCount();
    std::unique_ptr<TTavrinStackList> list(BuildCallStack(0, base, base + CallStackScanLimit - 4,
                                                          reinterpret_cast<const uint8_t*>(copy.data()), base,
                                                          CallStackScanLimit));
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(list->Count(), 2 * int(copy.size()));
    std::printf("call stack of a full 100 KB copy: %lu ms\n", static_cast<unsigned long>(elapsed));
}
