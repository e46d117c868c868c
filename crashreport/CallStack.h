// The call stack of a report: a scan of raw stack memory for values that
// point just behind a call instruction, and the clean-up of the list.
#pragma once

#include <cstdint>

#include "crashreport/SharedState.h"

// The most of a stack that one scan reads (25,600 slots).
constexpr uint32_t CallStackScanLimit = 102400;

// A new list (the caller owns it): firstAddress (0 for none), then one
// entry per call instruction found from the slot at stackStart up to the
// slot at stackEnd, both included. Slots that lie inside copy (copySize
// bytes that lay at copyAddress) are read from it; every other read, and
// every read of code, goes to live memory and is checked first.
TTavrinStackList* BuildCallStack(uint32_t firstAddress, uint32_t stackStart, uint32_t stackEnd,
                                 const uint8_t* copy = nullptr, uint32_t copyAddress = 0,
                                 uint32_t copySize = 0);
// Clean-up of a finished list; BuildCallStack runs it last.
void FilterCallStack(TTavrinStackList* list, uint32_t firstAddress);

// The report's call-stack step: fills list from address, scanning from
// stackPointer up to the last dword below stackTop.
void ScanCallStack(TTavrinStackList* list, uint32_t address, uint32_t stackPointer, uint32_t stackTop,
                   const uint8_t* copy, uint32_t copyAddress, uint32_t copySize);
