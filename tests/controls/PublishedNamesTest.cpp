// The names every control class publishes, in order, and the class
// library's common properties and events read from form texts and written
// back the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/AnimatedControls.h"
#include "controls/BitmapSlider.h"
#include "controls/EffectButtons.h"
#include "controls/FlatComboBox.h"
#include "controls/FocusButtons.h"
#include "controls/Gauges.h"
#include "controls/GroupBoxes.h"
#include "controls/IndicatorControls.h"
#include "controls/LabelButtons.h"
#include "controls/Labels.h"
#include "controls/LedMeter.h"
#include "controls/RegulatorAndSwitch.h"
#include "controls/RotatedLabel.h"
#include "controls/RunningLabel.h"
#include "controls/SimpleControls.h"
#include "controls/SkinnedBoxes.h"
#include "controls/SkinnedHint.h"
#include "controls/SpeedButtons.h"
#include "controls/WavePlayer.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"
#include "vcl/PopupMenus.h"

namespace {

// What a class publishes, in its documented order.
struct TPublishedList {
    // Matched by identity, both against the registered classes and against each class found during
    // the scan.
    TClass Class;
    // Holds both the names the class declares itself and those it inherits. Only the declared ones
    // are checked for order.
    std::vector<const char*> Names;
};

// The list is a function-local static, built on the first call and then returned by reference.
// Because every call gives the same vector, the begin() and end() iterators from separate calls in
// the scan below can be compared with each other.
const std::vector<TPublishedList>& PublishedLists() {
    static const std::vector<TPublishedList> lists = {
        {&TLEDMeter::ClassInfo,
         {"Anchors",   "BevelStyle",  "ColorLED1",   "ColorLED2",  "ColorLED3",   "ColorSeperator",
          "Cursor",    "Direction",   "DragCursor",  "DragMode",   "LEDContrast", "Max",
          "Min",       "NumDigits",   "Position",    "SingleLED",  "StartColor2", "StartColor3",
          "Visible",   "OnChange",    "OnClick",     "OnDblClick", "OnDragDrop",  "OnDragOver",
          "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp"}},
        {&TOrLabel::ClassInfo,
         {"Transparent", "InclineMode",    "OrFont",         "AutoSize",     "Align",        "Anchors",
          "Caption",     "Color",          "Constraints",    "DragCursor",   "DragKind",     "DragMode",
          "Enabled",     "ParentColor",    "ParentShowHint", "PopupMenu",    "ShowHint",     "Visible",
          "OnClick",     "OnContextPopup", "OnDblClick",     "OnDragDrop",   "OnDragOver",   "OnEndDock",
          "OnEndDrag",   "OnMouseDown",    "OnMouseMove",    "OnMouseEnter", "OnMouseLeave", "OnMouseUp",
          "OnStartDock", "OnStartDrag"}},
        {&TRunLabel::ClassInfo,
         {"Align", "Enabled", "ParentShowHint", "ShowHint", "Visible", "LabelStyle", "Direction", "RText",
          "Steps", "Speed", "Color", "RFont", "StepToView", "OnBegin", "OnStep", "OnEnd"}},
        {&TepIndiButton::ClassInfo,
         {"ClickSound", "ActiveSound", "UnActiveColor", "Color", "Enabled", "FrameColor", "Caption", "Font",
          "Visible", "OnClick", "OnDblClick", "PopupMenu", "ParentFont", "OnMouseDown", "OnMouseMove",
          "OnMouseUp", "Transparent"}},
        {&TepNumPanel::ClassInfo,
         {"UnActiveColor", "Color", "Align", "IndiColor", "IndiWidth", "CountNums", "Value", "Enabled",
          "ShowHint", "Visible", "PopupMenu", "ParentFont", "OnMouseDown", "OnMouseMove", "OnMouseUp",
          "OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag"}},
        {&TepIndiGauge::ClassInfo,
         {"Color",      "UnActiveColor", "UnNormalIndiColor", "NormalValue", "IndiColor",   "IndiOffset",
          "IndiNums",   "Kind",          "MinValue",          "MaxValue",    "Progress",    "ShowHint",
          "Visible",    "PopupMenu",     "ParentFont",        "OnMouseDown", "OnMouseMove", "OnMouseUp",
          "OnDragDrop", "OnDragOver",    "OnEndDrag",         "OnStartDrag"}},
        {&TepLabel::ClassInfo,
         {"MiddleTransparent", "Transparent", "GradColor",      "GradEffect",    "GradKind",  "Align",
          "InnerColor",        "OuterColor",  "UseInnerColor",  "UseOuterColor", "Text3D",    "Alignment",
          "Caption",           "Color",       "DragCursor",     "DragMode",      "Enabled",   "Font",
          "ParentColor",       "ParentFont",  "ParentShowHint", "PopupMenu",     "ShowHint",  "Visible",
          "OnClick",           "OnDblClick",  "OnDragDrop",     "OnDragOver",    "OnEndDrag", "OnMouseDown",
          "OnMouseMove",       "OnMouseUp",   "OnStartDrag"}},
        {&TepShadowLabel::ClassInfo,
         {"Alignment",      "Caption",    "Align",     "BlurShadow",  "ShadowOffset", "Color",
          "DragCursor",     "DragMode",   "Enabled",   "Font",        "ParentColor",  "ParentFont",
          "ParentShowHint", "PopupMenu",  "ShowHint",  "Visible",     "OnClick",      "OnDblClick",
          "OnDragDrop",     "OnDragOver", "OnEndDrag", "OnMouseDown", "OnMouseMove",  "OnMouseUp",
          "OnStartDrag",    "Transparent"}},
        // "the usual mouse and drag events" after the listed ones.
        {&TepTextLabel::ClassInfo,
         {"Font", "Color", "MiddleTransparent", "Alignment", "Align", "Lines", "TextInnerColor",
          "TextOuterColor", "Text3D", "ParentFont", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp",
          "OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag"}},
        {&TepBitLabel::ClassInfo,
         {"Alignment",     "Caption",       "Color",     "OuterColor",       "InnerColor",
          "UseOuterColor", "UseInnerColor", "Text3D",    "TransparentColor", "Wallpaper",
          "Font",          "Align",         "OnClick",   "ParentFont",       "OnDblClick",
          "OnMouseDown",   "OnMouseMove",   "OnMouseUp", "OnDragDrop",       "OnDragOver",
          "OnEndDrag",     "OnStartDrag"}},
        {&TepWaveLabel::ClassInfo, {"Caption",   "InnerColor", "OuterColor", "UseInnerColor", "UseOuterColor",
                                    "Color",     "XDiv",       "YDiv",       "RatioVal",      "Align",
                                    "Font",      "TextX",      "TextY",      "Enabled",       "Visible",
                                    "OnClick",   "ParentFont", "OnDblClick", "OnMouseDown",   "OnMouseMove",
                                    "OnMouseUp", "OnDragDrop", "OnDragOver", "OnEndDrag",     "OnStartDrag"}},
        {&TepHint::ClassInfo,
         {"Active", "Color", "Font", "Glyph", "WallPaper", "MergeEffect", "MergeWidth", "Frame",
          "FrameInnerColor", "FrameOuterColor", "OnShowHint"}},
        // Each also with "the usual drag and pop-up properties", here after
        // the listed ones.
        {&TepAniImage::ClassInfo,
         {"Stretch",    "Visible",     "Enabled",     "Glyph",     "NumGlyphs",  "GlyphNum",
          "Active",     "Interval",    "Transparent", "OnStart",   "OnStop",     "OnClick",
          "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "DragCursor", "DragMode",
          "PopupMenu",  "OnDragDrop",  "OnDragOver",  "OnEndDrag", "OnStartDrag"}},
        {&TepRunPanel::ClassInfo,
         {"Transparent", "Font", "Color", "TextLayout", "Step", "Interval", "Active", "OnStart", "OnStop",
          "Align", "Lines", "ParentFont", "DragCursor", "DragMode", "PopupMenu", "OnDragDrop", "OnDragOver",
          "OnEndDrag", "OnStartDrag"}},
        {&TepRunStr::ClassInfo,
         {"Transparent", "Color",       "Font",        "Caption",   "Align",      "Step",
          "Interval",    "Active",      "ParentFont",  "OnStart",   "OnStop",     "OnClick",
          "OnDblClick",  "OnMouseDown", "OnMouseMove", "OnMouseUp", "DragCursor", "DragMode",
          "PopupMenu",   "OnDragDrop",  "OnDragOver",  "OnEndDrag", "OnStartDrag"}},
        {&TepGauge::ClassInfo,
         {"FrameInnerColor", "FrameOuterColor", "BarInnerColor",  "BarOuterColor", "UseGlyph",
          "ProgressGlyph",   "Align",           "Color",          "Enabled",       "Kind",
          "ShowText",        "BarColor",        "Font",           "MinValue",      "MaxValue",
          "ParentColor",     "ParentFont",      "ParentShowHint", "Progress",      "PopupMenu",
          "ShowHint",        "Visible",         "OnClick",        "OnDblClick",    "OnMouseDown",
          "OnMouseMove",     "OnMouseUp",       "OnDragDrop",     "OnDragOver",    "OnEndDrag",
          "OnStartDrag"}},
        {&TepEffectGauge::ClassInfo,
         {"Align",      "Color",      "Enabled",        "ShadowOffset", "BorderWidth", "Kind",
          "ShowText",   "BarColor",   "Font",           "MinValue",     "MaxValue",    "ParentColor",
          "ParentFont", "PopupMenu",  "ParentShowHint", "Progress",     "ShowHint",    "Visible",
          "OnClick",    "OnDblClick", "OnMouseDown",    "OnMouseMove",  "OnMouseUp",   "OnDragDrop",
          "OnDragOver", "OnEndDrag",  "OnStartDrag"}},
        {&TepWavePlayer::ClassInfo, {"Enabled", "Options", "Wave", "BeforePlay", "AfterPlay"}},
        {&TepBMPSlider::ClassInfo,
         {"UseFocusFrame",  "FocusInnerColor", "FocusOuterColor", "PointsColor",  "ThumbTransparent",
          "ImageHThumb",    "ImageHRuler",     "ImageVThumb",     "ImageVRuler",  "EdgeSize",
          "NumThumbStates", "Orientation",     "Options",         "Increment",    "MinValue",
          "MaxValue",       "Value",           "OnChange",        "OnDrawPoints", "Align",
          "Visible",        "Enabled",         "Color",           "Cursor",       "DragMode",
          "DragCursor",     "ParentColor",     "ParentShowHint",  "ShowHint",     "TabOrder",
          "TabStop",        "OnClick",         "OnDblClick",      "OnEnter",      "OnExit",
          "OnMouseMove",    "OnMouseDown",     "OnMouseUp",       "OnKeyDown",    "OnKeyUp",
          "OnKeyPress",     "OnDragOver",      "OnDragDrop",      "OnEndDrag"}},
        {&TepListBox::ClassInfo,
         {"ImageList",
          "Offset",
          "OnDrawItem",
          "TransparentSelect",
          "UseFocusFrame",
          "Glyph",
          "SelectGlyph",
          "ItemWallPaper",
          "SelectItemWallPaper",
          "InnerFocusColor",
          "OuterFocusColor",
          "SelectTextColor",
          "SelectColor",
          "Align",
          "BorderStyle",
          "Color",
          "Columns",
          "Ctl3D",
          "DragCursor",
          "DragMode",
          "Enabled",
          "ExtendedSelect",
          "Font",
          "IntegralHeight",
          "ImeMode",
          "ImeName",
          "ItemHeight",
          "Items",
          "MultiSelect",
          "ParentColor",
          "ParentCtl3D",
          "ParentFont",
          "ParentShowHint",
          "PopupMenu",
          "ShowHint",
          "Sorted",
          "TabOrder",
          "TabStop",
          "TabWidth",
          "Visible",
          "OnClick",
          "OnDblClick",
          "OnDragDrop",
          "OnDragOver",
          "OnEndDrag",
          "OnEnter",
          "OnExit",
          "OnKeyDown",
          "OnKeyPress",
          "OnKeyUp",
          "OnMeasureItem",
          "OnMouseDown",
          "OnMouseMove",
          "OnMouseUp",
          "OnStartDrag"}},
        {&TepComboBox::ClassInfo,
         {"ImageList",
          "Offset",
          "TransparentSelect",
          "UseFocusFrame",
          "Glyph",
          "SelectGlyph",
          "ItemWallPaper",
          "SelectItemWallPaper",
          "InnerFocusColor",
          "OuterFocusColor",
          "SelectTextColor",
          "SelectColor",
          "Color",
          "Ctl3D",
          "DragMode",
          "DragCursor",
          "DropDownCount",
          "Enabled",
          "Font",
          "ImeMode",
          "ImeName",
          "ItemHeight",
          "Items",
          "MaxLength",
          "ParentColor",
          "ParentCtl3D",
          "ParentFont",
          "ParentShowHint",
          "PopupMenu",
          "ShowHint",
          "Sorted",
          "TabOrder",
          "TabStop",
          "Text",
          "Visible",
          "OnChange",
          "OnClick",
          "OnDblClick",
          "OnDragDrop",
          "OnDragOver",
          "OnDrawItem",
          "OnDropDown",
          "OnEndDrag",
          "OnEnter",
          "OnExit",
          "OnKeyDown",
          "OnKeyPress",
          "OnKeyUp",
          "OnMeasureItem",
          "OnStartDrag"}},
        {&TFlatComboBox::ClassInfo,
         {"BorderDisable",
          "Color",
          "ColorArrow",
          "ColorArrowBackground",
          "ColorBorder",
          "AdvColorBorder",
          "AdvColorArrowBackground",
          "UseAdvColors",
          "Style",
          "DragMode",
          "DragCursor",
          "DropDownCount",
          "Enabled",
          "Font",
          "ItemHeight",
          "Items",
          "MaxLength",
          "ParentFont",
          "ParentShowHint",
          "PopupMenu",
          "ShowHint",
          "Sorted",
          "TabOrder",
          "TabStop",
          "Text",
          "Visible",
          "ItemIndex",
          "Anchors",
          "BiDiMode",
          "Constraints",
          "DragKind",
          "ParentBiDiMode",
          "OnChange",
          "OnClick",
          "OnDblClick",
          "OnDragDrop",
          "OnDragOver",
          "OnDrawItem",
          "OnDropDown",
          "OnEndDrag",
          "OnEnter",
          "OnExit",
          "OnKeyDown",
          "OnKeyPress",
          "OnKeyUp",
          "OnMeasureItem",
          "OnStartDrag",
          "OnEndDock",
          "OnStartDock"}},
        {&TepBevel::ClassInfo,
         {"InnerColor", "OuterColor", "Shape", "Style", "Align", "ParentShowHint", "ShowHint", "Visible"}},
        {&TepImage::ClassInfo, {"GlyphTransparent", "WallStyle", "Stretch", "Glyph", "Color", "Align"}},
        {&TepMoveForm::ClassInfo, {"Align"}},
        {&TepSplitter::ClassInfo, {"Align", "PopupMenu", "Color", "ParentColor", "OnMoved"}},
        {&TepGroupBox::ClassInfo,
         {"Align",       "Caption",     "Color",       "DragCursor", "DragMode",       "Enabled",
          "Font",        "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu",
          "ShowHint",    "TabOrder",    "TabStop",     "Visible",    "OnClick",        "OnDblClick",
          "OnDragDrop",  "OnDragOver",  "OnEndDrag",   "OnEnter",    "OnExit",         "OnMouseDown",
          "OnMouseMove", "OnMouseUp",   "OnStartDrag"}},
        {&TepOpenBox::ClassInfo,
         {"Color", "Enabled", "Font", "PopupMenu", "ParentFont", "Align", "Visible", "OnMouseDown",
          "OnMouseMove", "OnMouseUp", "Transparent"}},
        {&TepRegulator::ClassInfo,
         {"TimeInt", "OnChange", "Value", "MinValue", "MaxValue", "BtnColor", "FrameWidth", "Color",
          "DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentFont", "ParentShowHint",
          "PopupMenu", "ShowHint", "Visible"}},
        {&TepSwitch::ClassInfo,
         {"OnBtnColor", "OffBtnColor", "State", "FrameWidth", "OnOn", "OnOff", "Color", "DragCursor",
          "DragMode", "Enabled", "Font", "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu",
          "ShowHint", "Visible"}},
        {&TepEfBtn::ClassInfo,
         {"Noise", "FrameWidth", "ShadowOffset", "Margin", "Spacing", "Layout", "Caption", "Color", "Font",
          "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "Visible", "DragCursor",
          "DragMode", "Enabled"}},
        {&TepEfTrBtn::ClassInfo,
         {"Noise", "FrameWidth", "Margin", "Spacing", "Layout", "Caption", "Color", "Font", "ParentColor",
          "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "Visible"}},
        {&TepEfRndBtn::ClassInfo, {"Noise",    "FrameWidth",  "ShadowOffset", "Radius",         "BtnKind",
                                   "Margin",   "Spacing",     "Layout",       "Caption",        "Color",
                                   "Font",     "ParentColor", "ParentFont",   "ParentShowHint", "PopupMenu",
                                   "ShowHint", "Visible",     "DragCursor",   "DragMode",       "Enabled"}},
        {&TepEfTrRndBtn::ClassInfo,
         {"Noise", "FrameWidth", "Radius", "BtnKind", "Margin", "Spacing", "Layout", "Caption", "Color",
          "Font", "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "Visible",
          "DragCursor", "DragMode", "Enabled"}},
        {&TepSpeedButton::ClassInfo,
         {"ActiveGradColor",
          "GradColor",
          "GradEffect",
          "GradKind",
          "MiddleTransparent",
          "ClickSound",
          "ActiveSound",
          "ActiveTextColor",
          "Layout",
          "NumGlyphs",
          "Glyph",
          "FrameWidth",
          "InnerColor",
          "OuterColor",
          "PatternColor",
          "AllowAllUp",
          "GroupIndex",
          "Down",
          "Flat",
          "Margin",
          "Spacing",
          "Color",
          "Caption",
          "Enabled",
          "PopupMenu",
          "Font",
          "ParentFont",
          "ParentShowHint",
          "ShowHint",
          "Visible",
          "OnClick",
          "OnDblClick",
          "OnMouseDown",
          "OnMouseMove",
          "OnMouseUp"}},
        // "a selection of the class library's properties and events": the
        // common ones, then the drag properties and events.
        {&TepLabelButton::ClassInfo,
         {"EfCaption", "Caption", "Color", "Font", "Enabled", "PopupMenu", "ParentFont", "Visible",
          "ShowHint", "ParentShowHint", "DragCursor", "DragMode", "OnDragDrop", "OnDragOver", "OnEndDrag",
          "OnStartDrag"}},
        {&TepEfButton::ClassInfo,
         {"FrameWidth", "BtnFrameWidth", "BtnColor", "EfCaption", "Caption", "Color", "Font", "Enabled",
          "PopupMenu", "ParentFont", "Visible", "ShowHint", "ParentShowHint", "DragCursor", "DragMode",
          "OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag"}},
        {&TepColorButton::ClassInfo,
         {"ColorValue", "ColorDialog", "Caption", "Color", "Font", "Enabled", "PopupMenu", "ParentFont",
          "Visible", "ShowHint", "ParentShowHint", "DragCursor", "DragMode", "OnDragDrop", "OnDragOver",
          "OnEndDrag", "OnStartDrag"}},
        {&TepShadowBtn::ClassInfo,
         {"BtnColor",   "BtnKind",    "Radius",     "ShadowOffset",   "BlurShadow",
          "Caption",    "Color",      "Font",       "Enabled",        "PopupMenu",
          "ParentFont", "Visible",    "ShowHint",   "ParentShowHint", "DragCursor",
          "DragMode",   "OnDragDrop", "OnDragOver", "OnEndDrag",      "OnStartDrag"}},
        {&TepTransparentBtn::ClassInfo,
         {"ShowFocus",
          "Frame",
          "FrameColor",
          "Frame3D",
          "FrameRnd",
          "Radius",
          "FrameInnerColor",
          "FrameOuterColor",
          "MiddleTransparent",
          "Layout",
          "Spacing",
          "Margin",
          "Color",
          "Font",
          "Caption",
          "TabOrder",
          "DragCursor",
          "DragMode",
          "Enabled",
          "ParentShowHint",
          "PopupMenu",
          "ParentFont",
          "ShowHint",
          "Visible",
          "OnKeyDown",
          "OnKeyUp",
          "OnKeyPress",
          "Transparent"}},
        {&TepFocusButton::ClassInfo,
         {"ShowFocus",
          "FrameWidth",
          "InnerColor",
          "OuterColor",
          "GradEffect",
          "GradKind",
          "GradColor",
          "ActiveGradColor",
          "MiddleTransparent",
          "Layout",
          "Spacing",
          "Margin",
          "Color",
          "Font",
          "Caption",
          "TabOrder",
          "DragCursor",
          "DragMode",
          "Enabled",
          "ParentShowHint",
          "PopupMenu",
          "ParentFont",
          "ShowHint",
          "Visible",
          "OnKeyDown",
          "OnKeyUp",
          "OnKeyPress",
          "Transparent"}},
    };
    // The reference stays valid for the rest of the run, because the static outlives every caller.
    return lists;
}

// Compares names without regard to case, so a list and a class that spell a name in different case
// still match for membership.
bool Contains(const std::vector<AnsiString>& names, const AnsiString& name) {
    return std::find_if(names.begin(), names.end(), [&](const AnsiString& n) { return SameText(n, name); }) !=
           names.end();
}

}  // namespace

// Every registered class with a documented list publishes each name of it,
// and those it declares itself come in the list's order (the ones it takes
// from a base keep the base's place).
TEST(PublishedNames, EveryRegisteredControlPublishesItsListInOrder) {
    // Checks that every listed class is registered. Without this, a class missing from the
    // registry would just be skipped by the scan below, and its list would never be checked.
    const std::vector<TClass> registered = RegisteredClasses();
    for (const TPublishedList& list : PublishedLists()) {
        const char* name = list.Class->Name;
        EXPECT_NE(std::find(registered.begin(), registered.end(), list.Class), registered.end())
            << name << " is registered";
    }
    // Registered classes with no documented list are passed over.
    for (TClass cls : registered) {
        auto it = std::find_if(PublishedLists().begin(), PublishedLists().end(),
                               [cls](const TPublishedList& l) { return l.Class == cls; });
        if (it == PublishedLists().end()) continue;
        std::vector<AnsiString> listed(it->Names.begin(), it->Names.end());
        std::vector<AnsiString> own;
        // Only the properties the class declares itself. Inherited ones are left out here.
        for (const TPropInfo* p : OwnPublishedProps(cls)) own.push_back(p->Name);

        // expectedOwn keeps the listed names the class declares, in the list's order. actualOwn
        // keeps the declared names that are listed, in declaration order. For example, with the
        // list A, B, C where B is inherited and the class declares C before A, the two become A, C
        // and C, A and the check fails. Declared names that are not in the list are ignored.
        std::vector<AnsiString> expectedOwn, actualOwn;
        for (const AnsiString& name : listed) {
            // Every listed name must be found through GetPropInfo, whether it is declared here or
            // inherited.
            EXPECT_NE(GetPropInfo(cls, name), nullptr) << cls->Name << " publishes " << name;
            if (Contains(own, name)) expectedOwn.push_back(name);
        }
        for (const AnsiString& name : own)
            if (Contains(listed, name)) actualOwn.push_back(name);
        EXPECT_EQ(actualOwn, expectedOwn) << cls->Name << ": the listed names it declares, in order";
    }
}

namespace {

// A form whose published methods the common events bind to.
class TNamesForm : public TForm {
public:
    // The form's own class record. ClassType returns it, so the reader treats this object as
    // TNamesForm and can find the methods published below.
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TNamesForm(TComponent* AOwner) : TForm(AOwner) {}

    // The handler bodies are empty. Only their signatures matter: an event line binds only to a
    // method whose type matches the event. That is why OnEndDock can use EndDrag but
    // OnContextPopup cannot use DragDrop.
    void ContextPopup(TObject*, TPoint, bool&) {}
    void DragOver(TObject*, TObject*, int, int, TDragState, bool&) {}
    void DragDrop(TObject*, TObject*, int, int) {}
    void EndDrag(TObject*, TObject*, int, int) {}
    void StartDrag(TObject*, TDragObject*&) {}
    void StartDock(TObject*, TDragDockObject*&) {}
    void MeasureItem(TWinControl*, int, int&) {}

private:
    // Registers each handler under the name an event line gives, such as "OnDragDrop = DragDrop".
    // MethodName later gives the same name back when the event is written.
    static void Publish(TClassInfo& info) {
        TPublisher<TNamesForm> p(info);
        p.Method<&TNamesForm::ContextPopup>("ContextPopup");
        p.Method<&TNamesForm::DragOver>("DragOver");
        p.Method<&TNamesForm::DragDrop>("DragDrop");
        p.Method<&TNamesForm::EndDrag>("EndDrag");
        p.Method<&TNamesForm::StartDrag>("StartDrag");
        p.Method<&TNamesForm::StartDock>("StartDock");
        p.Method<&TNamesForm::MeasureItem>("MeasureItem");
    }
};
// Names the class TNamesForm, which matches the header "object NamesForm: TNamesForm" that
// FormText writes. It also gives TForm as the base, a factory, and the Publish hook.
const TClassInfo TNamesForm::ClassInfo{"TNamesForm", &TForm::ClassInfo, VirtualCreate<TNamesForm>,
                                       &TNamesForm::Publish};

// The class library's common properties and events that the controls
// publish.
bool IsCommonName(const AnsiString& name) {
    for (const char* common :
         {"PopupMenu", "OnContextPopup", "DragMode", "DragCursor", "OnStartDrag", "OnDragOver", "OnDragDrop",
          "OnEndDrag", "Anchors", "Constraints", "DragKind", "OnStartDock", "OnEndDock", "Ctl3D",
          "ParentCtl3D", "ImeMode", "ImeName", "TabWidth", "OnMeasureItem"})
        if (name == common) return true;
    // Any property outside the list is skipped by WriteStored.
    return false;
}

// Writes a string in form-text quoting, with each apostrophe doubled. For example, Japanese 'IME'
// becomes 'Japanese ''IME''', which is how the List case writes ImeName.
AnsiString Quoted(const AnsiString& text) {
    AnsiString out = "'";
    for (char c : text) out += c == '\'' ? AnsiString("''") : AnsiString(1, c);
    return out + "'";
}

// The form-text lines of the stored properties of object that pass the
// filter, as a form writer puts them: in published order, sub-objects'
// properties under the object's name, references by name, events by method.
void WriteStored(TObject* object, const AnsiString& prefix, bool (*filter)(const AnsiString&),
                 std::vector<AnsiString>& lines) {
    // Properties come in published order, so each case's expected Lines must be listed in the
    // order the class publishes them, not alphabetically.
    for (TPropInfo* prop : GetPropList(object)) {
        // The filter applies only at the top level. Sub-objects are written with no filter, so
        // "Constraints.MaxHeight" is written even though "MaxHeight" is not a common name.
        if (filter && !filter(prop->Name)) continue;
        // Properties whose stored check fails, such as those still at their default, are left out.
        // The DefaultsAreNotWritten test relies on this.
        if (!IsStoredProp(object, prop)) continue;
        const AnsiString name = prefix + prop->Name;
        switch (prop->Kind) {
            // An enumeration is written as its identifier, such as dmAutomatic or dkDock, not as a
            // number.
            case tkEnumeration:
                lines.push_back(name + " = " + GetEnumProp(object, prop));
                break;
            // Each set bit i becomes element name i, joined with ", ". For Anchors with akLeft,
            // akRight and akBottom set, this gives "Anchors = [akLeft, akRight, akBottom]". A
            // stored empty set gives "[]", which the Meter case expects.
            case tkSet: {
                AnsiString set;
                const auto bits = static_cast<uint32_t>(GetOrdProp(object, prop));
                for (int i = 0; i < prop->EnumType->Count(); ++i)
                    if (bits & (1u << i)) set += (set.empty() ? "" : ", ") + prop->EnumType->Names[i];
                lines.push_back(name + " = [" + set + "]");
                break;
            }
            // Integers are written in decimal, except a TCursor value that has a cursor
            // identifier. For example, the Rotated case's cursor is written as crNoDrop.
            case tkInteger: {
                const int value = static_cast<int>(GetOrdProp(object, prop));
                AnsiString ident;
                if (prop->TypeName == "TCursor" && CursorToIdent(value, ident))
                    lines.push_back(name + " = " + ident);
                else
                    lines.push_back(name + " = " + IntToStr(value));
                break;
            }
            // An empty string writes no line at all, even if it counts as stored.
            case tkString:
                if (!GetStrProp(object, prop).empty())
                    lines.push_back(name + " = " + Quoted(GetStrProp(object, prop)));
                break;
            // A component reference is written as the component's Name, as in "PopupMenu = Menu".
            // A non-component object is written through its own properties, with the property name
            // and a dot in front. A null reference matches neither branch and writes nothing.
            case tkClass: {
                TObject* value = GetObjectProp(object, prop);
                if (auto* component = dynamic_cast<TComponent*>(value))
                    lines.push_back(name + " = " + component->Name());
                else if (value && !prop->PropClass->InheritsFrom(&TComponent::ClassInfo))
                    WriteStored(value, name + ".", nullptr, lines);
                break;
            }
            // An event is written as the name of the published method it is bound to. An unbound
            // event writes nothing.
            case tkMethod: {
                const TMethod method = GetMethodProp(object, prop);
                if (method.Assigned()) lines.push_back(name + " = " + MethodName(method));
                break;
            }
            // Other property kinds write no line.
            default:
                break;
        }
    }
}

// Class is the type name put into the text. Lines serve both as the component's body in the form
// text and as the exact output WriteStored must give back.
struct TComponentText {
    const char* Name;
    const char* Class;
    std::vector<AnsiString> Lines;
};

// The popup menu named Menu comes first, so "PopupMenu = Menu" lines in the controls below can
// find it by name. Each component gets its own object/end block, with its lines indented four
// spaces.
AnsiString FormText(const std::vector<TComponentText>& components) {
    AnsiString text = "object NamesForm: TNamesForm\n  object Menu: TPopupMenu\n  end\n";
    for (const TComponentText& c : components) {
        text += AnsiString("  object ") + c.Name + ": " + c.Class + "\n";
        for (const AnsiString& line : c.Lines) text += "    " + line + "\n";
        text += "  end\n";
    }
    return text + "end\n";
}

}  // namespace

// A form text setting each common property and event away from its default
// reads, and writing the components back gives the same lines.
TEST(CommonPropertiesStream, EveryCommonPropertyReadsAndWritesBackTheSame) {
    // Each set of lines moves the common properties away from their defaults, so all of them are
    // written back, in the class's published order. Every referenced method is one that TNamesForm
    // publishes.
    const std::vector<TComponentText> components = {
        {"Rotated",
         "TOrLabel",
         {"Anchors = [akLeft, akRight, akBottom]", "Constraints.MaxHeight = 40", "Constraints.MaxWidth = 200",
          "Constraints.MinHeight = 10", "Constraints.MinWidth = 20", "DragCursor = crNoDrop",
          "DragKind = dkDock", "DragMode = dmAutomatic", "PopupMenu = Menu", "OnContextPopup = ContextPopup",
          "OnDragDrop = DragDrop", "OnDragOver = DragOver", "OnEndDock = EndDrag", "OnEndDrag = EndDrag",
          "OnStartDock = StartDock", "OnStartDrag = StartDrag"}},
        {"List",
         "TepListBox",
         {"Ctl3D = False", "DragCursor = crHandPoint", "DragMode = dmAutomatic", "ImeMode = imDisable",
          "ImeName = 'Japanese ''IME'''", "ParentCtl3D = False", "PopupMenu = Menu", "TabWidth = 24",
          "OnDragDrop = DragDrop", "OnDragOver = DragOver", "OnEndDrag = EndDrag",
          "OnMeasureItem = MeasureItem", "OnStartDrag = StartDrag"}},
        {"Combo",
         "TepComboBox",
         {"Ctl3D = True", "DragMode = dmAutomatic", "DragCursor = crHelp", "ImeMode = imOpen",
          "ImeName = 'Chinese'", "ParentCtl3D = False", "OnStartDrag = StartDrag"}},
        {"Flat",
         "TFlatComboBox",
         {"Anchors = [akTop, akRight]", "Constraints.MinWidth = 30", "DragKind = dkDock",
          "OnEndDock = EndDrag", "OnStartDock = StartDock"}},
        {"Meter", "TLEDMeter", {"Anchors = []", "DragCursor = crNoDrop", "OnEndDrag = EndDrag"}},
        {"Group", "TepGroupBox", {"ParentCtl3D = False", "PopupMenu = Menu"}},
    };
    // The form has no owner and is destroyed when the test ends, together with the components it
    // reads.
    TNamesForm form(nullptr);
    // Any refused line throws here and fails the test before any comparison.
    ReadFormText(&form, FormText(components), "NamesForm");
    for (const TComponentText& c : components) {
        TComponent* component = form.FindComponent(c.Name);
        ASSERT_NE(component, nullptr) << c.Name;
        std::vector<AnsiString> written;
        // The output is compared as a whole vector, so an extra line, a missing line or a
        // different order all count as failures.
        WriteStored(component, "", &IsCommonName, written);
        EXPECT_EQ(written, c.Lines) << c.Name;
    }
    // What was read is what the controls hold.
    auto* rotated = dynamic_cast<TOrLabel*>(form.FindComponent("Rotated"));
    EXPECT_EQ(rotated->PopupMenu(), form.FindComponent("Menu"));
    EXPECT_EQ(rotated->Constraints()->MaxWidth(), 200);
    EXPECT_TRUE(rotated->Anchors() == (TAnchors{akLeft, akRight, akBottom}));
    EXPECT_EQ(rotated->DragKind(), dkDock);
    EXPECT_TRUE(rotated->OnStartDock.Assigned());
    auto* list = dynamic_cast<TepListBox*>(form.FindComponent("List"));
    EXPECT_EQ(list->TabWidth(), 24);
    // The doubled apostrophes in the text are read back as single ones.
    EXPECT_EQ(list->ImeName(), "Japanese 'IME'");
    EXPECT_FALSE(list->Ctl3D());
}

// Nothing of the common properties is written for a control left as made.
TEST(CommonPropertiesStream, DefaultsAreNotWritten) {
    TNamesForm form(nullptr);
    // The text holds only the menu and three controls with no lines, so every common property
    // keeps the value it got at construction.
    ReadFormText(
        &form,
        FormText({{"Rotated", "TOrLabel", {}}, {"List", "TepListBox", {}}, {"Flat", "TFlatComboBox", {}}}),
        "NamesForm");
    for (const char* name : {"Rotated", "List", "Flat"}) {
        std::vector<AnsiString> written;
        WriteStored(form.FindComponent(name), "", &IsCommonName, written);
        // The ternary avoids calling front() on an empty vector when the check passes.
        EXPECT_TRUE(written.empty()) << name << ": " << (written.empty() ? "" : written.front());
    }
}

// A bad value is refused with an error naming the property, never taken.
TEST(CommonPropertiesStream, BadValuesAreRefusedNamingTheProperty) {
    // Expected is a fragment of the reader's message. Property must appear with the object name
    // and a dot in front, as in "Control.Constraints.MinWidth".
    struct Case {
        const char* Class;
        const char* Line;
        const char* Expected;  // in the message, besides the property
        const char* Property;
    };
    const Case cases[] = {
        {"TOrLabel", "DragMode = dmSideways", "Invalid property value dmSideways", "DragMode"},
        {"TOrLabel", "DragKind = 1", "An identifier expected", "DragKind"},
        {"TOrLabel", "Anchors = [akLeft, akMiddle]", "Invalid set element akMiddle", "Anchors"},
        {"TOrLabel", "Constraints.MinWidth = -5", "MinWidth out of range", "Constraints.MinWidth"},
        {"TOrLabel", "Constraints.MaxHeight = 40000", "MaxHeight out of range", "Constraints.MaxHeight"},
        {"TOrLabel", "Constraints = 5", "A component name expected", "Constraints"},
        {"TOrLabel", "DragCursor = crSpinning", "Invalid property value crSpinning", "DragCursor"},
        {"TOrLabel", "PopupMenu = NoSuchMenu", "Component NoSuchMenu not found", "PopupMenu"},
        {"TOrLabel", "OnContextPopup = DragDrop", "does not match", "OnContextPopup"},
        {"TepListBox", "TabWidth = 'wide'", "An integer expected", "TabWidth"},
        {"TepListBox", "ImeMode = imSideways", "Invalid property value imSideways", "ImeMode"},
        {"TepListBox", "ImeName = 12", "A string expected", "ImeName"},
        {"TepListBox", "Ctl3D = Maybe", "Invalid property value Maybe", "Ctl3D"},
    };
    for (const Case& c : cases) {
        // Each case reads into a new form, so every text starts from an empty form.
        TNamesForm form(nullptr);
        std::string message;
        try {
            ReadFormText(&form, FormText({{"Control", c.Class, {c.Line}}}), "NamesForm");
        } catch (const EReadError& e) {
            // If the text is taken, message stays empty and both checks below fail, with the line
            // shown in the report.
            message = e.Message;
        }
        EXPECT_NE(message.find(c.Expected), std::string::npos) << c.Line << ": " << message;
        // Checks that the message names the object and the full property path, not just the bad
        // value.
        EXPECT_NE(message.find(AnsiString("Control.") + c.Property), std::string::npos)
            << c.Line << ": " << message;
    }
}

// The menu a control refers to may go first: the control lets go of it.
TEST(CommonPropertiesStream, FreedMenuIsCleared) {
    TNamesForm form(nullptr);
    // The label refers to the Menu that the form text creates.
    ReadFormText(&form, FormText({{"Rotated", "TOrLabel", {"PopupMenu = Menu"}}}), "NamesForm");
    auto* rotated = dynamic_cast<TOrLabel*>(form.FindComponent("Rotated"));
    ASSERT_NE(rotated->PopupMenu(), nullptr);
    // The next line reads the property straight after the delete. It passes only if deleting the
    // menu reached the label and reset its reference to null.
    delete rotated->PopupMenu();
    EXPECT_EQ(rotated->PopupMenu(), nullptr);
}
