// The bitmap slider: a focusable windowed slider whose track (the ruler)
// and thumb are pictures, with ticks, a focus frame, keys, press-and-hold
// auto-repeat on the ruler and a draggable thumb window.
//
// Geometry keeps a margin of 6 pixels at the start of the track: the thumb
// and the ruler picture begin at 6 and the ruler picture is the control's
// length minus 12. "Along" is x for a horizontal slider and y for a
// vertical one; a vertical slider has its MaxValue at the top.
#pragma once

#include <windows.h>

#include <memory>

#include "controls/ControlBases.h"

enum TSliderOrientation { soHorizontal, soVertical };
const TEnumInfo& EnumInfoOf(TSliderOrientation);
enum TSliderOption { soShowFocus, soShowPoints, soSmooth };
const TEnumInfo& EnumInfoOf(TSliderOption);
using TSliderOptions = Set<TSliderOption>;
// The index of the four image properties.
enum TSliderImage { siHThumb, siHRuler, siVThumb, siVRuler };
const TEnumInfo& EnumInfoOf(TSliderImage);
using TSliderImages = Set<TSliderImage>;
enum TJumpMode { jmNone, jmHome, jmEnd, jmNext, jmPrior };
const TEnumInfo& EnumInfoOf(TJumpMode);

// The thumb: a child window of the slider showing one state of its picture
// (two states lie side by side, the second shown while Down). Transparent
// shapes the window by a region of the picture's non-key pixels.
class TSliderThumb : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TSliderThumb(TComponent* AOwner);

    TBitmap* Bitmap() const { return bitmap_.get(); }
    // Copies Value and sizes the thumb to one state of it.
    void SetBitmap(TBitmap* Value);
    bool Down() const { return down_; }
    void SetDown(bool Value);
    // 1 or 2; other counts are ignored.
    int NumStates() const { return numStates_; }
    void SetNumStates(int Value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);
    // Whether the window was last given a region (it owns that region).
    bool HasRegion() const { return hasRegion_; }

protected:
    void CreateWnd() override;
    void Paint() override;

private:
    void AdjustBounds();
    void ApplyRegion();

    std::unique_ptr<TBitmap> bitmap_;
    bool down_ = false;
    int numStates_ = 2;
    bool transparent_ = false;
    bool hasRegion_ = false;
};

class TepBMPSlider : public TEffectCControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepBMPSlider(TComponent* AOwner);
    ~TepBMPSlider() override;

    bool UseFocusFrame() const { return useFocusFrame_; }
    void SetUseFocusFrame(bool Value) { useFocusFrame_ = Value; }
    TColor FocusInnerColor() const { return focusInnerColor_; }
    void SetFocusInnerColor(TColor Value) { focusInnerColor_ = Value; }
    TColor FocusOuterColor() const { return focusOuterColor_; }
    void SetFocusOuterColor(TColor Value) { focusOuterColor_ = Value; }
    TColor PointsColor() const { return pointsColor_; }
    void SetPointsColor(TColor Value);
    bool ThumbTransparent() const { return thumb_->Transparent(); }
    void SetThumbTransparent(bool Value) { thumb_->SetTransparent(Value); }
    TBitmap* ImageHThumb() const { return GetImage(siHThumb); }
    void SetImageHThumb(TBitmap* Value) { SetImage(siHThumb, Value); }
    TBitmap* ImageHRuler() const { return GetImage(siHRuler); }
    void SetImageHRuler(TBitmap* Value) { SetImage(siHRuler, Value); }
    TBitmap* ImageVThumb() const { return GetImage(siVThumb); }
    void SetImageVThumb(TBitmap* Value) { SetImage(siVThumb, Value); }
    TBitmap* ImageVRuler() const { return GetImage(siVRuler); }
    void SetImageVRuler(TBitmap* Value) { SetImage(siVRuler, Value); }
    int EdgeSize() const { return edgeSize_; }
    void SetEdgeSize(int Value);
    int NumThumbStates() const { return thumb_->NumStates(); }
    void SetNumThumbStates(int Value) { thumb_->SetNumStates(Value); }
    TSliderOrientation Orientation() const { return orientation_; }
    void SetOrientation(TSliderOrientation Value);
    TSliderOptions Options() const { return options_; }
    void SetOptions(TSliderOptions Value);
    int Increment() const { return increment_; }
    void SetIncrement(int Value);
    int MinValue() const { return minValue_; }
    void SetMinValue(int Value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int Value);
    int Value() const { return value_; }
    void SetValue(int Value);

    TNotifyEvent OnChange;
    TNotifyEvent OnDrawPoints;

    TBitmap* GetImage(TSliderImage Index) const { return images_[Index].get(); }
    // A supplied picture is copied and marked as the user's; null or an
    // empty picture empties the image.
    void SetImage(TSliderImage Index, TBitmap* Picture);
    // Which images were supplied; only those are stored in form streams.
    TSliderImages UserImages() const { return userImages_; }
    bool StoreImage(TSliderImage Index) const { return userImages_.Contains(Index); }
    // The one-byte "UserImages" form data: bit 0 ImageHThumb to bit 3
    // ImageVRuler.
    void ReadUserImages(TStream* Stream);
    void WriteUserImages(TStream* Stream);

    TSliderThumb* Thumb() const { return thumb_; }
    // The ruler picture built for the current length, its origin and the
    // area in which the ticks are centred. The ruler's size is kept apart
    // from the picture: without a ruler image it has thickness 0.
    TBitmap* Ruler() const { return ruler_.get(); }
    TSize RulerSize() const { return rulerSize_; }
    TPoint RulerOrigin() const { return rulerOrigin_; }
    TRect PointsArea() const { return pointsArea_; }

    // The thumb's travel: the ruler's length minus the thumb's, along.
    int GetRulerLength() const;
    int GetOffsetByValue(int V) const;
    int GetValueByOffset(int P) const;
    int GetThumbOffset() const;
    void SetThumbOffset(int P);
    void ThumbJump(TJumpMode Mode);
    TJumpMode JumpTo(int X, int Y) const;

    // A press on the ruler is being held, its repeat timer runs, the thumb
    // is being dragged.
    bool Tracking() const { return tracking_; }
    bool RepeatTimerRunning() const { return timerRunning_; }
    bool Dragging() const { return dragging_; }

    virtual void ThumbMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void ThumbMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    virtual void ThumbMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Ticks every Step (widened until they lie 3 pixels apart), ShortLen
    // long, LongLen at the ends; only during a paint.
    virtual void DefaultDrawPoints(int Step, int ShortLen, int LongLen);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Loaded() override;

protected:
    void DefineProperties(TFiler* Filer) override;
    void PaintFace() override;
    virtual void Change();
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    static void Publish(TClassInfo& info);
    bool IsHThumbStored() const { return StoreImage(siHThumb); }
    bool IsHRulerStored() const { return StoreImage(siHRuler); }
    bool IsVThumbStored() const { return StoreImage(siVThumb); }
    bool IsVRulerStored() const { return StoreImage(siVRuler); }
    bool Loading() const {
        return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
    }
    int Along(int X, int Y) const { return orientation_ == soHorizontal ? X : Y; }
    void CreateElements();
    void BuildRuler();
    void AdjustElements();
    void ImageChanged();
    void TimerTrack();
    void StopTracking();
    void FocusChanged(TMessage& Message);

    bool constructing_ = true;
    bool useFocusFrame_ = false;
    TColor focusInnerColor_ = clBtnHighlight;
    TColor focusOuterColor_ = clBtnShadow;
    TColor pointsColor_ = clBlack;
    std::unique_ptr<TBitmap> images_[4];
    TSliderImages userImages_;
    int edgeSize_ = 2;
    TSliderOrientation orientation_ = soHorizontal;
    TSliderOptions options_{soShowFocus, soShowPoints, soSmooth};
    int increment_ = 10;
    int minValue_ = 0;
    int maxValue_ = 100;
    int value_ = 0;

    std::unique_ptr<TBitmap> ruler_;
    TSize rulerSize_{0, 0};
    TPoint rulerOrigin_{6, 6};
    TRect pointsArea_;
    TSliderThumb* thumb_ = nullptr;  // a child control, freed with the slider
    bool focused_ = false;
    int grabOffset_ = 0;
    bool dragging_ = false;
    bool tracking_ = false;
    bool timerRunning_ = false;
    bool doubleClick_ = false;
    TPoint trackPos_;
    TJumpMode jumpMode_ = jmNone;
};
