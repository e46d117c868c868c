// A library without reporter data: the tests append blocks to copies of it
// and lend its code to hand-made debug tables.
#include <windows.h>

extern "C" __declspec(dllexport) int PlainLibValue(int x) { return x * 3 + 1; }
