// A program that holds a single-instance guard, for the guard's tests:
//   guard_probe.exe <marker> <log file> [arguments...]
// The first instance logs every command line it receives, one per line,
// and ends when one of them holds "stop" (or after a minute). A later
// instance hands over its command line and ends with exit code 2.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/SingleInstance.h"
#include "vcl/Forms.h"

namespace {

struct TLog : TObject {
    std::string path;
    bool stop = false;
    void Received(TObject*, const char* CommandLine) {
        if (FILE* f = std::fopen(path.c_str(), "ab")) {
            std::fprintf(f, "%s\n", CommandLine);
            std::fclose(f);
        }
        if (std::strstr(CommandLine, "stop")) stop = true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    TLog log;
    log.path = argv[2];
    TSingleAppInstance guard(nullptr);
    guard.SetMarker(argv[1]);
    guard.OnReceiveCommandLine = TReceiveCommandLineEvent::Of<&TLog::Received>(&log);
    guard.SetEnabled(true);
    if (!TSingleAppInstance::OwnsMapping()) return 2;
    const DWORD end = GetTickCount() + 60000;
    while (!log.stop && static_cast<LONG>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    return log.stop ? 0 : 3;
}
