// The tone generator (see ToneGenerator.h).
#include "player/ToneGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "player/LimitValue.h"
#include "vcl/WinMM.h"
#include "vcl/Streams.h"

namespace {

// Instances alive, and the volume the device had before the first of them.
int instanceCount = 0;
// The device volume read by the first instance created outside design mode; the destructor of the
// last instance writes it back.
DWORD savedVolume = 0;
// Set only when reading the volume succeeded, so a failed read is never followed by restoring an
// unread value.
bool volumeSaved = false;

constexpr double kPi = 3.14159265358979323846;

// The run-time's pseudo-random generator. Each build draws from a sequence
// seeded with 1, as seeding the run-time's own generator for the build and
// restoring its seed afterwards would, so that noise is the same at every
// build and nobody else's sequence is disturbed.
class TRandomSequence {
public:
    explicit TRandomSequence(uint32_t seed) : seed_(seed) {}
    // A value in 0 .. range - 1.
    int Next(int range) {
        // One step of a linear congruential generator; the unsigned arithmetic wraps modulo 2^32.
        seed_ = seed_ * 134775813u + 1;
        // Takes the high 32 bits of seed times range, which always falls in 0 .. range - 1. For
        // example, seed 0x80000000 with range 10 gives 5, and a range of 1 always gives 0.
        return static_cast<int>((uint64_t(seed_) * uint32_t(range)) >> 32);
    }

private:
    uint32_t seed_;
};

// memcpy stores the native byte order, which on Windows is the little-endian order that the RIFF
// header fields need.
void putWord(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void putLong(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// Adds value to the sample at frame (16-bit signed or 8-bit around 128)
// and copies the result to the right channel of a stereo frame.
void addSample(uint8_t* frame, int channels, bool eightBit, int value) {
    // An 8-bit sample is unsigned around 128, so the sum is clamped to 0..255. Layers that add up
    // past full scale saturate instead of wrapping.
    if (eightBit) {
        frame[0] = static_cast<uint8_t>(std::clamp(frame[0] + value, 0, 255));
        if (channels == 2) frame[1] = frame[0];
    } else {
        int16_t sample;
        std::memcpy(&sample, frame, 2);
        // The sum is taken in int before clamping, so 30000 + 10000 becomes 32767 rather than
        // wrapping to a negative value.
        sample = static_cast<int16_t>(std::clamp(sample + value, -32768, 32767));
        std::memcpy(frame, &sample, 2);
        if (channels == 2) std::memcpy(frame + 2, &sample, 2);
    }
}

}  // namespace

// --- Enumerations ---------------------------------------------------------

const TEnumInfo& EnumInfoOf(TTGWave) {
    // The names are in declaration order, so each index matches the enumerator's value.
    static const TEnumInfo info{"TTGWave", {"tgSine", "tgSquare", "tgTriangle", "tgSawtooth", "tgNoise"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TTGResolution) {
    static const TEnumInfo info{"TTGResolution", {"tg16Bit", "tg8Bit"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TTGQuality) {
    static const TEnumInfo info{"TTGQuality", {"tgHiQ", "tgLoQ"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TTGAMLevel) {
    static const TEnumInfo info = [] {
        TEnumInfo levels{"TTGAMLevel", {}};
        // Builds one name per partial, tgAMLevel1 up to tgAMLevel followed by PartialCount.
        for (int n = 1; n <= TToneGen::PartialCount; ++n) levels.Names.push_back("tgAMLevel" + IntToStr(n));
        return levels;
    }();
    return info;
}

// --- Note texts -----------------------------------------------------------

int NoteToFrequency(const AnsiString& text, int& octave) {
    // Case and surrounding blanks do not matter, so " c# " parses like "C#".
    const AnsiString s = UpperCase(Trim(text));
    int note = 0;
    int noteOctave = octave;
    if (!s.empty() && s[0] == 'N') {
        // The N form takes a note index of 0 to 121 directly and leaves octave as it was. N48 is
        // 440 Hz.
        if (!TryStrToInt(s.substr(1), note) || note < 0 || note >= 122) return 0;
    } else {
        size_t i = 0;
        // "O" followed by one digit sets an absolute octave from 0 to 9. Otherwise any run of '<'
        // and '>' moves the current octave down or up, kept within 0..9.
        if (s.size() >= 2 && s[0] == 'O' && std::isdigit(static_cast<unsigned char>(s[1]))) {
            noteOctave = s[1] - '0';
            i = 2;
        } else {
            for (; i < s.size() && (s[i] == '<' || s[i] == '>'); ++i)
                noteOctave = std::clamp(noteOctave + (s[i] == '>' ? 1 : -1), 0, 9);
        }
        // Semitones above A of the letters A to G.
        static const char kLetters[] = "ABCDEFG";
        // Indexed by letter - 'A'. The octave therefore counts from A, and C lies three semitones
        // above the A of the same octave.
        static const int kSemitones[] = {0, 2, 3, 5, 7, 8, 10};
        if (i >= s.size() || !std::strchr(kLetters, s[i])) return 0;
        const char letter = s[i++];
        int semitones = kSemitones[letter - 'A'];
        if (i < s.size() && (s[i] == '+' || s[i] == '#')) {
            // There is no sharp of B or E and no flat of C or F. Such texts return 0 instead of
            // naming the neighbouring letter.
            if (letter == 'B' || letter == 'E') return 0;
            ++semitones;
            ++i;
        } else if (i < s.size() && s[i] == '-') {
            if (letter == 'C' || letter == 'F') return 0;
            --semitones;
            ++i;
        }
        // Anything left after the note is rejected. An octave digit after the letter, as in "C4",
        // therefore fails: octaves come only before the letter.
        if (i != s.size()) return 0;
        // For example, "A-" in octave 4 gives -1 + 12 = 11 in octave 3, so note 47, about 415 Hz.
        // An A flat in octave 0 has no octave below it and fails.
        if (semitones < 0) {  // A flat: the top of the octave below
            if (noteOctave == 0) return 0;
            semitones += 12;
            --noteOctave;
        }
        // For example, "C" in octave 4 gives 3 + 48 = 51, which becomes 440 × 2^(3/12), about 523
        // Hz.
        note = semitones + 12 * noteOctave;
    }
    // Note 48 is A at 440 Hz, and each step is one equal-tempered semitone. N121 would come to
    // about 29,800 Hz and is rejected below.
    const int frequency = static_cast<int>(std::nearbyint(440.0 * std::pow(2.0, (note - 48) / 12.0)));
    if (frequency < 20 || frequency > 20000) return 0;
    // The caller's octave changes only on success, so a later note without its own octave keeps
    // the last valid one.
    octave = noteOctave;
    return frequency;
}

// --- Component ------------------------------------------------------------

const TClassInfo TToneGen::ClassInfo{"TToneGen", &TComponent::ClassInfo, VirtualCreate<TToneGen>,
                                     &TToneGen::Publish};

namespace {
// A namespace-scope object whose construction registers the class info when the program starts.
const TClassRegistration registration{&TToneGen::ClassInfo};
}  // namespace

// Publishes each property with its stored default, and the methods callable by name. The boolean
// properties are declared with the LongBool type name.
void TToneGen::Publish(TClassInfo& info) {
    TPublisher<TToneGen> p(info);
    p.Prop<&TToneGen::Frequency, &TToneGen::SetFrequency>("Frequency").Default(440);
    p.Prop<&TToneGen::Duration, &TToneGen::SetDuration>("Duration").Default(100);
    p.Prop<&TToneGen::Waveform, &TToneGen::SetWaveform>("Waveform").Default(tgSine);
    p.Prop<&TToneGen::Attack, &TToneGen::SetAttack>("Attack").Default(10);
    p.Prop<&TToneGen::Hold, &TToneGen::SetHold>("Hold").Default(5);
    p.Prop<&TToneGen::Decay, &TToneGen::SetDecay>("Decay").Default(20);
    p.Prop<&TToneGen::Sustain, &TToneGen::SetSustain>("Sustain").Default(50);
    p.Prop<&TToneGen::Release, &TToneGen::SetRelease>("Release").Default(30);
    p.Prop<&TToneGen::Async, &TToneGen::SetAsync>("Async").Type("LongBool").Default(true);
    p.Prop<&TToneGen::Loop, &TToneGen::SetLoop>("Loop").Type("LongBool").Default(false);
    p.Prop<&TToneGen::Resolution, &TToneGen::SetResolution>("Resolution").Default(tg16Bit);
    p.Prop<&TToneGen::Quality, &TToneGen::SetQuality>("Quality").Default(tgHiQ);
    p.Prop<&TToneGen::LeftVolume, &TToneGen::SetLeftVolume>("LeftVolume").Default(100);
    p.Prop<&TToneGen::RightVolume, &TToneGen::SetRightVolume>("RightVolume").Default(100);
    p.Prop<&TToneGen::Stereo, &TToneGen::SetStereo>("Stereo").Type("LongBool").Default(false);
    p.Prop<&TToneGen::AMLevel, &TToneGen::SetAMLevel>("AMLevel").Default(tgAMLevel1);
    p.Prop<&TToneGen::AMAmplitude, &TToneGen::SetAMAmplitude>("AMAmplitude");
    p.Prop<&TToneGen::AMWaveform, &TToneGen::SetAMWaveform>("AMWaveform");
    p.Prop<&TToneGen::AMFrequency, &TToneGen::SetAMFrequency>("AMFrequency");
    p.Prop<&TToneGen::AMUseMultiplier, &TToneGen::SetAMUseMultiplier>("AMUseMultiplier")
        .Type("LongBool")
        .Default(true);
    p.Method<&TToneGen::Play>("Play");
    p.Method<&TToneGen::PlayADSR>("PlayADSR");
    p.Method<&TToneGen::Stop>("Stop");
    p.Method<&TToneGen::PresetVolume>("PresetVolume");
    p.Method<&TToneGen::Prepare>("Prepare");
    p.Method<&TToneGen::PrepareADSR>("PrepareADSR");
    p.Method<&TToneGen::ResetAM>("ResetAM");
    p.Method<&TToneGen::SetAMParameter>("SetAMParameter");
    p.Method<&TToneGen::GetDataBuffer>("GetDataBuffer");
    p.Method<&TToneGen::ExportFile>("ExportFile");
    p.Method<&TToneGen::SetNote>("SetNote");
    p.Method<&TToneGen::SetAMNote>("SetAMNote");
}

TToneGen::TToneGen(TComponent* AOwner) : TComponent(AOwner) {
    // Starts with every partial silent and the wave marked for building.
    ResetAM();
    // Only the first instance created outside design mode saves the device volume, then applies
    // its own left and right volumes.
    if (instanceCount == 0 && !designing()) {
        volumeSaved = GetVolume(savedVolume);
        SetVolume();
    }
    ++instanceCount;
}

TToneGen::~TToneGen() {
    // The sound player may still be reading FBuffer, so playback is stopped before the memory is
    // released. The swap frees the capacity, not only the contents.
    Stop();
    std::vector<uint8_t>().swap(FBuffer);
    --instanceCount;
    // Only a volume actually read is put back.
    if (instanceCount == 0 && !designing() && volumeSaved) {
        WinMM().waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(FDevice)), savedVolume);
        volumeSaved = false;
    }
}

// --- Properties -----------------------------------------------------------

int16_t TToneGen::Limit(int low, int high, int value) const {
    return static_cast<int16_t>(LimitValue(low, high, value, designing()));
}

// A change of what the wave is made of makes it stale; a change of the
// envelope only the envelope.
template <typename T>
void TToneGen::ChangeWave(T& field, T value) {
    // Only marks the wave for rebuilding. The buffer is rebuilt by the next Play, PlayADSR,
    // Prepare or PrepareADSR.
    field = value;
    FWaveStale = true;
}

void TToneGen::ChangeEnvelope(int16_t& field, int16_t value) {
    // Envelope shares are percentages and are limited to 0..100.
    field = Limit(0, 100, value);
    FEnvelopeStale = true;
}

void TToneGen::SetFrequency(int16_t value) { ChangeWave(FFrequency, Limit(20, 20000, value)); }
// Duration is in milliseconds; CreateWaveform turns it into a sample count.
void TToneGen::SetDuration(int16_t value) { ChangeWave(FDuration, Limit(10, 32767, value)); }
void TToneGen::SetWaveform(TTGWave value) {
    ChangeWave(FWaveform, static_cast<TTGWave>(Limit(tgSine, tgNoise, value)));
}
void TToneGen::SetAttack(int16_t value) { ChangeEnvelope(FAttack, value); }
void TToneGen::SetHold(int16_t value) { ChangeEnvelope(FHold, value); }
void TToneGen::SetDecay(int16_t value) { ChangeEnvelope(FDecay, value); }
void TToneGen::SetSustain(int16_t value) { ChangeEnvelope(FSustain, value); }
void TToneGen::SetRelease(int16_t value) { ChangeEnvelope(FRelease, value); }

void TToneGen::SetResolution(TTGResolution value) {
    ChangeWave(FResolution, static_cast<TTGResolution>(Limit(tg16Bit, tg8Bit, value)));
}

void TToneGen::SetQuality(TTGQuality value) {
    ChangeWave(FQuality, static_cast<TTGQuality>(Limit(tgHiQ, tgLoQ, value)));
}

void TToneGen::SetStereo(bool value) { ChangeWave(FStereo, value); }
void TToneGen::SetAMUseMultiplier(bool value) { ChangeWave(FAMUseMultiplier, value); }

// A volume change reaches the device at once unless a sound is playing.
void TToneGen::ChangeVolume(int16_t& field, int16_t value) {
    field = Limit(0, 100, value);
    // While a sound plays, FFinished is false, so the new value reaches the device only at the
    // next play or PresetVolume.
    if (ComponentState().Contains(csLoading) || FFinished) SetVolume();
}

void TToneGen::SetLeftVolume(int16_t value) { ChangeVolume(FLeftVolume, value); }
void TToneGen::SetRightVolume(int16_t value) { ChangeVolume(FRightVolume, value); }

void TToneGen::SetAMLevel(TTGAMLevel value) {
    // Selects which partial the AMAmplitude, AMWaveform and AMFrequency properties read and write.
    FAMLevel = static_cast<TTGAMLevel>(Limit(tgAMLevel1, tgAMLevel8, value));
}

void TToneGen::SetAMAmplitude(int16_t value) {
    ChangeWave(FPartials[FAMLevel].Amplitude, Limit(0, 100, value));
}

void TToneGen::SetAMWaveform(TTGWave value) {
    ChangeWave(FPartials[FAMLevel].Waveform, static_cast<TTGWave>(Limit(tgSine, tgNoise, value)));
}

void TToneGen::SetAMFrequency(float value) { ChangeWave(FPartials[FAMLevel].Frequency, value); }

// --- Partials -------------------------------------------------------------

void TToneGen::ResetAM() {
    for (int i = 0; i < PartialCount; ++i) {
        FPartials[i].Amplitude = 0;
        FPartials[i].Waveform = tgSine;
        // Default frequencies are 0.5, 1.0, 1.5 … 4.0. With AMUseMultiplier these are ratios to
        // the base frequency. With an amplitude of 0, none of the partials sound.
        FPartials[i].Frequency = (i + 1) / 2.0f;
    }
    FWaveStale = true;
}

void TToneGen::SetAMParameter(int partial, int amplitude, TTGWave waveform, float frequency) {
    // An index outside 0 .. PartialCount - 1 is ignored. The other values are stored as given.
    if (partial < 0 || partial >= PartialCount) return;
    FPartials[partial].Amplitude = static_cast<int16_t>(amplitude);
    FPartials[partial].Waveform = waveform;
    FPartials[partial].Frequency = frequency;
    FWaveStale = true;
}

int TToneGen::SetNote(const AnsiString& note) {
    // Starts from the octave of the previous note. The property and the stored octave change only
    // when the text parses.
    int octave = FOctave;
    const int frequency = NoteToFrequency(note, octave);
    if (frequency == 0) return 0;
    SetFrequency(static_cast<int16_t>(frequency));
    FOctave = octave;
    return frequency;
}

float TToneGen::SetAMNote(int partial, const AnsiString& note) {
    // Each partial remembers its own octave for later note texts.
    if (partial < 0 || partial >= PartialCount) return 0;
    TPartial& p = FPartials[partial];
    int octave = p.Octave;
    const int frequency = NoteToFrequency(note, octave);
    if (frequency == 0) return 0;
    // With AMUseMultiplier, the frequency is stored as a ratio to the current base frequency. For
    // example, an A one octave above a 440 Hz base is 880 / 440 = 2.0.
    p.Frequency =
        FAMUseMultiplier ? static_cast<float>(frequency) / FFrequency : static_cast<float>(frequency);
    p.Octave = octave;
    FWaveStale = true;
    return p.Frequency;
}

// "AMArrayData": int32 last partial index, then per partial int32
// amplitude, int32 waveform and a single-precision frequency value.
void TToneGen::DefineProperties(TFiler* filer) {
    TComponent::DefineProperties(filer);
    // The final true is the HasData flag of DefineBinaryProperty, which asks for the block to be
    // written always.
    filer->DefineBinaryProperty("AMArrayData", TStreamProc::Of<&TToneGen::ReadAMData>(this),
                                TStreamProc::Of<&TToneGen::WriteAMData>(this), true);
}

// Entries beyond the eighth partial are read past; a broken block leaves
// the partials as they were.
void TToneGen::ReadAMData(TStream* Stream) {
    // A negative last index reads no entries and leaves the partials unchanged.
    int32_t last = 0;
    Stream->ReadBuffer(&last, 4);
    // Values are collected in a copy first. An exception from a short stream or a bad waveform
    // therefore leaves FPartials untouched.
    TPartial read[PartialCount];
    std::copy(std::begin(FPartials), std::end(FPartials), read);
    for (int64_t i = 0; i <= last; ++i) {
        int32_t amplitude = 0, waveform = 0;
        float frequency = 0;
        Stream->ReadBuffer(&amplitude, 4);
        Stream->ReadBuffer(&waveform, 4);
        Stream->ReadBuffer(&frequency, 4);
        // A bad waveform is rejected even in entries beyond the eighth. Those entries are
        // otherwise only read past, which keeps the stream positioned after the block.
        if (waveform < tgSine || waveform > tgNoise) throw EReadError("Invalid waveform in AMArrayData");
        if (i >= PartialCount) continue;
        // Amplitudes are clamped to 0..100 as they are read, so stored values outside that range
        // do not reach the layers.
        read[i].Amplitude = static_cast<int16_t>(std::clamp(amplitude, 0, 100));
        read[i].Waveform = static_cast<TTGWave>(waveform);
        read[i].Frequency = frequency;
    }
    std::copy(std::begin(read), std::end(read), FPartials);
    FWaveStale = true;
}

void TToneGen::WriteAMData(TStream* Stream) {
    // Always writes all PartialCount entries, so a block written here reads back in full.
    const int32_t last = PartialCount - 1;
    Stream->WriteBuffer(&last, 4);
    for (const TPartial& p : FPartials) {
        const int32_t amplitude = p.Amplitude, waveform = p.Waveform;
        Stream->WriteBuffer(&amplitude, 4);
        Stream->WriteBuffer(&waveform, 4);
        Stream->WriteBuffer(&p.Frequency, 4);
    }
}

// --- Volume ---------------------------------------------------------------

// The device's volume, the mono volume in both words for a device without
// separate left and right volume; false when it cannot be read.
bool TToneGen::GetVolume(DWORD& volume) {
    TWinMM& mm = WinMM();
    WAVEOUTCAPSA caps{};
    // The capabilities tell whether the device keeps separate left and right volumes. Any failure
    // here shows up only through the zeroed caps.
    mm.waveOutGetDevCapsA(FDevice, &caps, sizeof caps);
    if (mm.waveOutGetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(FDevice)), &volume) !=
        MMSYSERR_NOERROR)
        return false;
    // A mono device keeps a single volume in the low word; it is copied into the high word. For
    // example, 0x8000 becomes 0x80008000.
    if (!(caps.dwSupport & WAVECAPS_LRVOLUME)) volume = (volume & 0xFFFF) | (volume << 16);
    return true;
}

void TToneGen::SetVolume() {
    // Maps 0..100 percent onto 0..0xFFFF. For example, 50 gives 32767. Left goes in the low word
    // and right in the high word, which is the layout waveOutSetVolume uses.
    const DWORD left = FLeftVolume * 0xFFFFu / 100;
    const DWORD right = FRightVolume * 0xFFFFu / 100;
    WinMM().waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(FDevice)), left | right << 16);
}

void TToneGen::PresetVolume() { SetVolume(); }

// --- Playing --------------------------------------------------------------

bool TToneGen::Prepare() {
    SetVolume();
    return CreateWaveform(false);
}

bool TToneGen::PrepareADSR() {
    SetVolume();
    return CreateWaveform(true);
}

bool TToneGen::Play() {
    // A buffer built with the envelope is rebuilt without it, so Play always plays the plain wave.
    if ((FWaveStale || FEnvelopeApplied) && !CreateWaveform(false)) return false;
    return PlayBuffer();
}

bool TToneGen::PlayADSR() {
    // A wave built without the envelope is rebuilt with it.
    if ((FWaveStale || FEnvelopeStale || !FEnvelopeApplied) && !CreateWaveform(true)) return false;
    return PlayBuffer();
}

bool TToneGen::PlayBuffer() {
    // There is nothing to play until a build has succeeded.
    if (FBuffer.empty()) return false;
    Stop();
    SetVolume();
    // Looping is always asynchronous, whatever Async says.
    const bool async = FLoop || FAsync;
    const DWORD flags = FLoop    ? SND_ASYNC | SND_MEMORY | SND_LOOP
                        : FAsync ? SND_ASYNC | SND_MEMORY
                                 : SND_MEMORY;
    const bool played = WinMM().PlaySoundA(reinterpret_cast<LPCSTR>(FBuffer.data()), nullptr, flags) != FALSE;
    // After an asynchronous start, FFinished stays false until Stop, which holds back volume
    // changes. A failed start counts as finished.
    FFinished = async ? !played : true;
    // True only for a synchronous play that ran to its end. An asynchronous start returns false
    // even when it succeeded.
    return played && !async;
}

void TToneGen::Stop() {
    // PlaySound with a null sound stops any sound this process started with PlaySound, not only
    // this instance's.
    WinMM().PlaySoundA(nullptr, nullptr, 0);
    FFinished = true;
}

uint8_t* TToneGen::GetDataBuffer() { return FBuffer.empty() ? nullptr : FBuffer.data(); }

bool TToneGen::ExportFile(const AnsiString& fileName) {
    // FBuffer holds a complete RIFF file, header included, so its bytes are written out unchanged.
    // Any stream failure is reported as false.
    if (FBuffer.empty()) return false;
    try {
        TFileStream file(fileName, fmCreate);
        file.WriteBuffer(FBuffer.data(), static_cast<int>(FBuffer.size()));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// --- Synthesis ------------------------------------------------------------

struct TToneGen::TLayer {
    double Frequency;  // hertz
    TTGWave Waveform;
    // A layer at or below 0 percent is dropped.
    double Amplitude;  // percent of full scale
};

// The base tone takes what the partials leave of 100 percent; partials
// that sum to more are scaled down to 100 and silence the base tone. A
// layer whose period would be shorter than one sample (a frequency above
// the sample rate, or no number at all) cannot be drawn and is left out.
std::vector<TToneGen::TLayer> TToneGen::Layers(int rate) const {
    int sum = 0;
    for (const TPartial& p : FPartials) sum += p.Amplitude;
    // For example, partials of 30 and 20 percent leave 50 percent for the base tone. Partials of
    // 100 and 50 percent sum to 150: they scale to about 66.7 and 33.3, and the base tone's -50 is
    // dropped below.
    std::vector<TLayer> layers{{double(FFrequency), FWaveform, double(100 - sum)}};
    for (const TPartial& p : FPartials) {
        const double amplitude = sum > 100 ? p.Amplitude * 100.0 / sum : p.Amplitude;
        // With the multiplier, a ratio of 1.5 on a 440 Hz base gives 660 Hz, clamped to 20..20000
        // Hz. Without it, the stored value is taken as hertz. Both are truncated to whole hertz.
        const double frequency = FAMUseMultiplier
                                     ? std::clamp(std::trunc(double(p.Frequency) * FFrequency), 20.0, 20000.0)
                                     : std::trunc(double(p.Frequency));
        layers.push_back({frequency, p.Waveform, amplitude});
    }
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [rate](const TLayer& l) {
                                    // Written as a negated test so that a frequency that is not a
                                    // number also fails it and is dropped.
                                    return l.Amplitude <= 0 || !(l.Frequency > 0 && l.Frequency <= rate);
                                }),
                 layers.end());
    return layers;
}

bool TToneGen::CreateWaveform(bool envelope) {
    const bool eightBit = FResolution == tg8Bit;
    const int bytesPerSample = eightBit ? 1 : 2;
    const int channels = FStereo ? 2 : 1;
    // High quality is 96,000 samples per second; low quality is 44,100.
    const int rate = FQuality == tgHiQ ? 96000 : 44100;
    // Duration is in milliseconds: 960 / 10 is 96 samples per millisecond. For example, 100 ms,
    // high quality, 16-bit mono gives 2 × 100 × 96 = 19,200 bytes, or 9,600 frames.
    const uint32_t dataSize =
        uint32_t(bytesPerSample) * FDuration * (FQuality == tgHiQ ? 960 : 441) / 10 * channels;

    // The sound player may be reading the old buffer: stop it first.
    Stop();
    std::vector<uint8_t>().swap(FBuffer);
    // Marked stale before building, so a failed build leaves nothing playable and the next play
    // tries again.
    FWaveStale = true;
    if (dataSize == 0) return false;
    try {
        // The data starts as silence, 128 for 8-bit and 0 for 16-bit, because every layer is added
        // into it.
        FBuffer.assign(HeaderSize + dataSize + SpareBytes, eightBit ? 128 : 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    uint8_t* h = FBuffer.data();
    const int blockAlign = channels * bytesPerSample;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its own eight bytes: the 36 further header bytes plus
    // the data.
    putLong(h + 4, dataSize + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLong(h + 16, 16);
    putWord(h + 20, 1);  // PCM
    putWord(h + 22, static_cast<uint16_t>(channels));
    putLong(h + 24, rate);
    putLong(h + 28, rate * blockAlign);
    putWord(h + 32, static_cast<uint16_t>(blockAlign));
    putWord(h + 34, static_cast<uint16_t>(8 * bytesPerSample));
    std::memcpy(h + 36, "data", 4);
    putLong(h + 40, dataSize);

    uint8_t* data = h + HeaderSize;
    const uint32_t frames = dataSize / blockAlign;
    // Reseeded on every build, so noise comes out the same each time.
    TRandomSequence random(1);
    for (const TLayer& layer : Layers(rate)) {
        // span is the layer's peak-to-peak size and low its negative peak. For example, at 100
        // percent 16-bit these are 65534 and -32767.
        const double span = layer.Amplitude * (eightBit ? 254 : 65534) / 100;
        const double low = layer.Amplitude * (eightBit ? -127 : -32767) / 100;
        // The period in frames need not be whole. For example, 96000 / 440 = 218.18 gives
        // firstLength 218 and half 109.
        const double period = rate / layer.Frequency;
        const int firstLength = std::max(1, static_cast<int>(period));
        const double half = std::max(0.5, std::trunc(period + 0.5) / 2);
        int64_t index = 0, start = 0, end = firstLength;  // the period holding frame j
        for (uint32_t j = 0; j < frames; ++j) {
            while (j >= end) {
                ++index;
                start = end;
                // Each period ends at the truncated multiple of the exact period: 218, 436, 654
                // and so on. Rounding therefore never accumulates, and the average pitch stays
                // exact.
                end = static_cast<int64_t>((index + 1) * period);
            }
            const double i = double(j - start);  // the shapes but sine restart every period
            double value = 0;
            switch (layer.Waveform) {
                case tgSine:
                    // Sine is computed from the absolute frame index with firstLength as its
                    // period, so it runs on without restarting at the period boundaries.
                    value = std::trunc(std::sin(j * 2 * kPi / firstLength) * span / 2);
                    break;
                case tgSquare:
                    value = i < half ? low : span / 2;
                    break;
                case tgTriangle:
                    // The triangle rises from low to low + span over the first half, then falls
                    // back. max keeps the falling side from dropping below low when a period runs
                    // longer than 2 × half.
                    value =
                        i < half ? low + i * span / half : std::max(low, low + (2 * half - i) * span / half);
                    break;
                case tgSawtooth:
                    value = low + i * span / double(end - start);
                    break;
                case tgNoise:
                    // Uniform whole values from 0 to span, shifted down by low's magnitude.
                    value = random.Next(static_cast<int>(span + 1)) + low;
                    break;
            }
            addSample(data + j * blockAlign, channels, eightBit, static_cast<int>(value));
        }
    }
    // The envelope scales the sum of all layers, after they have all been added.
    if (envelope) ApplyEnvelope(data, dataSize, channels, eightBit);

    FWaveStale = false;
    // Records which kind of buffer exists, so Play and PlayADSR know whether they must rebuild.
    FEnvelopeApplied = envelope;
    if (envelope) FEnvelopeStale = false;
    return true;
}

// Shapes the wave with the attack, hold, decay, sustain and release shares
// of its length; shares over 100 percent in all are scaled down.
void TToneGen::ApplyEnvelope(uint8_t* data, uint32_t dataSize, int channels, bool eightBit) const {
    int attack = FAttack, hold = FHold, decay = FDecay, release = FRelease;
    const int total = attack + hold + decay + release;
    // For example, shares of 50, 30, 40 and 30 sum to 150 and scale to 33, 20 and 26. Release
    // takes the remaining 21 so the total is exactly 100, and sustain becomes 0.
    if (total > 100) {
        attack = attack * 100 / total;
        hold = hold * 100 / total;
        decay = decay * 100 / total;
        release = 100 - attack - hold - decay;
    }
    // With the defaults 10, 5, 20 and 30, sustain takes the remaining 35 percent.
    const int sustain = 100 - attack - hold - decay - release;
    const int bytesPerSample = eightBit ? 1 : 2;
    const uint32_t frameBytes = channels * bytesPerSample;
    const uint32_t frames = dataSize / frameBytes;
    auto framesOf = [&](int share) {
        // Converts a share into a frame count using 64-bit arithmetic. For example, 10 percent of
        // 9,600 frames is 960.
        return static_cast<uint32_t>(uint64_t(share) * dataSize / (frameBytes * 100));
    };
    const uint32_t attackEnd = framesOf(attack);
    const uint32_t holdEnd = attackEnd + framesOf(hold);
    const uint32_t decayEnd = holdEnd + framesOf(decay);
    // Without a release, the sustain level runs to the last frame.
    const uint32_t sustainEnd = release == 0 ? frames : decayEnd + framesOf(sustain);
    const double level = FSustain / 100.0;

    for (uint32_t f = 0; f < frames; ++f) {
        double gain;
        // Each division below runs only for a frame inside its own stage, so its divisor is never
        // zero. Attack ramps 0 to 1, decay falls linearly from 1 to the sustain level, and release
        // falls from that level toward 0 at the last frame.
        if (f < attackEnd)
            gain = double(f) / attackEnd;
        else if (f < holdEnd)
            gain = 1;
        else if (f < decayEnd)
            gain = 1 - (1 - level) * (f - holdEnd) / (decayEnd - holdEnd);
        else if (f < sustainEnd)
            gain = level;
        else
            gain = level * (1 - double(f - sustainEnd) / (frames - sustainEnd));
        uint8_t* frame = data + f * frameBytes;
        if (eightBit) {
            // An 8-bit sample is scaled about its midpoint 128, so a gain of 0 gives silence
            // rather than a full negative value.
            frame[0] = static_cast<uint8_t>(128 + static_cast<int>(gain * (frame[0] - 128)));
            if (channels == 2) frame[1] = frame[0];
        } else {
            int16_t sample;
            std::memcpy(&sample, frame, 2);
            sample = static_cast<int16_t>(gain * sample);
            std::memcpy(frame, &sample, 2);
            if (channels == 2) std::memcpy(frame + 2, &sample, 2);
        }
    }
}
