// An allocation that fails on purpose, so that a test can show what a
// constructor or a step leaves behind when one of its allocations fails.
//
// While a TAllocationFailure lives, the Nth call of operator new from its
// start on throws std::bad_alloc, and every block made meanwhile is kept in
// a list until it is freed: what is still listed at the end was left behind.
// A test makes an object once for each N, 1, 2, ..., until no call failed.
//
// The replaced operator new and delete live in FailingAllocation.cpp, which
// a test program lists among its own sources: the shared support library
// leaves it out, so that other programs keep the standard ones.
#pragma once

class TAllocationFailure {
public:
    // failing 1: the first call fails.
    explicit TAllocationFailure(int failing);
    ~TAllocationFailure();
    TAllocationFailure(const TAllocationFailure&) = delete;
    TAllocationFailure& operator=(const TAllocationFailure&) = delete;

    // Whether the failing call came.
    bool Failed() const;
    // The blocks made since the start and not freed; -1 when more were made
    // than the list holds.
    int LiveBlocks() const;
};
