// DesignForms: forms built from their form text the way a form designer
// builds them, for tools that read what a form was designed with (the text
// extractor) without running the program.
//
// The stream's components are created and their properties set as at run
// time, but every one of them is in design state (csDesigning) from its
// construction on, inherited from the form; events stay unbound, and the
// form's own class is never constructed, so none of its code runs (no
// library, settings file, data folder or device is touched). The form is a
// TDesignForm owned by Application, among the application's components
// like any form the program creates.
#pragma once

#include <windows.h>

#include "vcl/Forms.h"

class TDesignForm : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // Empty, and designing from here on.
    explicit TDesignForm(TComponent* AOwner);

    // The class the form was designed as ("TfrmTuner"), once read.
    const AnsiString& DesignedClassName() const { return designedClassName_; }

private:
    friend TDesignForm* CreateDesignForm(const AnsiString& text, const AnsiString& formName);
    AnsiString designedClassName_;
};

// The form of form text (formName names it in error messages), in design
// state and owned by Application. EReadError when the text is malformed or
// names an unknown class; nothing is left behind then.
TDesignForm* CreateDesignForm(const AnsiString& text, const AnsiString& formName);
// The same from a form resource (FormStreams.h) of module (null: the
// program); EResNotFound "Resource <name> not found" when there is none.
TDesignForm* CreateDesignFormFromResource(const AnsiString& resourceName, HINSTANCE module = nullptr);
// The same from a form file (the build's copy, whose pictures are inlined).
TDesignForm* CreateDesignFormFromFile(const AnsiString& fileName);
