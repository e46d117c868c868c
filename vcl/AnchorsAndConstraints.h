// AnchorsAndConstraints: the sides of its parent a control keeps its
// distance to (TAnchors) and the limits of its size (TSizeConstraints).
#pragma once

#include "vcl/Classes.h"

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
const TEnumInfo& EnumInfoOf(TAnchorKind);
using TAnchors = Set<TAnchorKind>;

// The smallest and largest width and height a control takes; 0 is no limit.
// A minimum above the maximum keeps the maximum.
class TSizeConstraints : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    int MaxHeight() const { return maxHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MinHeight() const { return minHeight_; }
    int MinWidth() const { return minWidth_; }
    // Negative values count as 0.
    void SetMaxHeight(int Value);
    void SetMaxWidth(int Value);
    void SetMinHeight(int Value);
    void SetMinWidth(int Value);

    // A size brought within the limits.
    int ConstrainWidth(int Width) const { return constrain(Width, minWidth_, maxWidth_); }
    int ConstrainHeight(int Height) const { return constrain(Height, minHeight_, maxHeight_); }

    void Assign(TPersistent* Source) override;

    // Called after each change of a limit (the control applies it).
    TNotifyEvent OnChange;

private:
    static void Publish(TClassInfo& info);
    static int constrain(int value, int min, int max);
    void Change();

    int maxHeight_ = 0;
    int maxWidth_ = 0;
    int minHeight_ = 0;
    int minWidth_ = 0;
};
