// Classes: the component model (TComponent: ownership, names, free
// notifications, component state) and the filer hook through which an
// object declares data of its own for form streams (DefineProperties with
// TFiler). Client code includes only this header for the non-visual base of
// the class library; it brings System, SysUtils, TPersistent, published
// properties, lists and streams.
#pragma once

#include <type_traits>
#include <vector>

#include "vcl/Lists.h"
#include "vcl/Persistent.h"
#include "vcl/Streams.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"
#include "vcl/TypInfo.h"

class TReader;
class TWriter;

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance,
};
using TComponentState = Set<TComponentStateItem>;

// TClassInfo::Create for a class: new T(owner) when T takes an owner,
// else new T().
template <typename T>
TObject* VirtualCreate(TComponent* owner) {
    if constexpr (std::is_constructible_v<T, TComponent*>)
        return new T(owner);
    else
        return new T();
}

// --- Filer hooks ----------------------------------------------------------

using TStreamProc = Closure<void(TStream* Stream)>;
using TReaderProc = Closure<void(TReader* Reader)>;
using TWriterProc = Closure<void(TWriter* Writer)>;

// What DefineProperties declares to. A form-stream reader or writer derives
// from it; TDefinedProperties below simply collects the declarations.
class TFiler : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // A property with its own value format, read and written by the form
    // stream's reader and writer.
    virtual void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                                bool HasData) = 0;
    // A block of bytes: ReadData gets a stream holding exactly the block,
    // WriteData writes the block into the stream it gets. HasData false
    // means there is nothing to write.
    virtual void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                                      bool HasData) = 0;

protected:
    // Asks instance to declare its defined properties to filer.
    static void CallDefineProperties(TPersistent* instance, TFiler* filer) {
        instance->DefineProperties(filer);
    }
};

// One declaration made to a TFiler.
struct TDefinedProperty {
    AnsiString Name;
    bool Binary = false;
    bool HasData = false;
    TReaderProc Read;  // DefineProperty
    TWriterProc Write;
    TStreamProc ReadBinary;  // DefineBinaryProperty
    TStreamProc WriteBinary;
};

// The defined properties of one object, in declaration order: a loader
// finds a stored name here and calls its reader with the data, a writer
// calls the writers of those that have data.
class TDefinedProperties : public TFiler {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TDefinedProperties(TPersistent* instance);

    const std::vector<TDefinedProperty>& Items() const { return items_; }
    const TDefinedProperty* Find(const AnsiString& name) const;  // case-insensitive; null when none

    void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;

private:
    std::vector<TDefinedProperty> items_;
};

// --- Components -----------------------------------------------------------

// A component belongs to its owner, which frees it. When a component goes
// away (freed, or removed from its owner) Notification(it, opRemove) reaches
// its owner and every component that the owner owns, directly or below, and
// -- when freed -- every component linked to it by FreeNotification; each
// of them once. Insertion sends opInsert the same way.
//
// C++ runs the base destructor last: a class whose owned components use
// its own members while they are freed calls DestroyComponents() in its
// own destructor.
class TComponent : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }

    // Published "Name": empty or an identifier, unique (case-insensitive)
    // among the owner's components; EComponentError otherwise.
    const AnsiString& Name() const { return name_; }
    virtual void SetName(const AnsiString& NewName);

    int Tag() const { return tag_; }
    void SetTag(int Value) { tag_ = Value; }

    // Owned components in insertion order.
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int Index) const;  // EListError when out of range
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    TComponent* FindComponent(const AnsiString& AName) const;  // case-insensitive; null when none
    // Frees every owned component (Free), last first.
    void DestroyComponents();

    // Links this component and AComponent: each is told when the other is
    // freed, whoever owns them.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    TComponentState ComponentState() const { return state_; }
    // Marks this component and everything it owns as being destroyed.
    void Destroying();
    // Destroying, before the destructor of a component that is freed.
    void BeforeDestruction() override;
    // Called once the component has been read from a form stream: clears
    // csLoading. Overrides call the inherited Loaded first.
    virtual void Loaded();
    void SetDesigning(bool Value, bool SetChildren = true);

protected:
    // AComponent is being inserted or removed (see the class comment). The
    // base does nothing, so overrides need not call it.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void SetState(TComponentStateItem item, bool on);

private:
    static void Publish(TClassInfo& info);

    void checkName(const AnsiString& name, const TComponent* renamed) const;
    void notifyTree(TComponent* subject, TOperation operation, bool guarded);
    bool inTreeOf(const TComponent* root) const;
    void detach(TComponent* AComponent, bool guarded);

    TComponent* owner_ = nullptr;
    AnsiString name_;
    int tag_ = 0;
    TComponentState state_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;

    // Form-stream readers and writers set the loading and writing states.
    friend class TReader;
    friend class TWriter;
};
