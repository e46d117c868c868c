// The single-instance guard.
#include "app/SingleInstance.h"

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/HiddenWindow.h"
#include "vcl/SysUtils.h"

namespace {

// This is shared by every guard in the process and set once one of them has created the block.
// Loaded and SetEnabled check it so that a second guard in this process stands down rather than
// competing for the block.
bool processOwnsMapping = false;

// The shared block: the first instance's window handle.
constexpr DWORD BlockSize = 4;

}  // namespace

TSingleAppInstance::TSingleAppInstance(TComponent* AOwner) : TComponent(AOwner) {
    // Being designed it guards nothing, so it needs no window (a form read
    // without a display has none).
    if (!ComponentState().Contains(csDesigning))
        window_ = AllocateHWnd(TWndMethod::Of<&TSingleAppInstance::LocalWinProc>(this));
    // Enabled is published with a default of true, so a guard read from a resource starts enabled
    // while its owner is loading. A guard created in code stays inert until SetEnabled(true).
    enabled_ = AOwner && AOwner->ComponentState().Contains(csLoading);
}

TSingleAppInstance::~TSingleAppInstance() {
    try {
        ReleaseInternalMapFile();
    } catch (...) {
        // Closing a handle that the system refuses to close leaves nothing
        // to undo while the component goes.
    }
    // This is reached even when releasing the block throws, so the hidden window is always freed.
    DeallocateHWnd(window_);
}

// Loaded runs after the owner's resource has been read, so the guard acts on the streamed Enabled
// and Marker values.
void TSingleAppInstance::Loaded() {
    TComponent::Loaded();
    if (ComponentState().Contains(csDesigning)) return;
    if (!processOwnsMapping) {
        PerformSingletonCode();
    } else if (enabled_) {
        // Another guard of this process holds the block already.
        enabled_ = false;
    }
}

void TSingleAppInstance::SetEnabled(bool Value) {
    if (Value == enabled_) return;
    const bool designing = ComponentState().Contains(csDesigning);
    // While this process holds the block, enabling is ignored and enabled_ keeps its value. While
    // loading, only the value is stored, and Loaded acts on it later. Disabling closes this
    // guard's handle to the block.
    if (processOwnsMapping && Value && !designing) return;
    enabled_ = Value;
    if (!designing && !ComponentState().Contains(csLoading)) PerformSingletonCode();
}

void TSingleAppInstance::SetMarker(const AnsiString& Value) {
    if (Value == marker_) return;
    // An invalid value throws here, so marker_ keeps its old value.
    AssertValidMarkerText(Value);
    marker_ = Value;
}

// Only a backslash is rejected. An empty marker passes, and PerformSingletonCode later replaces it
// with a name built from the executable path.
bool TSingleAppInstance::IsValidMarkerText(const AnsiString& text) {
    return std::find(text.begin(), text.end(), '\\') == text.end();
}

void TSingleAppInstance::AssertValidMarkerText(const AnsiString& text) {
    if (!IsValidMarkerText(text)) throw Exception("A marker may not contain the '\\' character");
}

// For example, "C:\Apps\tuner.exe" becomes "C:_Apps_tuner.exe".
AnsiString TSingleAppInstance::TranslateSlashes(const AnsiString& text) {
    AnsiString result = text;
    std::replace(result.begin(), result.end(), '\\', '_');
    return result;
}

bool TSingleAppInstance::OwnsMapping() { return processOwnsMapping; }

void TSingleAppInstance::DoOnSecondInstance(bool& ShutDown) {
    if (OnSecondInstance) OnSecondInstance(this, ShutDown);
}

void TSingleAppInstance::DoReceiveCommandLine(const char* CommandLine) {
    if (OnReceiveCommandLine) OnReceiveCommandLine(this, CommandLine);
}

// A disabled guard only releases any handle it holds.
void TSingleAppInstance::PerformSingletonCode() {
    if (!enabled_) {
        ReleaseInternalMapFile();
        return;
    }
    // Because the default name comes from the executable's full path, copies started from the same
    // file share one block, while a copy stored elsewhere gets its own.
    if (marker_.empty()) marker_ = TranslateSlashes(Application->ExeName());
    if (CreateInternalMapFile()) {
        processOwnsMapping = true;
    } else {
        TakeSecondInstanceAction();
    }
}

bool TSingleAppInstance::CreateInternalMapFile() {
    ReleaseInternalMapFile();
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0,
                                        BlockSize, marker_.c_str());
    if (!mapping) RaiseLastOSError();
    // GetLastError must be read straight after the call, because a successful open of an existing
    // block is reported only through ERROR_ALREADY_EXISTS.
    const DWORD created = GetLastError();
    // The handle is kept in both cases; a later release closes it.
    mapping_.Reset(mapping);
    if (created == ERROR_ALREADY_EXISTS) return false;
    TFileView view(MapViewOfFile(mapping_.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view.Get()) RaiseLastOSError();
    *static_cast<volatile uint32_t*>(view.Get()) =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window_));
    // Only the view is dropped. The open mapping handle keeps the named block alive for later
    // instances to read.
    if (!UnmapViewOfFile(view.Release())) RaiseLastOSError();
    return true;
}

void TSingleAppInstance::ReleaseInternalMapFile() {
    if (!mapping_.Get()) return;
    // The handle leaves mapping_ before it is closed, so even when the close throws, a second call
    // finds nothing to release.
    HANDLE mapping = mapping_.Release();
    if (!CloseHandle(mapping)) RaiseLastOSError();
}

void TSingleAppInstance::TakeSecondInstanceAction() {
    // The command line is handed over before OnSecondInstance runs. ShutDown starts true, so if no
    // handler clears it the application terminates.
    if (PassCommandLine) PassThisInstanceCommandLine();
    bool shutDown = true;
    DoOnSecondInstance(shutDown);
    if (shutDown) Application->Terminate();
}

LRESULT TSingleAppInstance::PassThisInstanceCommandLine() {
    TKernelHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, marker_.c_str()));
    if (!mapping.Get()) RaiseLastOSError();
    TFileView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view.Get()) RaiseLastOSError();
    const HWND first =
        reinterpret_cast<HWND>(static_cast<uintptr_t>(*static_cast<const volatile uint32_t*>(view.Get())));
    if (!UnmapViewOfFile(view.Release())) RaiseLastOSError();
    if (!CloseHandle(mapping.Release())) RaiseLastOSError();
    const char* commandLine = GetCommandLineA();
    COPYDATASTRUCT record{};
    record.dwData = 0;
    // cbData counts the terminating zero, so a command line of "a b" sends 4 bytes.
    record.cbData = static_cast<DWORD>(strlen(commandLine) + 1);
    record.lpData = const_cast<char*>(commandLine);
    // SendMessageA waits until the first instance replies, which LocalWinProc does before running
    // its handler.
    return SendMessageA(first, WM_COPYDATA, reinterpret_cast<WPARAM>(window_),
                        reinterpret_cast<LPARAM>(&record));
}

void TSingleAppInstance::LocalWinProc(TMessage& Message) {
    if (Message.Msg != WM_COPYDATA) {
        // Every message other than WM_COPYDATA goes to default handling.
        DefaultHandling(window_, Message);
        return;
    }
    AnsiString text;
    {
        // The lock lets ReceivedCommandLine and ReceivedTag see a whole record. It is released
        // before the handler runs, so the handler can call them without trying to lock the same
        // mutex twice.
        std::lock_guard<std::mutex> hold(received_);
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(Message.LParam);
        data_.clear();
        // The copy always ends in a zero, whether or not the sender's
        // record did, so it is never read past its end.
        if (record && record->cbData > 0 && record->lpData) {
            const auto* bytes = static_cast<const char*>(record->lpData);
            data_.assign(bytes, bytes + record->cbData);
        }
        data_.push_back('\0');
        // PassThisInstanceCommandLine always sends a tag of 0.
        tag_ = record ? static_cast<int>(record->dwData) : 0;
        text = data_.data();
    }
    // The sender is released first. A sender on this very thread gets
    // false here, which is no failure.
    ReplyMessage(1);
    // This value is what a sender on the same thread gets, because ReplyMessage has no effect for
    // it.
    Message.Result = 1;
    DoReceiveCommandLine(text.c_str());
}

AnsiString TSingleAppInstance::ReceivedCommandLine() {
    std::lock_guard<std::mutex> hold(received_);
    // The text is read up to the first zero, which ends data_ after every message. Before the
    // first message data_ is empty and the result is empty.
    return data_.empty() ? AnsiString() : AnsiString(data_.data());
}

int TSingleAppInstance::ReceivedTag() {
    std::lock_guard<std::mutex> hold(received_);
    return tag_;
}

void TSingleAppInstance::Publish(TClassInfo& info) {
    TPublisher<TSingleAppInstance> p(info);
    // Enabled and PassCommandLine are declared with a default of true.
    p.Prop<&TSingleAppInstance::Enabled, &TSingleAppInstance::SetEnabled>("Enabled").Default(true);
    p.Prop<&TSingleAppInstance::Marker, &TSingleAppInstance::SetMarker>("Marker");
    p.Field<&TSingleAppInstance::PassCommandLine>("PassCommandLine").Default(true);
    p.Field<&TSingleAppInstance::OnReceiveCommandLine>("OnReceiveCommandLine");
    p.Field<&TSingleAppInstance::OnSecondInstance>("OnSecondInstance");
}

const TClassInfo TSingleAppInstance::ClassInfo{"TSingleAppInstance", &TComponent::ClassInfo,
                                               VirtualCreate<TSingleAppInstance>,
                                               &TSingleAppInstance::Publish};

namespace {
const TClassRegistration registration{&TSingleAppInstance::ClassInfo};
}  // namespace
