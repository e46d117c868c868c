// FormStreams: building a form and its components from a text form.
//
// The program's forms are text files kept in the repository; the build
// (cmake/FormResources.cmake, tuner_add_forms) stores each as an RCDATA
// resource named after the form's class, with every picture file that the
// form names inlined as its bytes. At run time ReadFormResource reads that
// resource into the form object: it creates the components by class name
// (the class registry), points the form's published component property of
// the same name at each (the form's field for it), sets their published
// properties by name in stream order (TypInfo), hands defined properties
// their data (TFiler), resolves component references once the whole form is
// read, binds events to the form's published methods by name, and finally
// calls Loaded on every component that it read. The form format:
//
//   object frmSample: TfrmSample          a component: name and class
//     Left = 10                            integer ($1F hexadecimal, -3)
//     Caption = 'It''s'#13#10'two lines'   string: '' is a quote, #nn a code,
//       + ' and more'                      pieces joined with +
//     Ratio = 1.5                          float
//     Color = clBtnFace                    colour: clXxx or $00BBGGRR
//     Align = alClient                     enumeration by identifier; True/False
//     Font.Name = 'Arial'                  property of a sub-object
//     Font.Style = [fsBold, fsItalic]      set
//     Items.Strings = ( 'one' 'two' )      the lines of a string list
//     Region = { 0400000000000000 }        binary defined property (hex bytes)
//     Picture.Data = file 'skin.jpg'       a file's bytes, inlined by the build
//     ActiveControl = Edit1                component reference by name (or nil)
//     OnClick = FormClick                  event: a published method of the form
//     object Label1: TLabel                a component inside this one
//       ...
//     end
//   end
//
// A malformed form raises EReadError "Error reading form <form>, line <n>,
// property <component>.<path>: <what is wrong>" (or without the property
// for structural errors); it never crashes.
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/Classes.h"

// Called for each component read inside another object (the form itself
// included) before the component's properties are read; the controls unit
// installs one that makes a control the child of an enclosing windowed
// control. Returns the previous hook.
using TFormReaderParentHook = void (*)(TComponent* child, TComponent* parent);
TFormReaderParentHook SetFormReaderParentHook(TFormReaderParentHook hook);

// Identifiers of an integer type besides the colours (clXxx), which are
// built in: for example the controls unit registers "TCursor" (crHandPoint).
using TIdentToInt = bool (*)(const AnsiString& ident, int& value);
void RegisterIntegerConsts(const AnsiString& typeName, TIdentToInt identToInt);

// Limits of an integer property of cls and its descendants (propName, also
// when only a descendant publishes it): a form stating a value outside
// [min, max] is refused. The controls unit limits positions and sizes.
void RegisterIntegerRange(TClass cls, const AnsiString& propName, int64_t min, int64_t max);

// Reads the form resource named resourceName (empty: root's class name) of
// module (null: the program) into root. False, with nothing read, when the
// module has no such resource.
bool ReadFormResource(TComponent* root, const AnsiString& resourceName = AnsiString(),
                      HINSTANCE module = nullptr);
// Reads form text into root; formName names the form in error messages.
void ReadFormText(TComponent* root, const AnsiString& text, const AnsiString& formName);
// Reads form text into root the way a form designer reads a form: root is
// put in design state (csDesigning) first, so every component that the
// stream creates, owned by root, is designing from its construction on.
// The stream may name any class for root (the designed class, which is not
// constructed, so none of its code runs); answers that class name. Events
// are left unbound and no published field of root is set.
AnsiString ReadDesignFormText(TComponent* root, const AnsiString& text, const AnsiString& formName);

// The form reader. Components see it only through defined properties of
// their own format (TFiler::DefineProperty): their read procedure takes the
// property's value from it with the Read functions below.
class TReader : public TFiler {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TReader(const AnsiString& text, const AnsiString& formName);
    ~TReader() override;

    // Reads the whole form into root (see the unit comment).
    void ReadRootComponent(TComponent* root);
    // Read as a form designer does (ReadDesignFormText); before reading.
    void SetDesigning(bool Value);
    // The class that the stream names for the root object, once read.
    const AnsiString& RootClassName() const;

    TComponent* Root() const { return root_; }

    // The value of the defined property being read: one simple value, or a
    // list ( ... ) read item by item between ReadListBegin and ReadListEnd.
    int ReadInteger();
    AnsiString ReadString();
    AnsiString ReadIdent();
    bool ReadBoolean();
    double ReadFloat();
    void ReadListBegin();
    bool EndOfList();
    void ReadListEnd();

    void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;

private:
    struct State;
    friend struct State;

    // Offers the value to instance's defined property name; false when the
    // instance defines no such property.
    bool ReadDefinedProperty(TPersistent* instance, const AnsiString& name);
    static void MarkState(TComponent* component, TComponentStateItem item, bool on);

    std::unique_ptr<State> state_;
    TComponent* root_ = nullptr;
};
