// Reading PCM WAV files for the development tools.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/System.h"

struct TWavFile {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<uint8_t> data;  // interleaved sample frames, whole frames only
};

// Reads a PCM WAV file of 8 or 16 bits, mono or stereo, at any rate, in the
// plain format or in the extensible one with the PCM sub-format. Returns
// false with a one-line reason in error for a file that cannot be read, is
// not such a WAV file or is malformed.
bool readWavFile(const AnsiString& path, TWavFile& wav, AnsiString& error);
