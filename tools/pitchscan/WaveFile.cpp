// Reading PCM WAV files for the development tools.
#include "tools/pitchscan/WaveFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/SoundInput.h"

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The extensible format keeps the real format in a sub-format GUID; its
// first two bytes are the plain format tag when the rest is this base
// (xxxxxxxx-0000-0010-8000-00AA00389B71, as the file stores it).
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kExtensibleSize = 40;  // the 16 plain bytes, the extra size and 22 extra bytes
const uint8_t kSubFormatBase[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

bool readWavFile(const AnsiString& path, TWavFile& wav, AnsiString& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a RIFF WAVE file";
        return false;
    }

    bool haveFormat = false, haveData = false;
    int formatTag = 0, blockAlign = 0;
    int subFormat = -1;  // of the extensible format; -1 for one that no plain tag names
    int validBits = 0;
    size_t pos = 12;
    while (pos + 8 <= file.size() && !haveData) {
        const uint8_t* chunk = file.data() + pos;
        const size_t available = file.size() - pos - 8;
        // A writer that could not seek back leaves the data size too large:
        // take what the file holds.
        const size_t size = std::min<size_t>(le32(chunk + 4), available);
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                error = path + ": format chunk too short";
                return false;
            }
            formatTag = le16(body);
            wav.channels = le16(body + 2);
            wav.rate = static_cast<int>(std::min<uint32_t>(le32(body + 4), 0x7FFFFFFF));
            blockAlign = le16(body + 12);
            wav.bits = le16(body + 14);
            if (formatTag == kFormatExtensible) {
                if (size < kExtensibleSize || le16(body + 16) < kExtensibleSize - 18) {
                    error = path + ": extensible format chunk too short";
                    return false;
                }
                validBits = le16(body + 18);
                if (std::memcmp(body + 26, kSubFormatBase, sizeof kSubFormatBase) == 0)
                    subFormat = le16(body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = path + ": data before the format chunk";
                return false;
            }
            wav.data.assign(body, body + size);
            haveData = true;
        }
        pos += 8 + size + (size & 1);  // chunks are padded to an even size
    }
    if (!haveFormat || !haveData) {
        error = path + (haveFormat ? ": no data chunk" : ": no format chunk");
        return false;
    }
    if (formatTag == kFormatExtensible) {
        // Recorders write PCM this way too: its samples are plain PCM, with
        // at most the container's bits valid.
        if (subFormat != WAVE_FORMAT_PCM) {
            error = path + ": not PCM (format " + std::to_string(formatTag) + ", sub-format " +
                    (subFormat < 0 ? std::string("unknown") : std::to_string(subFormat)) + ")";
            return false;
        }
        if (validBits > wav.bits) {
            error = path + ": " + std::to_string(validBits) + " valid bits in " + std::to_string(wav.bits) +
                    "-bit samples";
            return false;
        }
    } else if (formatTag != WAVE_FORMAT_PCM) {
        error = path + ": not PCM (format " + std::to_string(formatTag) + ")";
        return false;
    }
    if ((wav.bits != 8 && wav.bits != 16) || (wav.channels != 1 && wav.channels != 2) || wav.rate < 1 ||
        wav.rate > MaxSampleRate || blockAlign != wav.channels * wav.bits / 8) {
        error = path + ": unsupported format (" + std::to_string(wav.rate) + " Hz, " +
                std::to_string(wav.channels) + " channels, " + std::to_string(wav.bits) + " bits)";
        return false;
    }
    wav.data.resize(wav.data.size() / blockAlign * blockAlign);
    return true;
}
