// A library for the crash reporter's module tests: exports with source
// lines, exports of known machine code, a version resource, package
// resources, and its own reporter data as a TLDATA resource.
#include "tests/crashreport/testlib/TestLib.h"

// Its entry lies on this line of this file.
extern "C" int TestLibLine() { return __LINE__; }

// Hand-made code whose size the module reader estimates; kept in a section
// of its own so that no source line range of this file covers it.
asm(".section .text$probes,\"x\"\n"
    ".globl _SizeProbePlain\n"
    "_SizeProbePlain:\n"
    "  .byte 0x90, 0x90, 0xC3\n"  // nop, nop, ret: 2 bytes up to the return
    ".globl _SizeProbeFramed\n"
    "_SizeProbeFramed:\n"
    // push ebp; mov ebp, esp; pop ebp; nop; pop ebp; ret: the first pop is
    // not followed by a return, the second is: 6 bytes up to the return.
    "  .byte 0x55, 0x89, 0xE5, 0x5D, 0x90, 0x5D, 0xC3\n"
    ".text\n");
