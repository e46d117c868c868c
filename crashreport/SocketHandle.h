// SocketHandle: the move-only owner of a Windows Sockets socket, made like
// the class library's handle owners (vcl/HandleOwners.h).
#pragma once

#include <windows.h>
#include <winsock.h>

#include "crashreport/SocketsLibrary.h"
#include "vcl/HandleOwners.h"

struct TSocketTraits {
    using Handle = SOCKET;
    // socket and accept fail with INVALID_SOCKET; 0, what an empty owner
    // holds, is never a socket either.
    static bool Valid(SOCKET socket) { return socket != 0 && socket != INVALID_SOCKET; }
    // A socket was made through the library, so it is loaded.
    static void Free(SOCKET socket) { SocketsLibrary()->closesocket(socket); }
};
// A socket made by socket or accept (closesocket).
using TSocketHandle = TUniqueHandle<TSocketTraits>;
