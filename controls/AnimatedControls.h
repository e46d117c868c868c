// The animated controls: a frame animation cut from a horizontal strip
// (TepAniImage), lines of text scrolling upward (TepRunPanel) and a caption
// scrolling from right to left (TepRunStr). Each owns its timer; Active
// switches it, OnStart and OnStop report the switch.
#pragma once

#include <memory>

#include "controls/ControlBases.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Lists.h"

// Where a line of TepRunPanel stands across the control.
enum TTextLayout { tlRight, tlCenter, tlLeft };
const TEnumInfo& EnumInfoOf(TTextLayout);

// Pixels moved per tick: 1 .. 100; other values are refused.
constexpr int kMinStep = 1;
constexpr int kMaxStep = 100;

class TepAniImage : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepAniImage(TComponent* AOwner);
    ~TepAniImage() override;

    bool Active() const { return active_; }
    void SetActive(bool Value);
    // Copying a strip cuts it into square frames and sizes the control to one.
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    // A count below 1 is refused (a frame width needs a divisor).
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);
    // The frame shown, from 1; 0 shows none.
    int GlyphNum() const { return glyphNum_; }
    void SetGlyphNum(int Value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool Value);
    unsigned Interval() const { return timer_->Interval(); }
    void SetInterval(unsigned Value) { timer_->SetInterval(Value); }

    TNotifyEvent OnStart;
    TNotifyEvent OnStop;

    // The timer, and the tick it runs while active (tests fire it).
    TTimer* Timer() const { return timer_.get(); }
    void TimerTick(TObject* Sender);

protected:
    virtual void Start();
    virtual void Stop();
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    bool active_ = false;
    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
    int glyphNum_ = 1;
    std::unique_ptr<TTimer> timer_;
    bool stretch_ = false;
};

class TepRunPanel : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRunPanel(TComponent* AOwner);
    ~TepRunPanel() override;

    bool Active() const { return active_; }
    void SetActive(bool Value);
    TStrings* Lines() const { return lines_.get(); }
    void SetLines(TStrings* Value);
    int Step() const { return step_; }
    void SetStep(int Value);
    TTextLayout TextLayout() const { return textLayout_; }
    void SetTextLayout(TTextLayout Value);
    unsigned Interval() const { return timer_->Interval(); }
    void SetInterval(unsigned Value) { timer_->SetInterval(Value); }

    TNotifyEvent OnStart;
    TNotifyEvent OnStop;

    // The first visible line and its y. Every paint of an active panel moves
    // them, not only a tick.
    int FirstLine() const { return firstLine_; }
    int FirstLineY() const { return firstY_; }

    TTimer* Timer() const { return timer_.get(); }
    virtual void TimerExpired(TObject* Sender);

protected:
    virtual void Start();
    virtual void Stop();
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    std::unique_ptr<TTimer> timer_;
    bool active_ = false;
    std::unique_ptr<TStringList> lines_;
    int firstLine_ = 0;
    int firstY_ = 0;
    int step_ = 1;
    TTextLayout textLayout_ = tlRight;
};

class TepRunStr : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRunStr(TComponent* AOwner);
    // Stops the timer quietly: no OnStop, no paint.
    ~TepRunStr() override;

    bool Active() const { return active_; }
    void SetActive(bool Value);
    int Step() const { return step_; }
    void SetStep(int Value);
    unsigned Interval() const { return timer_->Interval(); }
    void SetInterval(unsigned Value) { timer_->SetInterval(Value); }

    TNotifyEvent OnStart;
    TNotifyEvent OnStop;

    // The caption's left edge.
    int TextX() const { return x_; }

    TTimer* Timer() const { return timer_.get(); }
    virtual void TimerExpired(TObject* Sender);

protected:
    virtual void Start();
    virtual void Stop();
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    std::unique_ptr<TTimer> timer_;
    bool active_ = false;
    int x_ = 0;
    int step_ = 10;
};
