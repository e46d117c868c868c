// Stands in for the system volume control in the mixer tests: it carries an
// icon, writes "started.txt" beside itself and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string marker = path;
    marker = marker.substr(0, marker.find_last_of('\\') + 1) + "started.txt";
    if (FILE* f = std::fopen(marker.c_str(), "wb")) {
        std::fprintf(f, "%s\n", GetCommandLineA());
        std::fclose(f);
    }
    return 0;
}
