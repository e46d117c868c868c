// Crash program (console): threads that catch their own errors. A TThread's
// Execute catches the read error it raises, a CreateThread routine's
// catch-all takes an access violation, and a std::thread's function catches
// the class library's base class; each goes on after its handler. None of
// them is reported: no log, nothing on the standard output. Exit code 0
// when every thread went on after its handler.
#include <cstdio>
#include <thread>

#include "crashreport/Installation.h"

namespace {

volatile bool fileShort = true;
int* volatile nowhere = nullptr;

__attribute__((noinline)) void ReadTuning() {
    if (fileShort) throw EReadError("The tuning file ends early");
}

class TLoader : public TThread {
public:
    TLoader() : TThread(true) {}
    bool WentOn = false;

protected:
    void Execute() override {
        try {
            ReadTuning();
        } catch (const EReadError&) {}
        WentOn = true;
    }
};

DWORD WINAPI Probe(void*) {
    try {
        *nowhere = 1;
    } catch (...) {}
    return 7;
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    TLoader loader;
    loader.Resume();
    loader.WaitFor();
    HANDLE probe = CreateThread(nullptr, 0, Probe, nullptr, 0, nullptr);
    if (!probe || WaitForSingleObject(probe, 20000) != WAIT_OBJECT_0) return 4;
    DWORD code = 0;
    GetExitCodeThread(probe, &code);
    CloseHandle(probe);
    bool stdWentOn = false;
    std::thread reader([&stdWentOn] {
        try {
            ReadTuning();
        } catch (const Exception&) {}
        stdWentOn = true;
    });
    reader.join();
    if (loader.WentOn && !loader.FatalException() && code == 7 && stdWentOn) return 0;
    std::printf("a thread did not go on after its handler\n");
    return 3;
}
