// Stands in for a browser in the launcher's tests: appends its command line
// to "launches.txt" beside itself and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string log = path;
    log = log.substr(0, log.find_last_of('\\') + 1) + "launches.txt";
    // Two probes started together would both write at the old end of the
    // file, one line over the other: each appends in turn.
    HANDLE turn = CreateMutexA(nullptr, FALSE, "TunerLaunchProbeLog");
    const bool held = turn && WaitForSingleObject(turn, 10000) == WAIT_OBJECT_0;
    if (FILE* f = std::fopen(log.c_str(), "ab")) {
        std::fprintf(f, "%s\n", GetCommandLineA());
        std::fclose(f);
    }
    if (held) ReleaseMutex(turn);
    if (turn) CloseHandle(turn);
    return 0;
}
