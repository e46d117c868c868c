// Another program that uses a file, for the save tests:
//   file_user_probe.exe hold <file> <access r|rw> <share r|rw> <ready event> <release event>
// opens the file as an editor or a search tool does (read, or read and
// write, sharing reading or reading and writing), sets the ready event and
// keeps it open until the release event is set (or a minute has passed).
//   file_user_probe.exe save <file> <letter> <count> <go event>
// saves the settings file as the program does, count times once the go
// event is set: key "line" of section "text" is a run of the letter, the
// longer the later the letter ("a": 10000, "b": 20000, ...). What it reads
// there first must be such a run, whole, or nothing.
// Exit code 0, or 1 with the reason on the error output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vcl/HandleOwners.h"
#include "vcl/IniFiles.h"

namespace {

// The line a copy saves: the longer, the later its letter, so that a text
// written over a longer one shows if it is read half done.
AnsiString SavedLine(char letter) { return AnsiString(size_t(10000 * (letter - 'a' + 1)), letter); }

int hold(const char* file, bool write, bool shareWrite, const char* ready, const char* release) {
    const TKernelHandle held(CreateFileA(file, GENERIC_READ | (write ? GENERIC_WRITE : 0),
                                         FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0), nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held) {
        std::fprintf(stderr, "cannot open %s (error %lu)\n", file, GetLastError());
        return 1;
    }
    const TKernelHandle readyEvent(OpenEventA(EVENT_MODIFY_STATE, FALSE, ready));
    const TKernelHandle releaseEvent(OpenEventA(SYNCHRONIZE, FALSE, release));
    if (!readyEvent || !releaseEvent) return 1;
    SetEvent(readyEvent.Get());
    return WaitForSingleObject(releaseEvent.Get(), 60000) == WAIT_OBJECT_0 ? 0 : 1;
}

int save(const char* file, char letter, int count, const char* go) {
    const TKernelHandle goEvent(OpenEventA(SYNCHRONIZE, FALSE, go));
    if (!goEvent || WaitForSingleObject(goEvent.Get(), 60000) != WAIT_OBJECT_0) return 1;
    try {
        for (int i = 0; i < count; ++i) {
            TIniFile settings(file);
            // What another copy saved, seen whole or not at all.
            const AnsiString seen = settings.ReadString("text", "line", "");
            if (!seen.empty() && seen != SavedLine(seen[0])) {
                std::fprintf(stderr, "read a text half written: %u bytes\n", unsigned(seen.size()));
                return 1;
            }
            settings.WriteString("text", "line", SavedLine(letter));
            settings.UpdateFile();
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "hold") == 0)
        return hold(argv[2], std::strcmp(argv[3], "rw") == 0, std::strcmp(argv[4], "rw") == 0, argv[5],
                    argv[6]);
    if (argc == 6 && std::strcmp(argv[1], "save") == 0)
        return save(argv[2], argv[3][0], std::atoi(argv[4]), argv[5]);
    return 2;
}
