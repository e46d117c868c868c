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

// What the three share: the timer they own, the Active switch with its
// OnStart and OnStop events, and the timer's Interval.
class TAnimatedControl : public TEffectGControl {
public:
    // Stops the timer quietly: no OnStop, no paint.
    ~TAnimatedControl() override;

    // An unchanged value does nothing. On: the control rewinds, the timer
    // runs its tick, Active follows the timer, and Start runs. Off: the timer
    // stops and forgets the tick, Stop runs, and the control repaints.
    bool Active() const { return active_; }
    void SetActive(bool Value);
    unsigned Interval() const { return timer_->Interval(); }
    void SetInterval(unsigned Value) { timer_->SetInterval(Value); }

    TNotifyEvent OnStart;
    TNotifyEvent OnStop;

    // The timer, which runs the tick while active (tests fire it).
    TTimer* Timer() const { return timer_.get(); }

protected:
    // The timer starts disabled, with Interval milliseconds.
    TAnimatedControl(TComponent* AOwner, unsigned Interval);
    // Raise OnStart and OnStop.
    virtual void Start();
    virtual void Stop();
    // The handler the timer runs while active.
    virtual TNotifyEvent Tick() = 0;
    // Where a control that is switched on starts from.
    virtual void Rewind() {}

private:
    std::unique_ptr<TTimer> timer_;
    bool active_ = false;
};

class TepAniImage : public TAnimatedControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepAniImage(TComponent* AOwner);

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

    // The tick the timer runs while active.
    void TimerTick(TObject* Sender);

protected:
    // Nothing is raised while the image is read from a stream or destroyed.
    void Start() override;
    void Stop() override;
    TNotifyEvent Tick() override { return TNotifyEvent::Of<&TepAniImage::TimerTick>(this); }
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);
    bool ReadingOrDestroying() const;

    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
    int glyphNum_ = 1;
    bool stretch_ = false;
};

class TepRunPanel : public TAnimatedControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRunPanel(TComponent* AOwner);

    TStrings* Lines() const { return lines_.get(); }
    void SetLines(TStrings* Value);
    int Step() const { return step_; }
    void SetStep(int Value);
    TTextLayout TextLayout() const { return textLayout_; }
    void SetTextLayout(TTextLayout Value);

    // The first visible line and its y. Every paint of an active panel moves
    // them, not only a tick.
    int FirstLine() const { return firstLine_; }
    int FirstLineY() const { return firstY_; }

    virtual void TimerExpired(TObject* Sender);

protected:
    TNotifyEvent Tick() override { return TNotifyEvent::Of<&TepRunPanel::TimerExpired>(this); }
    // The first line, entering at the bottom.
    void Rewind() override;
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    std::unique_ptr<TStringList> lines_;
    int firstLine_ = 0;
    int firstY_ = 0;
    int step_ = 1;
    TTextLayout textLayout_ = tlRight;
};

class TepRunStr : public TAnimatedControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRunStr(TComponent* AOwner);

    int Step() const { return step_; }
    void SetStep(int Value);

    // The caption's left edge.
    int TextX() const { return x_; }

    virtual void TimerExpired(TObject* Sender);

protected:
    TNotifyEvent Tick() override { return TNotifyEvent::Of<&TepRunStr::TimerExpired>(this); }
    // The caption, entering at the right edge.
    void Rewind() override;
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    int x_ = 0;
    int step_ = 10;
};
