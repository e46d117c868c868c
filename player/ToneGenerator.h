// TToneGen, the non-visual component that synthesises a tone into
// an in-memory wave file -- a base tone and up to eight partials, each a
// sine, square, triangle, sawtooth or noise, with an optional attack, hold,
// decay, sustain and release envelope -- and plays it with the system's
// sound player. While instances exist, the first wave-out device plays at
// the volume they set (full by default); the last one to go puts back the
// volume the device had before.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "vcl/Classes.h"

enum TTGWave { tgSine, tgSquare, tgTriangle, tgSawtooth, tgNoise };
const TEnumInfo& EnumInfoOf(TTGWave);
enum TTGResolution { tg16Bit, tg8Bit };
const TEnumInfo& EnumInfoOf(TTGResolution);
enum TTGQuality { tgHiQ, tgLoQ };  // 96,000 and 44,100 samples a second
const TEnumInfo& EnumInfoOf(TTGQuality);
enum TTGAMLevel {
    tgAMLevel1,
    tgAMLevel2,
    tgAMLevel3,
    tgAMLevel4,
    tgAMLevel5,
    tgAMLevel6,
    tgAMLevel7,
    tgAMLevel8
};
const TEnumInfo& EnumInfoOf(TTGAMLevel);

// The frequency in hertz of a note text, or 0 when the text is no note or
// the frequency lies outside 20..20000. The text is "N" and a note number
// (48 is A at 440 Hz), or a letter A to G with an optional "#"/"+" or "-",
// preceded by "O" and an octave digit or by "<"/">" steps that move octave
// down or up. A note accepted writes its octave back.
int NoteToFrequency(const AnsiString& text, int& octave);

class TToneGen : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    static constexpr int PartialCount = 8;
    static constexpr int HeaderSize = 44;  // RIFF/WAVE header of a PCM wave
    static constexpr int SpareBytes = 32;  // after the data, silent

    explicit TToneGen(TComponent* AOwner);
    ~TToneGen() override;

    // Build the wave if needed, without / with the envelope, and play it.
    // True only when the sound played synchronously to its end.
    bool Play();
    bool PlayADSR();
    void Stop();
    // Gives the wave-out device the LeftVolume and RightVolume.
    void PresetVolume();
    // Set the volume and build the wave without / with the envelope; false
    // when no wave could be built.
    bool Prepare();
    bool PrepareADSR();
    // Every partial silent, a sine, at 0.5, 1.0, ... 4.0.
    void ResetAM();
    void SetAMParameter(int partial, int amplitude, TTGWave waveform, float frequency);
    // The wave file image: header, data and spare bytes; null before the
    // first build.
    uint8_t* GetDataBuffer();
    uint32_t DataBufferSize() const { return static_cast<uint32_t>(FBuffer.size()); }
    // Writes the whole wave file image to fileName; false when there is no
    // wave or the file cannot be written.
    bool ExportFile(const AnsiString& fileName);
    // Sets Frequency from a note text (see NoteToFrequency) and answers it;
    // 0 changes nothing.
    int SetNote(const AnsiString& note);
    // Sets a partial's frequency value from a note text (a multiple of
    // Frequency with AMUseMultiplier); 0 changes nothing.
    float SetAMNote(int partial, const AnsiString& note);

    int16_t Frequency() const { return FFrequency; }
    void SetFrequency(int16_t value);
    int16_t Duration() const { return FDuration; }  // milliseconds
    void SetDuration(int16_t value);
    TTGWave Waveform() const { return FWaveform; }
    void SetWaveform(TTGWave value);
    int16_t Attack() const { return FAttack; }
    void SetAttack(int16_t value);
    int16_t Hold() const { return FHold; }
    void SetHold(int16_t value);
    int16_t Decay() const { return FDecay; }
    void SetDecay(int16_t value);
    int16_t Sustain() const { return FSustain; }
    void SetSustain(int16_t value);
    int16_t Release() const { return FRelease; }
    void SetRelease(int16_t value);
    bool Async() const { return FAsync; }
    void SetAsync(bool value) { FAsync = value; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool value) { FLoop = value; }
    TTGResolution Resolution() const { return FResolution; }
    void SetResolution(TTGResolution value);
    TTGQuality Quality() const { return FQuality; }
    void SetQuality(TTGQuality value);
    int16_t LeftVolume() const { return FLeftVolume; }
    void SetLeftVolume(int16_t value);
    int16_t RightVolume() const { return FRightVolume; }
    void SetRightVolume(int16_t value);
    bool Stereo() const { return FStereo; }
    void SetStereo(bool value);
    // The partial that AMAmplitude, AMWaveform and AMFrequency edit.
    TTGAMLevel AMLevel() const { return FAMLevel; }
    void SetAMLevel(TTGAMLevel value);
    int16_t AMAmplitude() const { return FPartials[FAMLevel].Amplitude; }
    void SetAMAmplitude(int16_t value);
    TTGWave AMWaveform() const { return FPartials[FAMLevel].Waveform; }
    void SetAMWaveform(TTGWave value);
    float AMFrequency() const { return FPartials[FAMLevel].Frequency; }
    void SetAMFrequency(float value);
    bool AMUseMultiplier() const { return FAMUseMultiplier; }
    void SetAMUseMultiplier(bool value);

protected:
    // The partial table as the binary property "AMArrayData".
    void DefineProperties(TFiler* filer) override;

private:
    struct TPartial {
        int16_t Amplitude = 0;  // percent
        TTGWave Waveform = tgSine;
        float Frequency = 0;  // a multiple of Frequency, or hertz
        int Octave = 4;       // for note texts
    };
    struct TLayer;

    static void Publish(TClassInfo& info);

    bool designing() const { return ComponentState().Contains(csDesigning); }
    int16_t Limit(int low, int high, int value) const;
    template <typename T>
    void ChangeWave(T& field, T value);
    void ChangeEnvelope(int16_t& field, int16_t value);
    void ChangeVolume(int16_t& field, int16_t value);
    bool GetVolume(DWORD& volume);
    void SetVolume();
    bool PlayBuffer();
    bool CreateWaveform(bool envelope);
    std::vector<TLayer> Layers(int rate) const;
    void ApplyEnvelope(uint8_t* data, uint32_t dataSize, int channels, bool eightBit) const;
    void ReadAMData(TStream* Stream);
    void WriteAMData(TStream* Stream);

    int16_t FFrequency = 440;
    int16_t FDuration = 100;
    TTGWave FWaveform = tgSine;
    int16_t FAttack = 10;
    int16_t FHold = 5;
    int16_t FDecay = 20;
    int16_t FSustain = 50;
    int16_t FRelease = 30;
    bool FAsync = true;
    bool FLoop = false;
    TTGResolution FResolution = tg16Bit;
    TTGQuality FQuality = tgHiQ;
    int16_t FLeftVolume = 100;
    int16_t FRightVolume = 100;
    bool FStereo = false;
    TTGAMLevel FAMLevel = tgAMLevel1;
    bool FAMUseMultiplier = true;

    TPartial FPartials[PartialCount];
    int FOctave = 4;
    std::vector<uint8_t> FBuffer;
    bool FWaveStale = true;
    bool FEnvelopeStale = true;
    bool FEnvelopeApplied = false;
    bool FFinished = true;
    UINT FDevice = 0;  // the first wave-out device
};
