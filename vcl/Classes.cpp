// Components and filer hooks (see Classes.h).
#include "vcl/Classes.h"

#include <algorithm>

#include "vcl/Boundary.h"

// Each record names its class and links to its parent's record. Of the three, only TComponent
// passes a creator (VirtualCreate) and a Publish function, so only it can be built from its record
// and lists published properties.
const TClassInfo TFiler::ClassInfo{"TFiler", &TObject::ClassInfo};
const TClassInfo TDefinedProperties::ClassInfo{"TDefinedProperties", &TFiler::ClassInfo};
const TClassInfo TComponent::ClassInfo{"TComponent", &TPersistent::ClassInfo, VirtualCreate<TComponent>,
                                       &TComponent::Publish};

namespace {

// ASCII letters or underscore first, then letters, digits or underscores; empty fails. For example
// "Button1" passes, "1Button" fails on its first character and "my-edit" fails on the '-'. Bytes
// outside ASCII fail because only the ASCII ranges are tested.
bool isValidIdent(const AnsiString& s) {
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (s.empty() || !alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// Erase-remove: drops every occurrence of c, keeps the others in order, and does nothing when c is
// absent.
void eraseFrom(std::vector<TComponent*>& list, const TComponent* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

// --- TDefinedProperties ---------------------------------------------------

TDefinedProperties::TDefinedProperties(TPersistent* instance) {
    // The instance's DefineProperties calls back DefineProperty and DefineBinaryProperty on this
    // object, so the list is complete once construction ends. A null instance leaves it empty.
    if (instance) CallDefineProperties(instance, this);
}

// First SameText match in declaration order wins, so a later declaration whose name differs only
// in case is never found.
const TDefinedProperty* TDefinedProperties::Find(const AnsiString& name) const {
    for (const TDefinedProperty& p : items_)
        if (SameText(p.Name, name)) return &p;
    return nullptr;
}

void TDefinedProperties::DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                                        bool HasData) {
    // A text-format entry: Binary is false and only the reader and writer closures are set.
    // Duplicate names are not checked.
    items_.push_back({Name, false, HasData, ReadData, WriteData, {}, {}});
}

void TDefinedProperties::DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData,
                                              TStreamProc WriteData, bool HasData) {
    // The binary counterpart: only the two stream closures are set.
    items_.push_back({Name, true, HasData, {}, {}, ReadData, WriteData});
}

// --- TComponent -----------------------------------------------------------

void TComponent::Publish(TClassInfo& info) {
    TPublisher<TComponent> p(info);
    // The name is the object's header in a form stream, not a property line.
    p.Prop<&TComponent::Name, &TComponent::SetName>("Name").Type("TComponentName").Stored(false);
    // Default(0) matches the zero that tag_ starts with.
    p.Prop<&TComponent::Tag, &TComponent::SetTag>("Tag").Type("Longint").Default(0);
}

TComponent::TComponent(TComponent* AOwner) {
    // The owner's opInsert notifications run inside this base constructor, so an owner's
    // Notification override sees the new component as a plain TComponent; derived constructors
    // have not run yet.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks this component and everything it owns csDestroying before anything is notified or
    // freed, so handlers can tell.
    Destroying();
    // Destructors must not throw: exceptions of notification handlers go to
    // the boundary handler.
    while (!freeNotifies_.empty()) {
        // Each link is taken off both sides before the handler runs, so a handler that frees or
        // unlinks cannot meet the same link again and loop.
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        eraseFrom(other->freeNotifies_, this);
        // Those in the owner's tree hear of it below, when the owner lets go.
        bool reachedByOwner = owner_ && other != this && !other->inTreeOf(this) && other->inTreeOf(owner_);
        if (!reachedByOwner) CallGuarded([&] { other->Notification(this, opRemove); });
    }
    DestroyComponents();
    // guarded is true, so Notification exceptions raised while detaching from the owner go through
    // CallGuarded and stay inside the destructor.
    if (owner_) owner_->detach(this, true);
}

TComponent* TComponent::Components(int Index) const {
    // Components(3) with three components throws "List index out of bounds (3)".
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return components_[Index];
}

void TComponent::checkName(const AnsiString& name, const TComponent* renamed) const {
    // Empty names are never checked, so any number of components may be unnamed.
    if (name.empty()) return;
    TComponent* other = FindComponent(name);
    // renamed lets a component keep its own name under new letter case: renaming "Edit1" to
    // "EDIT1" finds itself and passes.
    if (other && other != renamed) throw EComponentError(Format("A component named %s already exists", name));
}

void TComponent::SetName(const AnsiString& NewName) {
    // This test is case-sensitive while uniqueness is case-insensitive, so a change of case alone
    // still goes through validation and checkName.
    if (NewName == name_) return;
    if (!NewName.empty() && !isValidIdent(NewName))
        throw EComponentError(Format("'%s' is not a valid component name", NewName));
    // Uniqueness covers only the owner's direct components; a component without an owner takes any
    // valid name.
    if (owner_) owner_->checkName(NewName, this);
    name_ = NewName;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // A null component, or one this already owns, returns silently.
    if (!AComponent || AComponent->owner_ == this) return;
    // inTreeOf walks this component's owner chain; finding AComponent there would make ownership a
    // loop. Example: F owns P; P->InsertComponent(F) throws.
    if (AComponent == this || inTreeOf(AComponent)) throw EComponentError("A component cannot own itself");
    // The name is checked before anything changes, so a clash leaves both owners as they were.
    checkName(AComponent->name_, nullptr);
    // One owner at a time: a component passed on leaves its old owner.
    if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
    components_.push_back(AComponent);
    AComponent->owner_ = this;
    // SetDesigning's default carries the state down to everything the inserted component owns as
    // well.
    if (state_.Contains(csDesigning)) AComponent->SetDesigning(true);
    // Unguarded: an exception from a Notification handler reaches the caller after the component
    // is already listed and owned.
    notifyTree(AComponent, opInsert, false);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    // Components owned by someone else are ignored.
    if (AComponent && AComponent->owner_ == this) detach(AComponent, false);
}

void TComponent::detach(TComponent* AComponent, bool guarded) {
    // Handlers are notified while AComponent is still listed and its owner_ still set; only then
    // is it erased and orphaned.
    notifyTree(AComponent, opRemove, guarded);
    eraseFrom(components_, AComponent);
    AComponent->owner_ = nullptr;
}

// Notifies this component and everything it owns, except subject and what
// subject owns; last owned first, as lists may shrink meanwhile.
void TComponent::notifyTree(TComponent* subject, TOperation operation, bool guarded) {
    if (guarded)
        CallGuarded([&] { Notification(subject, operation); });
    else
        Notification(subject, operation);
    // Counts down with a fresh bound check on each step, because a handler may free components.
    // Example: five components, the handler reached at index 4 frees two others; the size drops to
    // 3, index 3 is skipped and index 2 is read.
    for (size_t i = components_.size(); i-- > 0;) {
        if (i >= components_.size()) continue;
        TComponent* c = components_[i];
        if (c != subject) c->notifyTree(subject, operation, guarded);
    }
}

// Walks from this component up through owner_ inclusively: true when root is this component or an
// owner at any depth.
bool TComponent::inTreeOf(const TComponent* root) const {
    for (const TComponent* c = this; c; c = c->owner_)
        if (c == root) return true;
    return false;
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
    // An empty name finds nothing, which matches checkName letting unnamed components repeat.
    if (AName.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, AName)) return c;
    return nullptr;
}

void TComponent::DestroyComponents() {
    // Each one leaves this list in its own destructor.
    while (!components_.empty()) components_.back()->Free();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Null and self-links are ignored.
    if (!AComponent || AComponent == this) return;
    // Links are symmetric and kept free of duplicates: repeated calls with the same partner add
    // nothing.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end())
        freeNotifies_.push_back(AComponent);
    if (std::find(AComponent->freeNotifies_.begin(), AComponent->freeNotifies_.end(), this) ==
        AComponent->freeNotifies_.end())
        AComponent->freeNotifies_.push_back(this);
    // Both sides get csFreeNotification; RemoveFreeNotification does not clear it.
    state_.Include(csFreeNotification);
    AComponent->state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    eraseFrom(freeNotifies_, AComponent);
    eraseFrom(AComponent->freeNotifies_, this);
}

void TComponent::Destroying() {
    // The flag makes a second call a no-op, so a subtree already marked is not walked again.
    if (state_.Contains(csDestroying)) return;
    state_.Include(csDestroying);
    for (TComponent* c : components_) c->Destroying();
}

// Marks the component before the most derived destructor runs; the base destructor's own
// Destroying call then finds the flag and returns.
void TComponent::BeforeDestruction() { Destroying(); }

void TComponent::Loaded() { state_.Exclude(csLoading); }

// With SetChildren the state goes to the whole owned subtree, depth first.
void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetState(csDesigning, Value);
    if (SetChildren)
        for (TComponent* c : components_) c->SetDesigning(Value, true);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::SetState(TComponentStateItem item, bool on) {
    if (on)
        state_.Include(item);
    else
        state_.Exclude(item);
}
