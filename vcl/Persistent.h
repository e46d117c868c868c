// TPersistent: the base of everything that can be assigned and streamed.
// Kept in its own header so that Lists.h (TStrings) and Classes.h
// (TComponent, the filers) can both build on it without a cycle.
#pragma once

#include "vcl/System.h"

class TFiler;

class TPersistent : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override;
    // Copies source into this object: source->AssignTo(this); a nil source or
    // a pair that neither side knows raises EConvertError
    // "Cannot assign a <source class or nil> to a <this class>".
    virtual void Assign(TPersistent* source);

protected:
    virtual void AssignTo(TPersistent* dest);
    virtual void DefineProperties(class TFiler* /*filer*/) {}

    // The filers call DefineProperties (Classes.h).
    friend class TFiler;
    friend class TReader;
    friend class TWriter;
};
