// Short sounds kept in the form and played from memory.
#include "controls/WavePlayer.h"

#include <cstring>

const TClassInfo TepWave::ClassInfo{"TepWave", &TPersistent::ClassInfo, VirtualCreate<TepWave>};
// Publish lists the player's streamed properties. TepWave's bytes are streamed through its
// DefineProperties instead.
const TClassInfo TepWavePlayer::ClassInfo{"TepWavePlayer", &TComponent::ClassInfo,
                                          VirtualCreate<TepWavePlayer>, &TepWavePlayer::Publish};

namespace {

// Registers the player's class info during static initialisation, before main runs.
const TClassRegistration registration{&TepWavePlayer::ClassInfo};

}  // namespace

// Tests may replace this before Play or Abort; both call only through this pointer.
TSndPlaySoundProc SndPlaySoundProc = sndPlaySoundA;

const TEnumInfo& EnumInfoOf(TepWavePlayOpt) {
    // The names are in enum order and must follow TepWavePlayOpt's declaration.
    static const TEnumInfo info{"TepWavePlayOpt",
                                {"wpoSync", "wpoAsync", "wpoNoDefault", "wpoLoop", "wpoNoStop"}};
    return info;
}

// ---------------------------------------------------------------------------
// TepWave
// ---------------------------------------------------------------------------

TepWave::TepWave() : data_(std::make_unique<TMemoryStream>()) { Data = data_.get(); }

void TepWave::Assign(TPersistent* Source) {
    // A non-wave source goes to the inherited Assign. A null source, or the wave itself, copies
    // nothing, but Changed still runs below.
    if (Source && !Source->InheritsFrom(&TepWave::ClassInfo)) {
        TPersistent::Assign(Source);
        return;
    }
    if (Source && Source != this) {
        TMemoryStream* bytes = static_cast<TepWave*>(Source)->Data;
        // The target is sized first so that Memory has room for the copy. An empty source leaves
        // Data at size 0 and skips memcpy.
        Data->SetSize(bytes->Size());
        if (bytes->Size() > 0)
            std::memcpy(Data->Memory(), bytes->Memory(), static_cast<size_t>(bytes->Size()));
    }
    Changed();
}

void TepWave::LoadFromStream(TStream* Stream) {
    // Only the bytes from the current position onward are kept. ReadBuffer then leaves Stream at
    // its end, and Data's position is reset to 0.
    const int64_t count = Stream->Size() - Stream->Position();
    Data->SetSize(count);
    Data->SetPosition(0);
    if (count > 0) Stream->ReadBuffer(Data->Memory(), static_cast<int>(count));
    Changed();
}

void TepWave::SaveToStream(TStream* Stream) {
    // An empty wave writes nothing, so SaveToFile then leaves an empty file.
    if (Data->Size() > 0) Stream->WriteBuffer(Data->Memory(), static_cast<int>(Data->Size()));
}

void TepWave::LoadFromFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TepWave::SaveToFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

void TepWave::SetModified(bool Value) {
    // True also fires OnChange through Changed. False only clears the flag, with no event.
    if (Value)
        Changed();
    else
        modified_ = false;
}

void TepWave::Changed() {
    // Assign and LoadFromStream both end here, so loading a form's Data also marks the wave
    // modified and fires OnChange.
    modified_ = true;
    if (OnChange) OnChange(this);
}

void TepWave::DefineProperties(TFiler* Filer) {
    // The last argument stores Data only for a non-empty wave. Reading and writing go through
    // LoadFromStream and SaveToStream.
    Filer->DefineBinaryProperty("Data", TStreamProc::Of<&TepWave::ReadData>(this),
                                TStreamProc::Of<&TepWave::WriteData>(this), !GetEmpty());
}

// ---------------------------------------------------------------------------
// TepWavePlayer
// ---------------------------------------------------------------------------

namespace {

uint32_t Read32(const uint8_t* p) {
    // Little-endian: the bytes 10 00 00 00 (hex) read as 16.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool IsPlayableWave(const uint8_t* Bytes, size_t Count) {
    // Twelve bytes is the smallest header: the RIFF tag, its size and the WAVE tag.
    if (!Bytes || Count < 12 || std::memcmp(Bytes, "RIFF", 4) != 0 || std::memcmp(Bytes + 8, "WAVE", 4) != 0)
        return false;
    const uint32_t riff = Read32(Bytes + 4);
    // The RIFF size counts from byte 8 and must cover at least the WAVE tag. Count >= 12 keeps
    // Count - 8 from wrapping. For a 44-byte image with size 36, end is 44.
    if (riff < 4 || riff > Count - 8) return false;
    const size_t end = 8 + static_cast<size_t>(riff);
    bool format = false, samples = false;
    // Each chunk is an 8-byte header followed by its data, padded to an even length. Example: a
    // "fmt " chunk of size 16 at 12 puts the next chunk at 36. A "data" chunk of size 0 there
    // moves pos to 44, and the loop stops. Fewer than 8 trailing bytes are never read.
    for (size_t pos = 12; pos + 8 <= end;) {
        const uint32_t size = Read32(Bytes + pos + 4);
        // Written as end - pos - 8 so that a huge size cannot overflow. The loop condition keeps
        // the subtraction from going below zero.
        if (size > end - pos - 8) return false;
        format = format || std::memcmp(Bytes + pos, "fmt ", 4) == 0;
        samples = samples || std::memcmp(Bytes + pos, "data", 4) == 0;
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    // Both chunks are needed, in either order; repeats and other chunks are accepted.
    return format && samples;
}

TepWavePlayer::TepWavePlayer(TComponent* AOwner) : TComponent(AOwner), wave_(std::make_unique<TepWave>()) {}

// The sound stops before playing_ is freed, since the system may still be reading it.
TepWavePlayer::~TepWavePlayer() { Abort(); }

void TepWavePlayer::SetOptions(TOptionsSet Value) {
    // An unchanged set returns early. Otherwise the flags are rebuilt from SND_MEMORY, and wpoSync
    // adds nothing: it is just the absence of SND_ASYNC.
    if (Value == options_) return;
    options_ = Value;
    flags_ = SND_MEMORY;
    if (Value.Contains(wpoAsync)) flags_ |= SND_ASYNC;
    if (Value.Contains(wpoNoDefault)) flags_ |= SND_NODEFAULT;
    // A looped sound only ends with Abort: played synchronously it would
    // never give the thread back.
    if (Value.Contains(wpoLoop)) flags_ |= SND_LOOP | SND_ASYNC;
    if (Value.Contains(wpoNoStop)) flags_ |= SND_NOSTOP;
}

void TepWavePlayer::Play() {
    // BeforePlay and AfterPlay fire even when the player is disabled or the wave is not playable.
    if (BeforePlay) BeforePlay(this);
    if (Enabled) {
        const auto* bytes = static_cast<const uint8_t*>(wave_->Data->Memory());
        // The copy is taken before the check, so the check and the call see the same bytes.
        std::vector<uint8_t> sound(bytes, bytes + wave_->Data->Size());
        // A new sound replaces the one playing before the call returns, so the
        // old copy may go then; a refused call (SND_NOSTOP while a sound
        // plays, no device) leaves the old sound and its copy alone.
        if (IsPlayableWave(sound.data(), sound.size()) &&
            SndPlaySoundProc(reinterpret_cast<LPCSTR>(sound.data()), flags_))
            playing_.swap(sound);
    }
    if (AfterPlay) AfterPlay(this);
}

void TepWavePlayer::Abort() {
    // A null sound stops whatever is playing. Only then is the copy released.
    SndPlaySoundProc(nullptr, 0);
    playing_.clear();
}

void TepWavePlayer::Publish(TClassInfo& info) {
    TPublisher<TepWavePlayer> p(info);
    p.Field<&TepWavePlayer::Enabled>("Enabled");
    p.Prop<&TepWavePlayer::Options, &TepWavePlayer::SetOptions>("Options")
        .Type("TOptionsSet")
        .Default(TOptionsSet{wpoSync});
    // SetWave copies the bytes through Assign, so the player keeps its own wave and never takes
    // the pointer it is given.
    p.Prop<&TepWavePlayer::Wave, &TepWavePlayer::SetWave>("Wave");
    p.Field<&TepWavePlayer::BeforePlay>("BeforePlay");
    p.Field<&TepWavePlayer::AfterPlay>("AfterPlay");
}
