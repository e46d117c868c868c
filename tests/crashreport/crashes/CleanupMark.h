// For the crash programs: proves that a fault unwound the faulting
// function. The mark's destructor, run only when the fault became an
// exception at its line, leaves the file "<program>.cleanup" beside the
// program for the suite to find.
#pragma once

#include <windows.h>

#include <string>

struct TCleanupMark {
    ~TCleanupMark() {
        char path[MAX_PATH + 1] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string name = path;
        name = name.substr(0, name.rfind('.')) + ".cleanup";
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};
