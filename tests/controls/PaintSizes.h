// The size table for the galleries: one control of each class on a form
// painted through its parent window at every width and height of the table,
// twice each, with nothing reaching the application's error handling.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFormFixture.h"
#include "controls/BitmapButtons.h"
#include "tests/support/Wait.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace paint_sizes {

// Nothing, one and two pixels (where a rectangle shrunk by a frame turns
// inside out) and the largest a window holds.
const int kSizes[] = {0, 1, 2, MaxControlSize};

// One control of each class on form, a shown one where the class has one.
inline std::vector<TControl*> OnePerClass(TForm* form) {
    std::vector<TControl*> chosen;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(form->Components(i));
        if (!control || !control->Parent()) continue;
        bool replaced = false;
        for (TControl*& c : chosen)
            if (c->ClassType() == control->ClassType()) {
                if (!c->Visible() && control->Visible()) c = control;
                replaced = true;
            }
        if (!replaced) chosen.push_back(control);
    }
    return chosen;
}

// One control of each registered control class: the form's own (see
// OnePerClass), and a new one on the form of each class it lacks.
inline std::vector<TControl*> OnePerRegisteredClass(TForm* form) {
    std::vector<TControl*> chosen = OnePerClass(form);
    for (TClass cls : RegisteredControlClasses()) {
        bool present = false;
        for (TControl* c : chosen) present = present || c->ClassType() == cls;
        if (present) continue;
        auto* control = static_cast<TControl*>(cls->Create(form));
        control->SetParent(form);
        control->SetBounds(10, 10, 60, 40);
        chosen.push_back(control);
    }
    return chosen;
}

// Paints control at every size of the table through its parent's window
// (an invalidated area and an immediate update, as the system paints),
// twice per size; errors is where the application keeps the messages of
// exceptions that reached it. The control gets its bounds back.
inline void PaintAtEverySize(TControl* control, std::vector<AnsiString>& errors) {
    const std::string name = control->ClassType()->Name;
    const TRect bounds = control->BoundsRect();
    const bool visible = control->Visible();
    control->SetVisible(true);
    for (int w : kSizes)
        for (int h : kSizes) {
            SCOPED_TRACE(name + " at " + std::to_string(w) + " x " + std::to_string(h));
            control->SetBounds(bounds.Left, bounds.Top, w, h);
            // A button that draws its pictures beforehand makes them at its
            // size in the paint when it has none.
            if (auto* button = dynamic_cast<TepRealTimeButton*>(control))
                button->BmpNormal()->Assign(nullptr);
            for (int pass = 0; pass < 2; ++pass) {
                const TRect r = control->BoundsRect();
                const RECT area{r.Left, r.Top, r.Right, r.Bottom};
                RedrawWindow(control->Parent()->Handle(), &area, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }
            PumpPending();
            EXPECT_TRUE(errors.empty()) << errors.front();
            errors.clear();
        }
    // Back at its own size (a paint still pending is counted here too).
    control->SetBoundsRect(bounds);
    RedrawWindow(control->Parent()->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpPending();
    EXPECT_TRUE(errors.empty()) << name << " back at its size: " << errors.front();
    errors.clear();
    control->SetVisible(visible);
}

}  // namespace paint_sizes
