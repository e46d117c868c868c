// Crash program (window) for the restart: started in a folder, it moves
// to another one, asks for a restart and reports an error; the restarted
// process writes its working folder and command line to "restarted.txt"
// in the folder named by its parameter and ends. The marker file
// "restart.marker" there ends the chain. The first process ends with 1.
#include <string>

#include "crashreport/Installation.h"
#include "vcl/SysUtils.h"

int main(int argc, char** argv) {
    if (!IsTavrinLogInstalled() || argc < 2) return 2;
    const std::string folder = argv[1];
    const std::string marker = folder + "\\restart.marker";
    if (FileExists(marker)) {
        const std::string text = GetCurrentDir() + "\n" + GetCommandLineA();
        HANDLE file = CreateFileA((folder + "\\restarted.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
        CloseHandle(file);
        return 0;
    }
    HANDLE file =
        CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(file);
    char windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    SetCurrentDirectoryA(windows);
    CurrentTavrinLogOptions()->SetShowExceptionDialog(false);  // no user to close a dialog
    ForceApplicationTermination(tbRestart);
    StandardTavrinError("The tuner restarts");
    return 3;
}
