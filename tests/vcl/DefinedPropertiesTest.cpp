// Defined properties: what DefineProperties declares is found by name and
// its binary data goes through a memory stream and back.
#include <gtest/gtest.h>

#include <vector>

#include "vcl/Classes.h"

namespace {

// A component with two binary properties, shaped like the skinned forms'
// window region and the slider's user-image byte.
class TShaped : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<char> Region;
    uint8_t UserImages = 0;

protected:
    void DefineProperties(TFiler* filer) override {
        TComponent::DefineProperties(filer);
        filer->DefineBinaryProperty("Region", TStreamProc::Of<&TShaped::ReadRegion>(this),
                                    TStreamProc::Of<&TShaped::WriteRegion>(this), true);
        filer->DefineBinaryProperty("UserImages", TStreamProc::Of<&TShaped::ReadUserImages>(this),
                                    TStreamProc::Of<&TShaped::WriteUserImages>(this), UserImages != 0);
    }

private:
    void ReadRegion(TStream* s) {
        int32_t n = 0;
        s->ReadBuffer(&n, 4);
        Region.assign(n, 0);
        if (n) s->ReadBuffer(Region.data(), n);
    }
    void WriteRegion(TStream* s) {
        int32_t n = static_cast<int32_t>(Region.size());
        s->WriteBuffer(&n, 4);
        if (n) s->WriteBuffer(Region.data(), n);
    }
    void ReadUserImages(TStream* s) { s->ReadBuffer(&UserImages, 1); }
    void WriteUserImages(TStream* s) { s->WriteBuffer(&UserImages, 1); }
};

// Writes every defined property that has data, each into its own stream,
// and reads them into target by name, as a form writer and loader do.
void copyDefined(TShaped& source, TShaped& target) {
    TDefinedProperties written(&source);
    TDefinedProperties read(&target);
    for (const TDefinedProperty& p : written.Items()) {
        if (!p.HasData) continue;
        TMemoryStream data;
        p.WriteBinary(&data);
        data.SetPosition(0);
        const TDefinedProperty* into = read.Find(p.Name);
        ASSERT_NE(into, nullptr);
        into->ReadBinary(&data);
        EXPECT_EQ(data.Position(), data.Size()) << p.Name;
    }
}

}  // namespace

TEST(DefinedProperties, DeclarationsAreListedInOrderAndFoundByName) {
    TShaped shaped(nullptr);
    TDefinedProperties defs(&shaped);
    ASSERT_EQ(defs.Items().size(), 2u);
    EXPECT_EQ(defs.Items()[0].Name, "Region");
    EXPECT_TRUE(defs.Items()[0].Binary);
    EXPECT_TRUE(defs.Items()[0].HasData);
    EXPECT_FALSE(defs.Items()[1].HasData);  // empty image set: nothing to write
    EXPECT_EQ(defs.Find("userimages"), &defs.Items()[1]);
    EXPECT_EQ(defs.Find("Mask"), nullptr);

    TComponent plain(nullptr);
    EXPECT_TRUE(TDefinedProperties(&plain).Items().empty());
}

TEST(DefinedProperties, BinaryDataRoundTripsThroughAMemoryStream) {
    TShaped source(nullptr);
    source.Region = {1, 2, 3, 4, 5, 6, 7, 8};
    source.UserImages = 4;
    TShaped target(nullptr);
    copyDefined(source, target);
    EXPECT_EQ(target.Region, source.Region);
    EXPECT_EQ(target.UserImages, 4);

    // No region: four zero bytes, read back as none.
    TShaped empty(nullptr);
    TMemoryStream data;
    TDefinedProperties(&empty).Find("Region")->WriteBinary(&data);
    EXPECT_EQ(data.Size(), 4);
    data.SetPosition(0);
    TDefinedProperties(&target).Find("Region")->ReadBinary(&data);
    EXPECT_TRUE(target.Region.empty());
}
