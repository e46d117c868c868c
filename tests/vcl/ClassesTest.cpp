// Classes: components (ownership and freeing, names, notifications exactly
// once each, component state) and the data an object defines of its own for
// form streams (DefineProperties).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Boundary.h"
#include "vcl/Classes.h"

namespace {

// Everything that happens to the test components, in order.
std::vector<std::string>& journal() {
    static std::vector<std::string> log;
    return log;
}

class TTracked : public TComponent {
public:
    TTracked(TComponent* owner, const char* name) : TComponent(owner) { SetName(name); }
    ~TTracked() override {
        journal().push_back("free " + Name() +
                            (ComponentState().Contains(csDestroying) ? " destroying" : ""));
    }

protected:
    void Notification(TComponent* c, TOperation op) override {
        journal().push_back(Name() + (op == opRemove ? " -" : " +") + c->Name());
    }
};

// Holds a reference to another component, as a button holds its click
// sound: it must forget the reference when that component goes away.
class TReferrer : public TTracked {
public:
    using TTracked::TTracked;
    void SetSound(TComponent* sound) {
        Sound = sound;
        if (sound) sound->FreeNotification(this);
    }
    TComponent* Sound = nullptr;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TTracked::Notification(c, op);
        if (op == opRemove && c == Sound) Sound = nullptr;
    }
};

// Notes its BeforeDestruction, which freeing runs while it is whole.
class TPrepared : public TTracked {
public:
    using TTracked::TTracked;
    void BeforeDestruction() override {
        TTracked::BeforeDestruction();
        journal().push_back("before " + Name() +
                            (ComponentState().Contains(csDestroying) ? " destroying" : ""));
    }
};

class TLoadable : public TComponent {
public:
    using TComponent::TComponent;
    void BeginLoad() { SetState(csLoading, true); }
    void Loaded() override {
        TComponent::Loaded();
        loadedCalls++;
    }
    int loadedCalls = 0;
};

int count(const std::string& entry) {
    int n = 0;
    for (const std::string& e : journal())
        if (e == entry) ++n;
    return n;
}

class Components : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
};

}  // namespace

TEST_F(Components, OwnerKeepsInsertionOrderAndFreesWhatItOwnsLastFirst) {
    auto* form = new TTracked(nullptr, "form");
    auto* a = new TTracked(form, "a");
    new TTracked(form, "b");
    new TTracked(a, "inner");
    ASSERT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(0), a);
    EXPECT_EQ(form->Components(1)->Name(), "b");
    EXPECT_EQ(a->Owner(), form);
    EXPECT_THROW(form->Components(2), EListError);
    EXPECT_THROW(form->Components(-1), EListError);

    journal().clear();
    delete form;
    // The owner's own destructor body runs first; then its components go,
    // last inserted first, each marked as being destroyed, and each frees
    // what it owns in turn.
    std::vector<std::string> frees;
    for (const std::string& e : journal())
        if (e.rfind("free ", 0) == 0) frees.push_back(e);
    EXPECT_EQ(frees, (std::vector<std::string>{"free form", "free b destroying", "free a destroying",
                                               "free inner destroying"}));
}

TEST_F(Components, FreeRunsBeforeDestructionFirstForEveryComponentAndItsOwnedOnes) {
    auto* owner = new TTracked(nullptr, "owner");
    new TPrepared(owner, "owned");
    auto* single = new TPrepared(nullptr, "single");
    journal().clear();
    single->Free();
    owner->Free();
    std::vector<std::string> steps;
    for (const std::string& e : journal())
        if (e.rfind("free ", 0) == 0 || e.rfind("before ", 0) == 0) steps.push_back(e);
    EXPECT_EQ(steps, (std::vector<std::string>{"before single destroying", "free single destroying",
                                               "free owner destroying", "before owned destroying",
                                               "free owned destroying"}));

    // FreeAndNil takes the same way and clears the pointer first.
    auto* last = new TPrepared(nullptr, "last");
    journal().clear();
    FreeAndNil(last);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(journal(), (std::vector<std::string>{"before last destroying", "free last destroying"}));
}

TEST_F(Components, FindComponentIgnoresCaseAndNamesAreValidatedAndUnique) {
    TComponent form(nullptr);
    TTracked a(&form, "btnQuit");
    TTracked b(&form, "");
    EXPECT_EQ(form.FindComponent("BTNQUIT"), &a);
    EXPECT_EQ(form.FindComponent(""), nullptr);
    EXPECT_EQ(form.FindComponent("other"), nullptr);

    for (const char* bad : {"1st", "has space", "dot.ted", "-x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(b.SetName(bad), EComponentError);
    }
    try {
        b.SetName("BtnQuit");
        ADD_FAILURE();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message, "A component named BtnQuit already exists");
    }
    EXPECT_EQ(b.Name(), "");
    a.SetName("BTNQUIT");  // renaming itself is no clash
    b.SetName("_lbl2");
    EXPECT_EQ(form.FindComponent("_LBL2"), &b);
    a.SetName("");
    EXPECT_EQ(form.FindComponent("btnquit"), nullptr);
}

TEST_F(Components, InsertAndRemoveNotifyTheOwnersTreeOnce) {
    TTracked form(nullptr, "form");
    TTracked panel(&form, "panel");
    TTracked inner(&panel, "inner");
    TTracked other(nullptr, "other");
    journal().clear();

    TTracked moved(nullptr, "moved");
    form.InsertComponent(&moved);
    EXPECT_EQ(journal(), (std::vector<std::string>{"form +moved", "panel +moved", "inner +moved"}));

    journal().clear();
    other.InsertComponent(&moved);  // leaves form first
    EXPECT_EQ(moved.Owner(), &other);
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"form -moved", "panel -moved", "inner -moved", "other +moved"}));

    journal().clear();
    other.RemoveComponent(&moved);
    EXPECT_EQ(moved.Owner(), nullptr);
    EXPECT_EQ(journal(), (std::vector<std::string>{"other -moved"}));
    EXPECT_THROW(inner.InsertComponent(&form), EComponentError);  // would own its owner
    TTracked clash(nullptr, "PANEL");
    EXPECT_THROW(form.InsertComponent(&clash), EComponentError);
    EXPECT_EQ(clash.Owner(), nullptr);
}

TEST_F(Components, FreedComponentNotifiesOwnerTreeAndFreeNotificationLinksExactlyOnceEach) {
    auto* form = new TTracked(nullptr, "form");
    auto* sound = new TTracked(form, "sound");
    auto* sibling = new TReferrer(form, "sibling");  // same owner, also linked
    auto* panel = new TTracked(form, "panel");
    auto* nested = new TReferrer(panel, "nested");  // below the owner, also linked
    auto* dialog = new TTracked(nullptr, "dialog");
    auto* outside = new TReferrer(dialog, "outside");  // another form, linked
    sibling->SetSound(sound);
    nested->SetSound(sound);
    outside->SetSound(sound);
    journal().clear();

    delete sound;
    for (const char* who : {"form", "sibling", "panel", "nested", "outside"}) {
        SCOPED_TRACE(who);
        EXPECT_EQ(count(std::string(who) + " -sound"), 1);
    }
    EXPECT_EQ(count("dialog -sound"), 0);  // not linked, not in the owner's tree
    EXPECT_EQ(sibling->Sound, nullptr);
    EXPECT_EQ(nested->Sound, nullptr);
    EXPECT_EQ(outside->Sound, nullptr);

    delete dialog;
    delete form;
}

TEST_F(Components, LinksAreMutualAndCanBeRemoved) {
    TTracked a(nullptr, "a");
    auto* b = new TReferrer(nullptr, "b");
    auto* c = new TReferrer(nullptr, "c");
    b->SetSound(&a);
    c->SetSound(&a);
    EXPECT_TRUE(a.ComponentState().Contains(csFreeNotification));
    journal().clear();

    // Freeing the one that asked also tells the other side, which then
    // forgets it: freeing a later must not reach the freed b.
    delete b;
    EXPECT_EQ(count("a -b"), 1);
    a.RemoveFreeNotification(c);
    delete c;
    EXPECT_EQ(count("a -c"), 0);
}

TEST_F(Components, ThrowingNotificationDuringFreeGoesToTheBoundaryHandler) {
    class TThrower : public TComponent {
    public:
        using TComponent::TComponent;

    protected:
        void Notification(TComponent*, TOperation op) override {
            if (op == opRemove) throw EComponentError("refused");
        }
    };
    std::vector<AnsiString> seen;
    TBoundaryHandler previous = SetBoundaryHandler(
        [&](const std::exception_ptr& e) { seen.push_back(DescribeException(e).Message); });
    {
        TThrower form(nullptr);
        delete new TComponent(&form);  // must not terminate the process
    }
    SetBoundaryHandler(previous);
    EXPECT_EQ(seen, (std::vector<AnsiString>{"refused"}));
}

TEST_F(Components, LoadedClearsLoadingAndDesigningReachesOwnedComponents) {
    TLoadable c(nullptr);
    c.BeginLoad();
    EXPECT_TRUE(c.ComponentState().Contains(csLoading));
    c.Loaded();
    EXPECT_FALSE(c.ComponentState().Contains(csLoading));
    EXPECT_EQ(c.loadedCalls, 1);

    TComponent form(nullptr);
    TComponent before(&form);
    form.SetDesigning(true);
    TComponent after(&form);
    EXPECT_TRUE(before.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(after.ComponentState().Contains(csDesigning));
    form.SetDesigning(false, false);
    EXPECT_FALSE(form.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(before.ComponentState().Contains(csDesigning));
}

TEST_F(Components, TagAndNameArePublished) {
    TComponent c(nullptr);
    SetOrdProp(&c, "Tag", 7);
    EXPECT_EQ(c.Tag(), 7);
    SetStrProp(&c, "Name", "LOCALIZER");
    EXPECT_EQ(c.Name(), "LOCALIZER");
    EXPECT_EQ(GetPropList(&c).size(), 2u);
}

// Defined properties: what DefineProperties declares is found by name and
// its binary data goes through a memory stream and back.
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
