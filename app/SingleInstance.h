// TSingleAppInstance: lets only the first instance of a program run. The
// first instance keeps its hidden window's handle in a small named shared
// block; a later instance finds it there, can hand it its command line by
// WM_COPYDATA, and ends itself.
#pragma once

#include <mutex>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/HandleOwners.h"
#include "vcl/Messages.h"

using TReceiveCommandLineEvent = Closure<void(TObject* Sender, const char* CommandLine)>;
using TSecondInstanceEvent = Closure<void(TObject* Sender, bool& ShutDown)>;

class TSingleAppInstance : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TSingleAppInstance(TComponent* AOwner);
    ~TSingleAppInstance() override;

    void Loaded() override;
    virtual void DoOnSecondInstance(bool& ShutDown);
    virtual void DoReceiveCommandLine(const char* CommandLine);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    const AnsiString& Marker() const { return marker_; }
    // A marker names a kernel object: a backslash is refused.
    void SetMarker(const AnsiString& Value);
    bool PassCommandLine = true;
    TReceiveCommandLineEvent OnReceiveCommandLine;
    TSecondInstanceEvent OnSecondInstance;

    static bool IsValidMarkerText(const AnsiString& text);
    static AnsiString TranslateSlashes(const AnsiString& text);
    // Whether this process holds the shared block.
    static bool OwnsMapping();

    // The last command line received (empty before the first).
    AnsiString ReceivedCommandLine();
    int ReceivedTag();

protected:
    void PerformSingletonCode();
    // True when this is the first instance (the block is new and holds our
    // window); false when another instance made it.
    bool CreateInternalMapFile();
    void ReleaseInternalMapFile();
    void TakeSecondInstanceAction();
    LRESULT PassThisInstanceCommandLine();

private:
    static void Publish(TClassInfo& info);
    static void AssertValidMarkerText(const AnsiString& text);
    void LocalWinProc(TMessage& Message);

    bool enabled_ = false;
    AnsiString marker_;
    TKernelHandle mapping_;
    std::mutex received_;  // guards the received data and tag
    HWND window_ = nullptr;
    std::vector<char> data_;
    int tag_ = 0;
};
