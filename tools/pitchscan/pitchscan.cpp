// pitchscan [--ini SETTINGS.ini] INPUT.wav
//
// Runs a PCM WAV file through tuner mode's analysis, buffer by buffer as the
// sound card would deliver it, and prints one line per analysed frame:
//     frame time_s level freq_hz silence
// time_s counts the input samples consumed when the frame was analysed. The
// file's format replaces the "sampling" settings; every other analysis key
// comes from the settings file or its default. The file is analysed at its
// own rate; a bad or unsupported file, or one at a rate outside 4000 to
// 192000 Hz, gets one line on standard error and exit code 2.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/TunerWorkspace.h"
#include "tools/pitchscan/WaveFile.h"

namespace {

int fail(const AnsiString& message) {
    std::fprintf(stderr, "pitchscan: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    AnsiString iniPath, wavPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ini") == 0 && i + 1 < argc)
            iniPath = argv[++i];
        else if (wavPath.empty() && argv[i][0] != '-')
            wavPath = argv[i];
        else
            return fail("usage: pitchscan [--ini SETTINGS.ini] INPUT.wav");
    }
    if (wavPath.empty()) return fail("usage: pitchscan [--ini SETTINGS.ini] INPUT.wav");

    TWavFile wav;
    AnsiString error;
    if (!readWavFile(wavPath, wav, error)) return fail(error);
    if (wav.rate < MinFileSampleRate || wav.rate > MaxFileSampleRate)
        return fail(wavPath + ": " + std::to_string(wav.rate) + " Hz cannot be analysed (" +
                    std::to_string(MinFileSampleRate) + " to " + std::to_string(MaxFileSampleRate) +
                    " Hz can)");

    try {
        TTunerSettings settings;
        if (!iniPath.empty()) settings.read(TIniFile(iniPath));
        settings.rate = wav.rate;
        settings.channels = wav.channels;
        settings.bits = wav.bits;
        // The file's own rate, whatever the card would take: nothing here
        // asks the sound system.
        RTTunerWorkspace workspace(settings, nullptr, nullptr, ssFile);

        const CSoundInput& input = workspace.getSoundInput();
        const int bufferBytes = input.getBufferBytes();
        const int blockAlign = input.getBlockAlign();
        const int size = static_cast<int>(wav.data.size());
        long long consumed = 0;
        int frame = 0;
        for (int offset = 0; offset < size; offset += bufferBytes) {
            const int length = std::min(bufferBytes, size - offset);
            consumed += length / blockAlign;
            workspace.feedSamples(wav.data.data() + offset, length);
            while (workspace.analyseFrame())
                std::printf("%d %.6f %.6g %.4f %d\n", frame++, static_cast<double>(consumed) / wav.rate,
                            workspace.getLevel(), workspace.getDetection().frequency,
                            workspace.isSilent() ? 1 : 0);
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}
