// Shared by the control tests: a borderless form to place controls on,
// what a control paints, and the smallest wave file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/Wait.h"
#include "vcl/Forms.h"

// Every registered class of control that lives on a form: forms and hint
// windows, top-level windows of their own, are left out. A test program
// that wants every class of the control library links the whole library,
// so that each of its units registers its classes.
inline std::vector<TClass> RegisteredControlClasses() {
    std::vector<TClass> classes;
    for (TClass cls : RegisteredClasses())
        if (cls->Create && cls->InheritsFrom(&TControl::ClassInfo) &&
            !cls->InheritsFrom(&TCustomForm::ClassInfo) && !cls->InheritsFrom(&THintWindow::ClassInfo))
            classes.push_back(cls);
    return classes;
}

// A borderless form of the given colour; Place puts controls on it.
class TFormFixture : public ::testing::Test {
protected:
    TFormFixture(int left, int top, int width, int height, TColor color)
        : left_(left), top_(top), width_(width), height_(height), color_(color) {}
    void SetUp() override {
        form = new TForm(Application);
        form->SetBorderStyle(bsNone);
        form->SetBounds(left_, top_, width_, height_);
        form->SetColor(color_);
    }
    void TearDown() override { delete form; }
    void Show() {
        form->Show();
        UpdateWindow(form->Handle());
        PumpFor(30);
    }
    template <typename C>
    C* Place(int left, int top, int width, int height) {
        auto* c = new C(form);
        c->SetParent(form);
        c->SetBounds(left, top, width, height);
        return c;
    }

    TForm* form = nullptr;

private:
    int left_, top_, width_, height_;
    TColor color_;
};

// What a control paints through WM_PAINT with a DC, on a bitmap of its
// size filled with background first.
inline std::unique_ptr<TBitmap> PaintOf(TControl* control, TColor background = clLime) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(control->Width(), control->Height());
    bitmap->Canvas()->Brush()->SetColor(background);
    bitmap->Canvas()->FillRect(TRect(0, 0, control->Width(), control->Height()));
    control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(bitmap->Canvas()->Handle()), 0);
    bitmap->Changed();
    return bitmap;
}

// A control of class C that counts the paints of its face.
template <typename C>
class TPaintCounting : public C {
public:
    using C::C;
    int Paints = 0;

protected:
    void PaintFace() override {
        ++Paints;
        C::PaintFace();
    }
};

template <typename T>
struct TSameType {
    using Type = T;
};

// Sets value twice through Set, the second time unchanged: each time Get
// gives it back and the control paints at once.
template <typename C, typename B, typename V>
void ExpectStoresAndPaints(TPaintCounting<C>* control, const char* name, V (B::*Get)() const,
                           void (B::*Set)(V), typename TSameType<V>::Type value) {
    for (const char* round : {"", " (unchanged)"}) {
        const int before = control->Paints;
        (control->*Set)(value);
        EXPECT_EQ((control->*Get)(), value) << name << round;
        EXPECT_GT(control->Paints, before) << name << round << " paints at once";
    }
}

// The smallest wave file: one channel, 8 bits, two silent samples.
inline std::vector<uint8_t> TinyWave() {
    const uint8_t bytes[] = {'R',  'I',  'F', 'F', 38,   0,    0, 0, 'W',  'A', 'V', 'E',
                             'f',  'm',  't', ' ', 16,   0,    0, 0, 1,    0,   1,   0,
                             0x11, 0x2B, 0,   0,   0x11, 0x2B, 0, 0, 1,    0,   8,   0,
                             'd',  'a',  't', 'a', 2,    0,    0, 0, 0x80, 0x80};
    return std::vector<uint8_t>(bytes, bytes + sizeof(bytes));
}
