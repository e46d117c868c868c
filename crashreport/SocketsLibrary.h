// SocketsLibrary: the Windows Sockets 1.1 functions that the reporter's mail
// sending calls, resolved from wsock32 the first time one is needed, so that
// a program that never sends a report never loads the sockets libraries.
#pragma once

#include <windows.h>
#include <winsock.h>

struct TSocketsLibrary {
    decltype(&::WSAGetLastError) WSAGetLastError;
    decltype(&::WSAAsyncSelect) WSAAsyncSelect;
    decltype(&::__WSAFDIsSet) WSAFDIsSet;
    decltype(&::socket) socket;
    decltype(&::connect) connect;
    decltype(&::closesocket) closesocket;
    decltype(&::send) send;
    decltype(&::recv) recv;
    decltype(&::select) select;
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::getsockopt) getsockopt;
    decltype(&::gethostbyname) gethostbyname;
    decltype(&::gethostname) gethostname;
    decltype(&::htons) htons;
};

// The functions, with the library loaded and started on the first call and
// kept to the end of the program; null when the library cannot be loaded
// or started (the error is then in GetLastError).
const TSocketsLibrary* SocketsLibrary();
