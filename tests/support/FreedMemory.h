// Freed memory closed to every access while a test watches, so that a use
// after free faults at the first touch every time instead of reading stale
// data by luck.
//
// While a TFreedMemoryWatch lives, every block the program makes through
// operator new gets pages of its own, and when such a block is freed its
// pages are closed to reading and writing and kept from reuse until the
// watch ends. A fault meanwhile ends the program at once with a line on
// stderr naming the address (no debugger is waited for). Blocks made before
// the watch are freed as usual.
//
// The replaced operator new and delete live in FreedMemory.cpp, which a test
// program lists among its own sources: the shared support library leaves it
// out, so that other programs keep the standard ones.
#pragma once

class TFreedMemoryWatch {
public:
    TFreedMemoryWatch();
    ~TFreedMemoryWatch();
    TFreedMemoryWatch(const TFreedMemoryWatch&) = delete;
    TFreedMemoryWatch& operator=(const TFreedMemoryWatch&) = delete;
};
