// The multimedia functions' object: while the sound drivers load on their
// own thread at the start, no other thread asks the sound system anything.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"
#include "vcl/WinMM.h"

namespace {

// Stands in for the sound system: notes each question with the thread that
// asked it, and holds the first question until the test lets it go.
class THeldSoundSystem : public TWinMM {
public:
    THeldSoundSystem() : previous_(SetWinMM(this)) {}
    ~THeldSoundSystem() override { SetWinMM(previous_); }

    MMRESULT waveOutGetDevCapsA(UINT_PTR, LPWAVEOUTCAPSA, UINT) override {
        Note("caps");
        WaitForSingleObject(release_.Get(), 2 * WaitLimitMs);
        Note("caps done");
        return MMSYSERR_NODRIVER;
    }
    UINT midiOutGetNumDevs() override {
        Note("midi devices");
        return 0;
    }
    MMRESULT waveOutGetVolume(HWAVEOUT, LPDWORD) override {
        Note("volume");
        return MMSYSERR_NODRIVER;
    }

    void Release() { SetEvent(release_.Get()); }
    bool Asked(const std::string& question) {
        const std::lock_guard<std::mutex> hold(lock_);
        for (const auto& entry : log_)
            if (entry.first == question) return true;
        return false;
    }
    std::vector<std::pair<std::string, DWORD>> Log() {
        const std::lock_guard<std::mutex> hold(lock_);
        return log_;
    }

private:
    void Note(const char* question) {
        const std::lock_guard<std::mutex> hold(lock_);
        log_.emplace_back(question, GetCurrentThreadId());
    }
    TWinMM* previous_;
    TKernelHandle release_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::mutex lock_;
    std::vector<std::pair<std::string, DWORD>> log_;
};

DWORD WINAPI AskVolume(void*) {
    DWORD volume = 0;
    WinMM().waveOutGetVolume(nullptr, &volume);
    return 0;
}

}  // namespace

// The start's loading of the drivers, held inside its first question: a
// question from another thread (the tone generator's volume, asked while the
// main window is read) comes only after the loading has ended.
TEST(SoundDrivers, NoOtherThreadAsksWhileTheyLoad) {
    THeldSoundSystem sound;
    StartLoadingSoundDrivers();
    ASSERT_TRUE(SleepUntil([&] { return sound.Asked("caps"); }, WaitLimitMs));
    TKernelHandle asker(CreateThread(nullptr, 0, AskVolume, nullptr, 0, nullptr));
    ASSERT_TRUE(asker);
    // Time for the fault to show: the question would come now.
    SleepUntil([&] { return sound.Asked("volume"); }, 500);
    sound.Release();
    ASSERT_EQ(WaitForSingleObject(asker.Get(), 2 * WaitLimitMs), WAIT_OBJECT_0);

    const auto log = sound.Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].first, "caps");
    EXPECT_EQ(log[1].first, "caps done");
    EXPECT_EQ(log[2].first, "midi devices");
    EXPECT_EQ(log[3].first, "volume");
    EXPECT_EQ(log[0].second, log[2].second) << "the loading asks on one thread";
    EXPECT_NE(log[3].second, log[0].second);

    // Loaded: questions on any thread go straight through.
    TKernelHandle later(CreateThread(nullptr, 0, AskVolume, nullptr, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(later.Get(), 2 * WaitLimitMs), WAIT_OBJECT_0);
    EXPECT_EQ(sound.Log().size(), 5u);
}
