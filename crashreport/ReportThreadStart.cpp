// The start of a report thread (see ReportThreadStart.h).
#include "crashreport/ReportThreadStart.h"

#include <cstdlib>
#include <cstring>

#include "crashreport/Options.h"
#include "vcl/SysUtils.h"

void TouchReportHeaps() {
    // Returns only once the process heap grants and frees a block; if the allocation fails,
    // nothing is freed.
    if (void* block = HeapAlloc(GetProcessHeap(), 0, 16)) HeapFree(GetProcessHeap(), 0, block);
    // free accepts the null that a failed malloc gives.
    std::free(std::malloc(16));
}

bool ReportThreadStartOverdue(bool started, DWORD startTicks) {
    // Unsigned subtraction survives the tick counter's wrap: startTicks 0xFFFFFF00 and now 0x100
    // give 0x200, 512 ms.
    return !started && GetTickCount() - startTicks >= ReportThreadStartLimitMs;
}

namespace {

// Appends text to a fixed buffer, cutting what does not fit.
void Append(char* buffer, size_t size, size_t& used, const char* text, size_t length) {
    if (used >= size) return;
    // Cuts the text so that used never passes size.
    if (length > size - used) length = size - used;
    std::memcpy(buffer + used, text, length);
    used += length;
}

}  // namespace

void EndUnreported(TObject* object, DWORD fallbackCode) {
    DWORD code = fallbackCode;
    // The object's first pointer must be readable before any virtual call goes through it.
    if (object && IsReadableMemory(object, sizeof(void*))) {
        if (object->InheritsFrom(&EExternal::ClassInfo)) {
            const EXCEPTION_RECORD* record = static_cast<EExternal*>(object)->ExceptionRecord;
            if (record && IsReadableMemory(record, sizeof *record)) code = record->ExceptionCode;
        }
        HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
        if (out && out != INVALID_HANDLE_VALUE) {
            char line[512];
            size_t used = 0;
            const char* name = object->ClassType()->Name;
            // Two bytes are held back so that the closing "\r\n" always fits, even when the name
            // and message fill the rest.
            Append(line, sizeof line - 2, used, name, std::strlen(name));
            if (object->InheritsFrom(&Exception::ClassInfo)) {
                const AnsiString& message = static_cast<Exception*>(object)->Message;
                Append(line, sizeof line - 2, used, ": ", 2);
                Append(line, sizeof line - 2, used, message.data(), message.size());
            }
            Append(line, sizeof line, used, "\r\n", 2);
            DWORD written = 0;
            WriteFile(out, line, DWORD(used), &written, nullptr);
        }
    }
    TerminateProcess(GetCurrentProcess(), code);
    // Keeps the noreturn promise should termination come back.
    for (;;) Sleep(INFINITE);
}
