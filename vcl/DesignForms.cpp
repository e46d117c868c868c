// Forms built in design state (see DesignForms.h).
#include "vcl/DesignForms.h"

#include <memory>

#include "vcl/FormStreams.h"
#include "vcl/Streams.h"

const TClassInfo TDesignForm::ClassInfo{"TDesignForm", &TForm::ClassInfo};

// Design state is switched on in the constructor, so the form is already designing before any text
// is read into it.
TDesignForm::TDesignForm(TComponent* AOwner) : TForm(AOwner) { SetDesigning(true); }

namespace {

// Frees a form whose reading failed; released once the form is complete.
struct FormGuard {
    TDesignForm* form;
    ~FormGuard() {
        if (form) form->Free();
    }
};

}  // namespace

TDesignForm* CreateDesignForm(const AnsiString& text, const AnsiString& formName) {
    // If ReadDesignFormText throws, the guard's destructor frees the half-read form, and the
    // exception passes on to the caller.
    FormGuard guard{new TDesignForm(Application)};
    guard.form->designedClassName_ = ReadDesignFormText(guard.form, text, formName);
    TDesignForm* form = guard.form;
    // Clearing the guard before returning keeps the finished form alive. The form stays owned by
    // Application, and the caller receives it.
    guard.form = nullptr;
    return form;
}

TDesignForm* CreateDesignFormFromResource(const AnsiString& resourceName, HINSTANCE module) {
    // A null module means the program's own executable, whose handle GetModuleHandleA(nullptr)
    // returns.
    if (!module) module = GetModuleHandleA(nullptr);
    TResourceStream stream(module, resourceName, MAKEINTRESOURCEA(10));  // RT_RCDATA
    TStringStream text;
    text.CopyFrom(&stream, 0);
    return CreateDesignForm(text.DataString(), resourceName);
}

TDesignForm* CreateDesignFormFromFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    TStringStream text;
    text.CopyFrom(&file, 0);
    // Only the file name, without its folder, names the form in error messages.
    return CreateDesignForm(text.DataString(), ExtractFileName(fileName));
}
