// Runs a program given on the command line and ends with its Windows exit
// code: crash_runner.exe <seconds> <program> [arguments...]. Wine's own exit
// status is the status of the Unix process, which can differ from the code a
// program gave TerminateProcess when several of its threads end together;
// the crash scripts read the code through this runner instead. A program
// still running after <seconds> is ended with code 124, as timeout(1) does.
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

namespace {

// Skips one argument of a Windows command line and the blanks after it.
const char* SkipArgument(const char* p) {
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p)
        if (*p == '"') quoted = !quoted;
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 125;
    const DWORD limitMs = DWORD(std::atoi(argv[1])) * 1000;
    char* commandLine = const_cast<char*>(SkipArgument(SkipArgument(GetCommandLineA())));

    // The program writes to the runner's own standard handles.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 126;
    CloseHandle(process.hThread);
    DWORD code = 124;
    if (WaitForSingleObject(process.hProcess, limitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 124);
    CloseHandle(process.hProcess);
    return int(code);
}
