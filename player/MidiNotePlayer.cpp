// The MIDI note player (see MidiNotePlayer.h).
#include "player/MidiNotePlayer.h"

#include <algorithm>
#include <cctype>

#include "core/MidiInstrumentNames.h"
#include "player/LimitValue.h"
#include "vcl/HiddenWindow.h"
#include "vcl/MessageWait.h"
#include "vcl/WinMM.h"

namespace {

constexpr int kPercussionChannel = mgCh10;
constexpr int kFirstPercussionSound = mgAcousticBassDrum;
constexpr DWORD kTicksPerQuarter = 50;
// Every event is three words: delta time, stream id, event word.
constexpr size_t kEventWords = 3;
constexpr size_t kEventBytes = kEventWords * sizeof(DWORD);
// An event buffer stays below 64 KB (5,461 events); further events are dropped.
constexpr size_t kMaxBufferBytes = 65536;

// Status bytes, the channel going into the low four bits.
constexpr int kStatusController = 0xB0;
constexpr int kStatusProgramChange = 0xC0;
constexpr int kStatusNoteOn = 0x90;  // a note off is a note on with velocity 0
constexpr int kStatusPitchBend = 0xE0;

int nextInstanceId = 1;
// The instance whose stream holds the process's MIDI output; 0 for none.
int midiOwnerId = 0;

int programOf(int value) { return value >= kFirstPercussionSound ? 127 : value; }

}  // namespace

static_assert(mgOpenTriangle + 1 == MidiInstrumentCount, "one value per General MIDI name");

const TEnumInfo& EnumInfoOf(TMGNote) {
    static const TEnumInfo info{"TMGNote",
                                {"mgC", "mgCsharp", "mgD", "mgDsharp", "mgE", "mgF", "mgFsharp", "mgG",
                                 "mgGsharp", "mgA", "mgAsharp", "mgB"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TMGChannel) {
    static const TEnumInfo info = [] {
        TEnumInfo channels{"TMGChannel", {}};
        for (int n = 1; n <= 16; ++n) channels.Names.push_back((n < 10 ? "mgCh0" : "mgCh") + IntToStr(n));
        return channels;
    }();
    return info;
}

// The identifiers are the shared General MIDI names behind "mg", except
// that the names table keeps the spelling "StringEsemble1", which
// description files rely on.
const TEnumInfo& EnumInfoOf(TMGInstrument) {
    static const TEnumInfo info = [] {
        TEnumInfo instruments{"TMGInstrument", {}};
        for (const char* name : MidiInstrumentNames) instruments.Names.push_back(AnsiString("mg") + name);
        instruments.Names[mgStringEnsemble1] = "mgStringEnsemble1";
        return instruments;
    }();
    return info;
}

const TClassInfo TMidiGen::ClassInfo{"TMidiGen", &TComponent::ClassInfo, VirtualCreate<TMidiGen>,
                                     &TMidiGen::Publish};

namespace {
const TClassRegistration registration{&TMidiGen::ClassInfo};
}  // namespace

void TMidiGen::Publish(TClassInfo& info) {
    TPublisher<TMidiGen> p(info);
    p.Prop<&TMidiGen::Volume, &TMidiGen::SetVolume>("Volume").Default(100);
    p.Prop<&TMidiGen::Pan, &TMidiGen::SetPan>("Pan").Default(0);
    p.Prop<&TMidiGen::Reverb, &TMidiGen::SetReverb>("Reverb").Default(0);
    p.Prop<&TMidiGen::Chorus, &TMidiGen::SetChorus>("Chorus").Default(0);
    p.Prop<&TMidiGen::Sustain, &TMidiGen::SetSustain>("Sustain").Type("LongBool").Default(false);
    p.Prop<&TMidiGen::Modulation, &TMidiGen::SetModulation>("Modulation").Default(0);
    p.Prop<&TMidiGen::PitchBend, &TMidiGen::SetPitchBend>("PitchBend").Default(0);
    p.Prop<&TMidiGen::PBDelay, &TMidiGen::SetPBDelay>("PBDelay").Default(0);
    p.Prop<&TMidiGen::PBDuration, &TMidiGen::SetPBDuration>("PBDuration").Default(100);
    p.Prop<&TMidiGen::Duration, &TMidiGen::SetDuration>("Duration").Default(50u);
    p.Prop<&TMidiGen::Note, &TMidiGen::SetNote>("Note").Default(mgC);
    p.Prop<&TMidiGen::Octave, &TMidiGen::SetOctave>("Octave").Default(4);
    p.Prop<&TMidiGen::Instrument, &TMidiGen::SetInstrument>("Instrument").Default(mgAcousticGrandPiano);
    p.Prop<&TMidiGen::Channel, &TMidiGen::SetChannel>("Channel").Default(mgCh01);
    p.Prop<&TMidiGen::Loops, &TMidiGen::SetLoops>("Loops").Default(1u);
    p.Prop<&TMidiGen::IsPlaying>("IsPlaying").Type("LongBool");
    p.Method<&TMidiGen::MidiAvailable>("MidiAvailable");
    p.Method<&TMidiGen::Play>("Play");
    p.Method<&TMidiGen::PlayNote>("PlayNote");
    p.Method<&TMidiGen::PlayString>("PlayString");
    p.Method<&TMidiGen::SetDevice>("SetDevice");
    p.Method<&TMidiGen::Stop>("Stop");
}

TMidiGen::TMidiGen(TComponent* AOwner) : TComponent(AOwner), id_(nextInstanceId++) {
    // Being designed it plays nothing, so it needs no window for the
    // player's notifications (a form read without a display has none).
    if (!designing()) window_ = AllocateHWnd(TWndMethod::Of<&TMidiGen::WndProc>(this));
}

TMidiGen::~TMidiGen() {
    Stop();
    WaitForClose();
    // The claim on the MIDI output goes with its owner, so that another
    // instance can play after it.
    if (midiOwnerId == id_) midiOwnerId = 0;
    DeallocateHWnd(window_);
}

// --- Properties -----------------------------------------------------------

void TMidiGen::SetVolume(int value) { volume_ = GetPercentage(value, designing()); }
void TMidiGen::SetPan(int value) { pan_ = LimitValue(-100, 100, value, designing()); }
void TMidiGen::SetReverb(int value) { reverb_ = GetPercentage(value, designing()); }
void TMidiGen::SetChorus(int value) { chorus_ = GetPercentage(value, designing()); }
void TMidiGen::SetModulation(int value) { modulation_ = GetPercentage(value, designing()); }
void TMidiGen::SetPitchBend(int value) { pitchBend_ = LimitValue(-120, 120, value, designing()); }
void TMidiGen::SetPBDelay(int value) { pbDelay_ = GetPercentage(value, designing()); }
void TMidiGen::SetPBDuration(int value) { pbDuration_ = GetPercentage(value, designing()); }
void TMidiGen::SetNote(TMGNote value) {
    note_ = static_cast<TMGNote>(LimitValue(mgC, mgB, value, designing()));
}
void TMidiGen::SetOctave(int value) { octave_ = LimitValue(0, 10, value, designing()); }

void TMidiGen::SetInstrument(TMGInstrument value) {
    instrument_ = static_cast<TMGInstrument>(LimitValue(0, MidiInstrumentCount - 1, value, designing()));
}

void TMidiGen::SetChannel(TMGChannel value) {
    channel_ = static_cast<TMGChannel>(LimitValue(mgCh01, mgCh16, value, designing()));
}

// --- Operations -----------------------------------------------------------

bool TMidiGen::MidiAvailable() {
    if (open_) return true;
    TWinMM& mm = WinMM();
    HMIDIOUT probe = nullptr;
    if (mm.midiOutOpen(&probe, deviceId_, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    mm.midiOutClose(probe);
    return true;
}

bool TMidiGen::SetDevice(UINT id) {
    deviceId_ = id;
    const int count = static_cast<int>(WinMM().midiOutGetNumDevs());
    return count > 0 && static_cast<int>(id) < count;
}

void TMidiGen::Stop() {
    started_ = false;
    if (open_ && ready_ && !stream_.Closing()) WinMM().midiStreamStop(stream_.Get());
}

bool TMidiGen::Play() { return PlayNote(note_ + 12 * octave_); }

bool TMidiGen::PlayNote(int note) {
    if (!StartCheck()) return false;
    remaining_ = loops_;
    activeChannel_ = channel_;
    std::vector<TMGNoteItem> items;
    int channel = kPercussionChannel;
    if (activeChannel_ != kPercussionChannel) {
        channel = instrument_ >= kFirstPercussionSound ? kPercussionChannel : activeChannel_;
        items.push_back({0, mgProgramChange, instrument_, channel});
    }
    // A percussion sound played from a melodic channel is named by its sound.
    const bool percussionSound = channel == kPercussionChannel && activeChannel_ != kPercussionChannel;
    const int value = percussionSound ? static_cast<int>(instrument_) : std::clamp(note, 0, 127);
    items.push_back({0, mgNoteOn, value, channel});
    items.push_back({duration_, mgNoteOff, value, channel});
    return PlayData(true, std::move(items));
}

bool TMidiGen::PlayString(const AnsiString& text) {
    if (!StartCheck()) return false;
    remaining_ = loops_;
    activeChannel_ = channel_;
    std::vector<TMGNoteItem> items;
    const bool oneChord = ExtractNotes(text, items);
    if (items.empty()) return Fail();
    return PlayData(oneChord, std::move(items));
}

// Refuses a play while the previous one has not started sounding or when
// there is no device; otherwise stops a running stream and waits until it
// has closed.
bool TMidiGen::StartCheck() {
    if (!ready_ || !MidiAvailable()) return false;
    ready_ = false;
    started_ = false;
    if (stream_) {
        if (open_ && !stream_.Closing()) WinMM().midiStreamStop(stream_.Get());
        WaitForClose();
        ready_ = false;  // the close made the component ready; this play is pending
    }
    return true;
}

// A play that cannot go on leaves no stream open and the component ready
// for the next one.
bool TMidiGen::Fail() {
    CloseStreamNow();
    return false;
}

bool TMidiGen::PlayData(bool sweepAllowed, std::vector<TMGNoteItem> items) {
    if (midiOwnerId != 0 && midiOwnerId != id_) return Fail();
    activeChannel_ = channel_;
    WaitForClose();
    BuildEvents(items, sweepAllowed && pitchBend_ != 0);
    return StartStream() || Fail();
}

void TMidiGen::BuildEvents(const std::vector<TMGNoteItem>& items, bool sweep) {
    FreeEvents();
    const int ch = activeChannel_;
    const int drums = kPercussionChannel;
    const int pan = 64 + pan_ * 63 / 100;
    const int volume = volume_ * 127 / 100;
    const struct {
        int channel, controller, value;
    } header[] = {
        {ch, 121, 0},  // reset all controllers
        {drums, 121, 0},
        {ch, 100, 0},  // registered parameter 0: pitch-bend range...
        {ch, 101, 0},
        {ch, 6, 12},     // ...of 12 semitones
        {ch, 100, 127},  // no registered parameter selected
        {ch, 101, 127},
        {ch, 10, pan},
        {drums, 10, pan},
        {ch, 1, modulation_ * 127 / 100},
        {ch, 7, volume},
        {drums, 7, volume},
        {ch, 64, sustain_ ? 127 : 0},
        {ch, 91, reverb_ * 127 / 100},
        {ch, 93, chorus_ * 127 / 100},
    };
    for (const auto& c : header) AppendEvent(0, kStatusController, c.channel, c.controller, c.value);

    uint32_t previousTime = 0;
    bool noteOffSeen = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const TMGNoteItem& item = items[i];
        if (i == 0 && item.Kind != mgProgramChange)
            AppendEvent(0, kStatusProgramChange, ch, programOf(instrument_), 0);
        uint32_t delta = item.Time - previousTime;
        previousTime = item.Time;
        if (item.Kind == mgProgramChange) {
            AppendEvent(delta, kStatusProgramChange, item.Channel, programOf(item.Value), 0);
            continue;
        }
        int key = item.Value;
        if (item.Channel == kPercussionChannel && ch != kPercussionChannel)
            key = std::clamp(item.Value - (kFirstPercussionSound - 35), 35, 81);
        const bool on = item.Kind == mgNoteOn;
        if (!on && !noteOffSeen) {
            noteOffSeen = true;
            if (sweep) delta -= AppendSweep(delta, item.Channel);
        }
        AppendEvent(delta, kStatusNoteOn, item.Channel, key, on ? 127 : 0);
    }
}

void TMidiGen::AppendEvent(uint32_t delta, int status, int channel, int data1, int data2) {
    if ((events_.size() / kEventWords + 1) * kEventBytes >= kMaxBufferBytes) return;
    DWORD word = static_cast<DWORD>((status | channel) & 0xFF) | static_cast<DWORD>(data1 & 0x7F) << 8 |
                 static_cast<DWORD>(data2 & 0x7F) << 16 | MEVT_SHORTMSG << 24;
    // The first event reports when the stream starts playing the buffer.
    if (events_.empty()) word |= MEVT_F_CALLBACK;
    events_.insert(events_.end(), {delta, 0, word});
}

// Appends the pitch-bend sweep that goes before a note off of delta d and
// answers the ticks it takes; the note off waits only for the rest, so the
// note keeps its length.
uint32_t TMidiGen::AppendSweep(uint32_t d, int channel) {
    if (d == 0 || pbDuration_ == 0 || pbDelay_ == 100 || pitchBend_ == 0) return 0;
    const uint64_t start = uint64_t(d) * pbDelay_ / 100;
    const uint64_t steps = pbDuration_ * (d - start) / 100;
    if (steps == 0 || steps > 8191) return 0;
    const int step = pitchBend_ * 8191 / 120 / static_cast<int>(steps);
    for (int k = 1; k <= static_cast<int>(steps); ++k) {
        const int value = 8192 + k * step;
        AppendEvent(k == 1 ? static_cast<uint32_t>(start + 1) : 1, kStatusPitchBend, channel, value & 0x7F,
                    (value >> 7) & 0x7F);
    }
    return static_cast<uint32_t>(start + steps);
}

bool TMidiGen::StartStream() {
    if (stream_.Open(deviceId_, window_, reinterpret_cast<DWORD_PTR>(this)) != MMSYSERR_NOERROR) return false;
    if (!ProcessMessagesUntil([this] { return open_ || !stream_; }, NotificationTimeoutMs) || !open_)
        return false;
    midiOwnerId = id_;
    TWinMM& mm = WinMM();
    const HMIDIOUT out = stream_.Out();
    mm.midiOutReset(out);
    MIDIPROPTIMEDIV division{sizeof(MIDIPROPTIMEDIV), kTicksPerQuarter};
    if (mm.midiStreamProperty(stream_.Get(), reinterpret_cast<LPBYTE>(&division),
                              MIDIPROP_SET | MIDIPROP_TIMEDIV) != MMSYSERR_NOERROR)
        return false;
    header_ = MIDIHDR{};
    header_.lpData = reinterpret_cast<LPSTR>(events_.data());
    header_.dwBufferLength = header_.dwBytesRecorded = static_cast<DWORD>(events_.size() * sizeof(DWORD));
    if (mm.midiOutPrepareHeader(out, &header_, sizeof header_) != MMSYSERR_NOERROR) return false;
    headerPrepared_ = true;
    return mm.midiStreamOut(stream_.Get(), &header_, sizeof header_) == MMSYSERR_NOERROR &&
           mm.midiStreamRestart(stream_.Get()) == MMSYSERR_NOERROR;
}

// The buffer has played: queue it again while passes remain, else end.
void TMidiGen::OnDone() {
    if (started_ && (remaining_ == 0 || remaining_ > 1)) {
        if (remaining_ >= 2) --remaining_;
        TWinMM& mm = WinMM();
        if (mm.midiStreamOut(stream_.Get(), &header_, sizeof header_) == MMSYSERR_NOERROR &&
            mm.midiStreamRestart(stream_.Get()) == MMSYSERR_NOERROR)
            return;
        // A replay that the device refuses ends the play, rather than
        // leaving a stream open that nothing will ever close.
    }
    EndPlay();
}

void TMidiGen::EndPlay() {
    TWinMM& mm = WinMM();
    const HMIDIOUT out = stream_.Out();
    if (headerPrepared_) mm.midiOutUnprepareHeader(out, &header_, sizeof header_);
    headerPrepared_ = false;
    mm.midiStreamStop(stream_.Get());
    mm.midiOutReset(out);
    FreeEvents();
    // Without a close notification to come, the play ends here.
    if (!stream_.Close()) MarkClosed();
}

// Waits for the open stream's close notification. A device that never
// sends it does not hold the caller: the stream is then closed here.
void TMidiGen::WaitForClose() {
    if (!stream_) return;
    if (!ProcessMessagesUntil([this] { return !stream_; }, NotificationTimeoutMs)) CloseStreamNow();
}

// Ends the stream without waiting for its notifications. Those already
// posted are dropped: the next stream may get the same handle, and a stale
// close notification would then end it. One that comes later still ends
// the next stream only once that stream's own close has been asked for.
void TMidiGen::CloseStreamNow() {
    if (stream_ && !stream_.Closing()) {
        TWinMM& mm = WinMM();
        const HMIDIOUT out = stream_.Out();
        mm.midiStreamStop(stream_.Get());
        mm.midiOutReset(out);
        if (headerPrepared_) mm.midiOutUnprepareHeader(out, &header_, sizeof header_);
    }
    stream_.CloseNow();
    MSG stale;
    while (PeekMessageA(&stale, window_, MM_MOM_OPEN, MM_MOM_POSITIONCB, PM_REMOVE)) {}
    MarkClosed();
}

void TMidiGen::MarkClosed() {
    headerPrepared_ = false;
    FreeEvents();
    open_ = isPlaying_ = started_ = false;
    // Ready again even when the stream closed before its first event played.
    ready_ = true;
}

void TMidiGen::FreeEvents() { std::vector<DWORD>().swap(events_); }

void TMidiGen::WndProc(TMessage& Message) {
    const HMIDISTRM stream = reinterpret_cast<HMIDISTRM>(Message.WParam);
    const bool ours = stream_.Names(stream);
    switch (Message.Msg) {
        case MM_MOM_OPEN:
            if (ours && !open_) {
                open_ = isPlaying_ = started_ = true;
                remaining_ = loops_;
            }
            break;
        case MM_MOM_POSITIONCB:
            if (ours) ready_ = true;
            break;
        case MM_MOM_DONE:
            if (ours && !stream_.Closing()) OnDone();
            break;
        case MM_MOM_CLOSE:
            if (stream_.Closed(stream)) MarkClosed();
            break;
        default:
            // Everything else gets the system's handling, so that this window
            // never vetoes the end of the session.
            DefaultHandling(window_, Message);
    }
}

// --- Note lists -----------------------------------------------------------

namespace {

// Semitone above C of a letter note's name; -1 for an unknown name.
int semitoneOf(const AnsiString& name) {
    static const struct {
        const char* name;
        int semitone;
    } names[] = {
        {"C", 0},  {"C+", 1}, {"C#", 1},  {"D-", 1},  {"D", 2},   {"D+", 3}, {"D#", 3}, {"E-", 3},
        {"E", 4},  {"F", 5},  {"F+", 6},  {"F#", 6},  {"G-", 6},  {"G", 7},  {"G+", 8}, {"G#", 8},
        {"A-", 8}, {"A", 9},  {"A+", 10}, {"A#", 10}, {"B-", 10}, {"B", 11},
    };
    for (const auto& n : names)
        if (name == n.name) return n.semitone;
    return -1;
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::vector<AnsiString> split(const AnsiString& text, char separator) {
    std::vector<AnsiString> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != AnsiString::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// A number field: true with its value when the whole field is an integer.
bool numberOf(const AnsiString& field, int& value) { return !field.empty() && TryStrToInt(field, value); }

}  // namespace

// Reads the note list into items, sorted by time with program changes
// first among items of the same time. Answers whether a pitch-bend sweep
// may go with the list: only for one chord, every note at time 0 with one
// duration.
bool TMidiGen::ExtractNotes(const AnsiString& text, std::vector<TMGNoteItem>& items) const {
    AnsiString list;
    for (char c : UpperCase(Trim(text)))
        if (c != ' ' && c != '\t') list += c;

    int lastTime = 0;
    int duration = static_cast<int>(std::min<uint32_t>(duration_, INT32_MAX));
    int octave = octave_;
    int percussionSound = instrument_ >= kFirstPercussionSound ? instrument_ : -1;
    uint32_t baseTime = 0;  // of the previous item that yielded events
    bool oneChord = true;
    int chordDuration = -1;

    for (AnsiString item : split(list, ',')) {
        // Fill in the left-out fields: time, then duration.
        if (item.empty() || (!isDigit(item[0]) && item[0] != ';')) item = ";" + item;
        if (item[0] == ';') item = IntToStr(lastTime) + item;
        if (std::count(item.begin(), item.end(), ';') == 1) item += ";";
        if (item.back() == ';') item += IntToStr(duration);

        const std::vector<AnsiString> fields = split(item, ';');
        if (fields.size() != 3) continue;
        int time = -1, length = -1;
        if (numberOf(fields[0], time) && time >= 0) lastTime = time;
        if (numberOf(fields[2], length) && length > 0) duration = length;

        const AnsiString& note = fields[1];
        int program = -1, key = -1, value = 0;
        if (!note.empty() && note[0] == 'I') {
            if (numberOf(note.substr(1), value) && value >= 0 && value < MidiInstrumentCount) program = value;
        } else if (!note.empty() && note[0] == 'N') {
            if (numberOf(note.substr(1), value) && value >= 0 && value <= 127) key = value;
        } else {
            AnsiString name = note;
            if (name.empty() || !isDigit(name.back())) name += IntToStr(octave);
            const size_t nameLength = name.size() >= 2 && !isDigit(name[1]) ? 2 : 1;
            const int semitone = semitoneOf(name.substr(0, nameLength));
            int noteOctave = -1;
            if (semitone >= 0 && numberOf(name.substr(nameLength), noteOctave) && noteOctave >= 0 &&
                noteOctave <= 10) {
                octave = noteOctave;
                key = std::min(octave * 12 + semitone, 127);
            }
        }
        if (time < 0 || length < 0 || (program < 0 && key < 0)) continue;

        const uint32_t at = baseTime + static_cast<uint32_t>(time);
        bool yielded = false;
        if (program >= 0) {
            if (activeChannel_ != kPercussionChannel) {
                const int channel = program >= kFirstPercussionSound ? kPercussionChannel : activeChannel_;
                items.push_back({at, mgProgramChange, program, channel});
                yielded = true;
            }
            percussionSound = program >= kFirstPercussionSound ? program : -1;
        } else {
            const bool fromMelodic = percussionSound >= 0 && activeChannel_ != kPercussionChannel;
            const int channel = percussionSound >= 0 ? kPercussionChannel : activeChannel_;
            const int sounded = fromMelodic ? percussionSound : key;
            items.push_back({at, mgNoteOn, sounded, channel});
            items.push_back({at + static_cast<uint32_t>(duration), mgNoteOff, sounded, channel});
            yielded = true;
            if (chordDuration < 0) chordDuration = duration;
            if (duration != chordDuration) oneChord = false;
        }
        if (yielded) {
            baseTime = at;
            if (at != 0) oneChord = false;
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const TMGNoteItem& a, const TMGNoteItem& b) {
        if (a.Time != b.Time) return a.Time < b.Time;
        return a.Kind == mgProgramChange && b.Kind != mgProgramChange;
    });
    return oneChord;
}
