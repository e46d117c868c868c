// The main window's two player components as its form stream holds them:
// built by the form reader by class name, their properties set by name,
// enumerations by identifier and the partial table as binary data.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/WinMMRecorder.h"
#include "player/MidiNotePlayer.h"
#include "player/ToneGenerator.h"
#include "vcl/FormStreams.h"
#include "vcl/SysUtils.h"

namespace {

// A component that the form reader can fill. ClassInfo gives it the class name used in the stream,
// and Publish lists the two fields that the reader stores the created components into.
class TPlayerForm : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TPlayerForm(TComponent* owner) : TComponent(owner) {}
    // DestroyComponents releases the components this form owns, including the two the reader
    // created; the tests never delete midiGen or ToneGen1 themselves.
    ~TPlayerForm() override { DestroyComponents(); }

    // Both pointers stay null until ReadFormText assigns them, so each test asserts non-null
    // before using them.
    TMidiGen* midiGen = nullptr;  // set by the reader
    TToneGen* ToneGen1 = nullptr;

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TPlayerForm> p(info);
        // The names given here must match the names in the stream's "object midiGen:" and "object
        // ToneGen1:" lines, or the reader has no field to store the component in.
        p.Field<&TPlayerForm::midiGen>("midiGen");
        p.Field<&TPlayerForm::ToneGen1>("ToneGen1");
    }
};

const TClassInfo TPlayerForm::ClassInfo{"TPlayerForm", &TComponent::ClassInfo, nullptr,
                                        &TPlayerForm::Publish};

// The partial table in the form's hexadecimal notation: the reset partials,
// except the third one.
AnsiString PartialTable(int entries) {
    // IntToHex(7, 2) + "000000" writes the int32 7 in little-endian order, the stored last index.
    // The table therefore always claims eight entries, whatever entries says.
    AnsiString hex = IntToHex(7, 2) + "000000";
    for (int i = 0; i < entries; ++i) {
        // Each entry is 12 bytes: amplitude, waveform, frequency. Only index 2 differs from the
        // reset values: 40 percent, triangle.
        const int32_t amplitude = i == 2 ? 40 : 0, waveform = i == 2 ? tgTriangle : tgSine;
        // The reset frequency of entry i is (i + 1) / 2: 0.5, 1.0, 1.5 for i = 2, up to 4.0 for i
        // = 7.
        const float frequency = (i + 1) / 2.0f;
        uint8_t bytes[12];
        std::memcpy(bytes, &amplitude, 4);
        std::memcpy(bytes + 4, &waveform, 4);
        std::memcpy(bytes + 8, &frequency, 4);
        for (uint8_t b : bytes) hex += IntToHex(b, 2);
    }
    return hex;
}

// The AMAmplitude, AMWaveform and AMFrequency lines follow AMArrayData, so they overwrite the
// currently selected partial after the whole table has been read.
AnsiString FormText(int entries) {
    return "object PlayerForm: TPlayerForm\n"
           "  object midiGen: TMidiGen\n"
           "    Pan = 100\n"
           "    Duration = 250\n"
           "    Instrument = mgAcousticNylonGuitar\n"
           "    Channel = mgCh10\n"
           "  end\n"
           "  object ToneGen1: TToneGen\n"
           "    AMArrayData = {" +
           PartialTable(entries) +
           "}\n"
           "    AMAmplitude = 0\n"
           "    AMWaveform = tgSine\n"
           "    AMFrequency = 2.5\n"
           "  end\n"
           "end\n";
}

TEST(PlayerForm, TheFormReaderBuildsBothComponents) {
    TWinMMRecorder rec;
    TPlayerForm form(nullptr);
    ReadFormText(&form, FormText(8), "TPlayerForm");

    ASSERT_NE(form.midiGen, nullptr);
    EXPECT_EQ(form.midiGen->Pan(), 100);
    EXPECT_EQ(form.midiGen->Duration(), 250u);
    EXPECT_EQ(form.midiGen->Instrument(), mgAcousticNylonGuitar);
    EXPECT_EQ(form.midiGen->Channel(), mgCh10);
    // The stream sets Pan, Duration, Instrument and Channel, but not Volume.
    EXPECT_EQ(form.midiGen->Volume(), 100) << "left out of the stream: the constructor's value";

    ASSERT_NE(form.ToneGen1, nullptr);
    TToneGen& tone = *form.ToneGen1;
    EXPECT_FLOAT_EQ(tone.AMFrequency(), 2.5f) << "the first partial, set after the table";
    // tgAMLevel3 selects index 2, the one entry the table changed, so these values come from the
    // binary data and not from the later property lines.
    tone.SetAMLevel(tgAMLevel3);
    EXPECT_EQ(tone.AMAmplitude(), 40);
    EXPECT_EQ(tone.AMWaveform(), tgTriangle);
    EXPECT_FLOAT_EQ(tone.AMFrequency(), 1.5f);
    // Loading ends with the read, so a later setter acts as a normal change and is not treated as
    // part of loading.
    EXPECT_FALSE(tone.ComponentState().Contains(csLoading));
}

TEST(PlayerForm, AShortPartialTableIsAReadErrorNamingIt) {
    TWinMMRecorder rec;
    TPlayerForm form(nullptr);
    try {
        // With five entries the data is 4 + 5 x 12 = 64 bytes while the header claims eight. The
        // reader must fail, and its message must name the component and the property.
        ReadFormText(&form, FormText(5), "TPlayerForm");
        ADD_FAILURE() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message.find("ToneGen1.AMArrayData"), AnsiString::npos) << e.Message;
    }
}

}  // namespace
