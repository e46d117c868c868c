// Short sounds kept in the form itself. TepWave holds the bytes of
// a complete wave file (stored in form streams as the binary property
// "Data"); TepWavePlayer plays its wave from memory with sndPlaySoundA.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Streams.h"

class TepWave : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TepWave();
    TepWave(const TepWave&) = delete;
    TepWave& operator=(const TepWave&) = delete;

    bool GetEmpty() const { return Data->Size() == 0; }
    // A wave (or nil, which copies nothing) is copied and Changed runs;
    // anything else goes to the inherited assignment.
    void Assign(TPersistent* Source) override;

    // The stream's bytes from its position to its end.
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const AnsiString& FileName);
    void SaveToFile(const AnsiString& FileName);

    bool Modified() const { return modified_; }
    void SetModified(bool Value);

    // The wave file's bytes (data_'s).
    TMemoryStream* Data = nullptr;
    TNotifyEvent OnChange;

protected:
    void DefineProperties(TFiler* Filer) override;
    void Changed();

private:
    void ReadData(TStream* Stream) { LoadFromStream(Stream); }
    void WriteData(TStream* Stream) { SaveToStream(Stream); }

    std::unique_ptr<TMemoryStream> data_;
    bool modified_ = false;
};

enum TepWavePlayOpt { wpoSync, wpoAsync, wpoNoDefault, wpoLoop, wpoNoStop };
const TEnumInfo& EnumInfoOf(TepWavePlayOpt);
using TOptionsSet = Set<TepWavePlayOpt>;

// The system call that plays a sound: replaceable so that tests can stand
// in for a sound device this machine may lack.
using TSndPlaySoundProc = BOOL(WINAPI*)(LPCSTR Sound, UINT Flags);
extern TSndPlaySoundProc SndPlaySoundProc;

// True when Bytes hold a RIFF WAVE image whose chunks all lie within them,
// so that the system can play it from memory without reading past its end.
bool IsPlayableWave(const uint8_t* Bytes, size_t Count);

class TepWavePlayer : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepWavePlayer(TComponent* AOwner);
    // Stops the sound first: it may be playing from the private copy.
    ~TepWavePlayer() override;

    bool Enabled = true;
    TOptionsSet Options() const { return options_; }
    void SetOptions(TOptionsSet Value);
    // The flags handed to the system: SND_MEMORY and those of the options.
    UINT PlayFlags() const { return flags_; }
    TepWave* Wave() const { return wave_.get(); }
    void SetWave(TepWave* Value) { wave_->Assign(Value); }

    // BeforePlay, the sound (when Enabled and the wave is a playable wave
    // image), AfterPlay. A synchronous sound has ended when Play returns.
    void Play();
    // Stops the sound being played.
    void Abort();

    TNotifyEvent BeforePlay;
    TNotifyEvent AfterPlay;

private:
    static void Publish(TClassInfo& info);

    TOptionsSet options_{wpoSync};
    UINT flags_ = SND_MEMORY;
    std::unique_ptr<TepWave> wave_;
    // The system plays from a private copy of the wave, kept until the
    // sound is replaced or stopped: the wave itself may change or go away.
    std::vector<uint8_t> playing_;
};
