// An ISAPI extension library linked with the crash reporter, called as a web
// server calls it: from a worker thread of the server, with a request's
// control block whose server-support and write-client functions are the
// test's. An exception in the extension becomes the request's error page:
// status 200, the response header through the server-support function,
// the page through write-client, and the request ends as an error.
#include <gtest/gtest.h>

#include <windows.h>
#include <httpext.h>

#include <string>

#include "tests/crashreport/ReporterTestSupport.h"

namespace {

// What the server's functions received.
struct TServerRecord {
    int Headers = 0;
    std::string Status, Header, Page;
    HCONN Connection = nullptr;
};
TServerRecord server;

BOOL WINAPI ServerSupport(HCONN connection, DWORD request, LPVOID buffer, LPDWORD, LPDWORD dataType) {
    if (request != HSE_REQ_SEND_RESPONSE_HEADER) return FALSE;
    ++server.Headers;
    server.Connection = connection;
    server.Status = static_cast<const char*>(buffer);
    server.Header = reinterpret_cast<const char*>(dataType);
    return TRUE;
}

BOOL WINAPI WriteClient(HCONN, LPVOID buffer, LPDWORD bytes, DWORD reserved) {
    if (reserved != HSE_IO_SYNC) return FALSE;
    server.Page.append(static_cast<const char*>(buffer), *bytes);
    return TRUE;
}

using TExtensionProc = DWORD(WINAPI*)(EXTENSION_CONTROL_BLOCK*);

struct TRequest {
    TExtensionProc Proc;
    EXTENSION_CONTROL_BLOCK* Block;
    DWORD Result;
};

DWORD WINAPI ServeRequest(void* parameter) {
    auto* request = static_cast<TRequest*>(parameter);
    request->Result = request->Proc(request->Block);
    return 0;
}

}  // namespace

TEST(IsapiRequest, AnExceptionInTheExtensionIsTheRequestsErrorPage) {
    // The library's report is saved beside it as well.
    const AnsiString log = ProgramFolder() + "TavrinIsapiLib.tlf";
    DeleteFileA(log.c_str());
    HMODULE library = LoadLibraryA((ProgramFolder() + "TavrinIsapiLib.dll").c_str());
    ASSERT_NE(library, nullptr) << "the extension library is missing: the build makes it";
    auto proc = reinterpret_cast<TExtensionProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "HttpExtensionProc")));
    ASSERT_NE(proc, nullptr);
    EXTENSION_CONTROL_BLOCK block{};
    block.cbSize = sizeof block;
    block.ConnID = reinterpret_cast<HCONN>(0x5150);
    block.dwHttpStatusCode = 500;
    block.ServerSupportFunction = ServerSupport;
    block.WriteClient = WriteClient;
    TRequest request{proc, &block, 0};
    HANDLE worker = CreateThread(nullptr, 0, ServeRequest, &request, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0);
    CloseHandle(worker);

    EXPECT_EQ(request.Result, DWORD(HSE_STATUS_ERROR));
    EXPECT_EQ(block.dwHttpStatusCode, 200u);
    EXPECT_EQ(server.Headers, 1);
    EXPECT_EQ(server.Connection, block.ConnID);
    EXPECT_EQ(server.Status, "200 Error");
    EXPECT_EQ(server.Header, "Content-Type: text/html\r\nContent-Length: " +
                                 std::to_string(server.Page.size()) + "\r\nContent:\r\n\r\n");
    EXPECT_EQ(server.Page.compare(0, 19, "<html><head><title>"), 0) << server.Page;
    EXPECT_NE(server.Page.find("EReadError"), std::string::npos) << server.Page;
    EXPECT_NE(server.Page.find("The&nbsp;tuning&nbsp;request&nbsp;is&nbsp;empty."), std::string::npos)
        << server.Page;
    EXPECT_GE(server.Page.size(), 14u);
    EXPECT_EQ(server.Page.substr(server.Page.size() - 14), "</body></html>");
    EXPECT_TRUE(DeleteFileA(log.c_str())) << "the report was not saved";
}
