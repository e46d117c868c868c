// The Windows Sockets functions of the reporter, loaded on first use.
#include "crashreport/SocketsLibrary.h"

#include "vcl/HandleOwners.h"

namespace {

// Looks the export up by name and stores it in the slot with the slot's own pointer type, going by
// way of void* from the FARPROC. It answers whether the export was found, so a chain of calls
// stops at the first missing one.
template <typename Function>
bool Resolve(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

// Loaded, resolved and started once; cleaned up at the program's end.
class TLoadedSockets {
public:
    // The error is taken right after LoadLibraryA, so a failed load keeps its own code for
    // Functions to hand back later.
    TLoadedSockets() : library_(LoadLibraryA("wsock32.dll")) {
        failure_ = GetLastError();
        if (!library_) return;
        HMODULE m = library_.Get();
        decltype(&::WSAStartup) startup = nullptr;
        decltype(&::WSACleanup) cleanup = nullptr;
        TSocketsLibrary& f = functions_;
        const bool resolved = Resolve(m, "WSAStartup", startup) && Resolve(m, "WSACleanup", cleanup) &&
                              Resolve(m, "WSAGetLastError", f.WSAGetLastError) &&
                              Resolve(m, "WSAAsyncSelect", f.WSAAsyncSelect) &&
                              Resolve(m, "__WSAFDIsSet", f.WSAFDIsSet) && Resolve(m, "socket", f.socket) &&
                              Resolve(m, "connect", f.connect) && Resolve(m, "closesocket", f.closesocket) &&
                              Resolve(m, "send", f.send) && Resolve(m, "recv", f.recv) &&
                              Resolve(m, "select", f.select) && Resolve(m, "ioctlsocket", f.ioctlsocket) &&
                              Resolve(m, "getsockopt", f.getsockopt) &&
                              Resolve(m, "gethostbyname", f.gethostbyname) &&
                              Resolve(m, "gethostname", f.gethostname) && Resolve(m, "htons", f.htons);
        // Any missing export, whichever it is, leaves the same code, ERROR_PROC_NOT_FOUND.
        if (!resolved) {
            failure_ = ERROR_PROC_NOT_FOUND;
            return;
        }
        WSADATA data;
        // 0x0101 asks for Windows Sockets 1.1. WSAStartup gives its error as the result, and that
        // result is stored as the failure.
        const int started = startup(0x0101, &data);
        if (started != 0) {
            failure_ = static_cast<DWORD>(started);
            return;
        }
        // cleanup_ is set only after a successful start, so it marks the functions usable, and the
        // destructor calls WSACleanup only to match a WSAStartup that succeeded.
        cleanup_ = cleanup;
    }
    ~TLoadedSockets() {
        if (cleanup_) cleanup_();
    }
    TLoadedSockets(const TLoadedSockets&) = delete;
    TLoadedSockets& operator=(const TLoadedSockets&) = delete;

    const TSocketsLibrary* Functions() const {
        if (cleanup_) return &functions_;
        SetLastError(failure_);
        return nullptr;
    }

private:
    TLibraryHandle library_;
    TSocketsLibrary functions_{};
    decltype(&::WSACleanup) cleanup_ = nullptr;  // set once started
    DWORD failure_ = 0;
};

}  // namespace

const TSocketsLibrary* SocketsLibrary() {
    // Built on the first call and destroyed at the program's end. A failed load or start is kept,
    // so every later call answers null again.
    static const TLoadedSockets sockets;
    return sockets.Functions();
}
