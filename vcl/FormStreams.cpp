// FormStreams: the text form reader.
#include "vcl/FormStreams.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "vcl/Graphics.h"
#include "vcl/Lists.h"
#include "vcl/Streams.h"

namespace {

// Deeper nesting than this is taken as a broken form, not as a reason to
// run out of stack.
const int maxDepth = 64;

// Called for each created component with the object it was nested in, which is null for the form's
// direct children; null means no hook is called. It is set through SetFormReaderParentHook and
// shared by all readers.
TFormReaderParentHook parentHook = nullptr;

// One registered lookup that turns identifiers into integers for properties whose TypeName matches
// TypeName, compared without regard to case.
struct IntegerConsts {
    AnsiString TypeName;
    TIdentToInt IdentToInt;
};

// The list lives in a function-local static, so it exists before the first registration, whenever
// that runs. Entries are only appended, never removed.
std::vector<IntegerConsts>& integerConsts() {
    static std::vector<IntegerConsts> list;
    return list;
}

// A limit for the integer property Name on instances of Class or its descendants, checked in
// SetPublished before the value is stored.
struct IntegerRange {
    TClass Class;
    AnsiString Name;
    int64_t Min;
    int64_t Max;
};

std::vector<IntegerRange>& integerRanges() {
    static std::vector<IntegerRange> list;
    return list;
}

// TColor and TFontCharset are looked up first, so registered lookups for those type names are
// never consulted. Registered lookups are then tried in registration order, and the first that
// knows the identifier wins. On false, value is left as it was.
bool IdentToInteger(const AnsiString& typeName, const AnsiString& ident, int64_t& value) {
    if (SameText(typeName, "TColor")) {
        TColor color;
        if (!IdentToColor(ident, color)) return false;
        value = color;
        return true;
    }
    if (SameText(typeName, "TFontCharset")) {
        int charset;
        if (!IdentToCharset(ident, charset)) return false;
        value = charset;
        return true;
    }
    for (const IntegerConsts& c : integerConsts()) {
        int v;
        if (SameText(c.TypeName, typeName) && c.IdentToInt(ident, v)) {
            value = v;
            return true;
        }
    }
    return false;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for anything that is not a hexadecimal digit, which is how the number and binary
// scanners find the end of their digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

enum class TokenKind { End, Ident, Integer, Float, String, Binary, Symbol };

// Only the fields that belong to Kind are filled: Text for identifiers and strings, Int, Float,
// Bytes for binary values and Symbol for punctuation. Line is where the token starts, after
// blanks.
struct Token {
    TokenKind Kind = TokenKind::End;
    AnsiString Text;  // identifier or string
    int64_t Int = 0;
    double Float = 0;
    std::vector<uint8_t> Bytes;
    char Symbol = 0;
    int Line = 1;

    // IsWord compares without regard to case, so "OBJECT" and "End" are keywords too.
    bool IsSymbol(char c) const { return Kind == TokenKind::Symbol && Symbol == c; }
    bool IsWord(const char* word) const { return Kind == TokenKind::Ident && SameText(Text, word); }
};

enum class ValueKind { Integer, Float, String, Ident, Set, List, Binary };

// One property value as the form states it.
struct Value {
    // Values are parsed whole before any property is set, so the Read functions can walk a list
    // and its nested lists later through pointers into Items.
    ValueKind Kind = ValueKind::Integer;
    int64_t Int = 0;
    double Float = 0;
    AnsiString Str;                 // string, identifier
    std::vector<AnsiString> Names;  // set elements
    std::vector<Value> Items;       // list items
    std::vector<uint8_t> Bytes;     // binary
    int Line = 1;
};

// Gives the article-prefixed wording used in "X expected, found Y" messages.
const char* KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer:
            return "an integer";
        case ValueKind::Float:
            return "a number";
        case ValueKind::String:
            return "a string";
        case ValueKind::Ident:
            return "an identifier";
        case ValueKind::Set:
            return "a set";
        case ValueKind::List:
            return "a list";
        case ValueKind::Binary:
            return "binary data";
    }
    return "a value";
}

// A component reference waiting for the end of the form.
struct Fixup {
    // Instance and Prop are where the reference is stored once Target is found; Line and Path
    // restore the position and property name for an error raised during resolution.
    TObject* Instance;
    TPropInfo* Prop;
    AnsiString Target;
    int Line;
    AnsiString Path;
};

}  // namespace

// Holds the scanner, the parser and all per-read bookkeeping for one TReader, so the header needs
// no parser types.
struct TReader::State {
    TReader& reader;
    AnsiString formName;
    AnsiString text;
    size_t pos = 0;
    int line = 1;
    // Advance always leaves the next unconsumed token here; parsing functions look at it and call
    // Take or Advance to move on.
    Token token;  // the current, not yet consumed token

    TComponent* root = nullptr;
    AnsiString rootClassName;  // as the stream names it
    bool designing = false;    // read as a form designer reads (ReadDesignFormText)
    AnsiString propertyPath;   // what is being set, for messages
    // Component references are collected here and resolved after the whole form is read, so a
    // property may name a component declared further down.
    std::vector<Fixup> fixups;
    // Filled as each component is created, before it is named, so a failure in naming still lets
    // ReadRootComponent clear its loading state.
    std::vector<TComponent*> loaded;  // components read, in stream order

    // The defined property being offered (ReadDefinedProperty) and the read
    // position of the Read functions in its value.
    AnsiString pendingName;
    const Value* pendingValue = nullptr;
    // handled is set by the first DefineProperty or DefineBinaryProperty whose name matches, and
    // valueTaken makes a single value readable only once.
    bool handled = false;
    bool valueTaken = false;
    // One entry per list opened by ReadListBegin: the list and the index of the next item
    // NextValue returns.
    std::vector<std::pair<const Value*, size_t>> lists;

    State(TReader& r, const AnsiString& t, const AnsiString& name) : reader(r), formName(name), text(t) {}

    // --- Errors -----------------------------------------------------------

    // Set once this reader raises its own error, which then passes every
    // handler that wraps the errors of other code (streams raise
    // EReadError too).
    mutable bool failing = false;

    [[noreturn]] void Fail(int atLine, const AnsiString& what) const {
        failing = true;
        if (propertyPath.empty())
            throw EReadError(Format("Error reading form %s, line %d: %s", formName, atLine, what));
        throw EReadError(
            Format("Error reading form %s, line %d, property %s: %s", formName, atLine, propertyPath, what));
    }

    // --- Tokens -----------------------------------------------------------

    char Peek(size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
    // Everything from pos onward is read as-is; Peek returns '\0' past the end, so lookahead never
    // reads out of range.
    bool AtEnd() const { return pos >= text.size(); }

    // Every byte up to and including space counts as blank, which covers tabs and both CR and LF.
    // Only LF advances the line count, so CRLF text counts each line once.
    void SkipBlanks() {
        while (!AtEnd() && static_cast<unsigned char>(text[pos]) <= ' ') {
            if (text[pos] == '\n') ++line;
            ++pos;
        }
    }

    // Picks the token kind from the first character. A '-' starts a number only when a digit or
    // '$' follows; otherwise it is not a symbol and fails as an invalid character. Printable
    // characters are quoted in the message, others are given as #code.
    void Advance() {
        SkipBlanks();
        token = Token();
        token.Line = line;
        if (AtEnd()) return;
        char c = text[pos];
        if (IsIdentStart(c)) {
            size_t start = pos;
            while (IsIdentStart(Peek()) || IsDigit(Peek())) ++pos;
            token.Kind = TokenKind::Ident;
            token.Text = text.substr(start, pos - start);
        } else if (IsDigit(c) || c == '$' || (c == '-' && (IsDigit(Peek(1)) || Peek(1) == '$'))) {
            ReadNumber();
        } else if (c == '\'' || c == '#') {
            ReadString();
        } else if (c == '{') {
            ReadBinary();
        } else if (AnsiString("=:.,[]()+").find(c) != AnsiString::npos) {
            token.Kind = TokenKind::Symbol;
            token.Symbol = c;
            ++pos;
        } else if (c >= ' ' && c < 127) {
            Fail(line, Format("Invalid character '%s'", AnsiString(1, c)));
        } else {
            Fail(line, Format("Invalid character #%d", static_cast<int>(static_cast<unsigned char>(c))));
        }
    }

    // Hex numbers are limited to sixteen digits, so v cannot overflow 64 bits. The sign is applied
    // after the 32-bit reinterpretation, so -$FFFFFFFF reads as 1.
    void ReadNumber() {
        bool negative = Peek() == '-';
        if (negative) ++pos;
        if (Peek() == '$') {
            ++pos;
            uint64_t v = 0;
            int digits = 0;
            for (; HexValue(Peek()) >= 0; ++pos, ++digits) {
                if (digits == 16) Fail(line, "Hexadecimal number too long");
                v = v * 16 + HexValue(Peek());
            }
            if (digits == 0) Fail(line, "Hexadecimal digits expected after '$'");
            // Up to eight digits are a 32-bit value: $FF000000 is negative.
            int64_t value =
                digits <= 8 ? static_cast<int32_t>(static_cast<uint32_t>(v)) : static_cast<int64_t>(v);
            token.Kind = TokenKind::Integer;
            token.Int = negative ? -value : value;
            return;
        }
        size_t start = negative ? pos - 1 : pos;
        while (IsDigit(Peek())) ++pos;
        bool isFloat = false;
        // A '.' counts as part of the number only when a digit follows, so "1." leaves the dot as
        // a separate symbol token.
        if (Peek() == '.' && IsDigit(Peek(1))) {
            isFloat = true;
            ++pos;
            while (IsDigit(Peek())) ++pos;
        }
        // The exponent is taken only when a digit, or a sign and then a digit, follows. pos += 2
        // skips the 'e' and the first digit or sign; the loop then takes the remaining digits.
        if ((Peek() == 'e' || Peek() == 'E') &&
            (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
            isFloat = true;
            pos += 2;
            while (IsDigit(Peek())) ++pos;
        }
        AnsiString number = text.substr(start, pos - start);
        // errno is cleared so that ERANGE from strtod or strtoll can be told apart from a leftover
        // value.
        errno = 0;
        if (isFloat) {
            token.Kind = TokenKind::Float;
            token.Float = std::strtod(number.c_str(), nullptr);
        } else {
            token.Kind = TokenKind::Integer;
            token.Int = std::strtoll(number.c_str(), nullptr, 10);
        }
        if (errno == ERANGE) Fail(line, "Number out of range: " + number);
        // A letter or underscore right after the digits, as in 12px, is rejected rather than split
        // into a number and an identifier.
        if (IsIdentStart(Peek())) Fail(line, "Invalid number: " + number + Peek());
    }

    // Quoted pieces ('' is a quote) and character codes (#13, #$0D), joined
    // when they follow each other without blanks.
    void ReadString() {
        // Example: 'It''s'#13#$0A'x' gives It's, CR, LF and x as one string; any blank between
        // pieces ends the string token.
        AnsiString s;
        for (;;) {
            if (Peek() == '\'') {
                ++pos;
                for (;;) {
                    // Quoted pieces cannot span lines: a CR or LF, or the end of the text, before
                    // the closing quote fails.
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail(line, "Unterminated string");
                    if (Peek() == '\'') {
                        if (Peek(1) != '\'') break;
                        ++pos;
                    }
                    s += text[pos++];
                }
                ++pos;
            } else if (Peek() == '#') {
                ++pos;
                unsigned code = 0;
                int digits = 0;
                if (Peek() == '$') {
                    ++pos;
                    // At most three hex digits or four decimal digits are read, and any code above
                    // 255 fails. So #$0D and #13 both give 13, and #256 is rejected.
                    for (; HexValue(Peek()) >= 0 && digits < 3; ++pos, ++digits)
                        code = code * 16 + HexValue(Peek());
                } else {
                    for (; IsDigit(Peek()) && digits < 4; ++pos, ++digits) code = code * 10 + (Peek() - '0');
                }
                if (digits == 0 || code > 255) Fail(line, "Invalid character code in string");
                s += static_cast<char>(code);
            } else {
                break;
            }
        }
        token.Kind = TokenKind::String;
        token.Text = s;
    }

    // Whitespace may appear anywhere between digits, even within a byte, because high carries a
    // pending high nibble across breaks. {0 A} gives the single byte 0x0A.
    void ReadBinary() {
        ++pos;
        // Pictures make up most of a form's text: the digits between two
        // breaks are converted in one pass.
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        std::vector<uint8_t>& bytes = token.Bytes;
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd()) Fail(token.Line, "Unterminated binary value");
            // Raw pointers over the text scan a run of digits without the per-character bounds
            // checks of Peek.
            const char* p = begin + pos;
            int v;
            while (p != end && (v = HexValue(*p)) >= 0) {
                if (high < 0) {
                    high = v;
                } else {
                    bytes.push_back(static_cast<uint8_t>(high * 16 + v));
                    high = -1;
                }
                ++p;
            }
            pos = p - begin;
            // Running into the end of the text here loops back, and the AtEnd check at the top of
            // the loop reports the unterminated value.
            if (AtEnd()) continue;
            const char c = text[pos];
            if (c == '}') {
                ++pos;
                break;
            }
            if (static_cast<unsigned char>(c) > ' ') {
                ++pos;
                // pos is moved past the bad character before failing; line is the line of that
                // character, not the value's first line.
                Fail(line, "Invalid character in binary value");
            }
        }
        if (high >= 0) Fail(line, "Odd number of hexadecimal digits in binary value");
        token.Kind = TokenKind::Binary;
    }

    // Moves the current token out so its strings and bytes are not copied, and reads the next one
    // in its place.
    Token Take() {
        Token t = std::move(token);
        Advance();
        return t;
    }

    void ExpectSymbol(char c) {
        if (!token.IsSymbol(c)) Fail(token.Line, Format("'%s' expected", AnsiString(1, c)));
        Advance();
    }

    AnsiString ExpectIdent(const char* what) {
        if (token.Kind != TokenKind::Ident) Fail(token.Line, Format("%s expected", what));
        return Take().Text;
    }

    // --- Values -----------------------------------------------------------

    Value ParseValue(int depth) {
        // depth counts list nesting only; it is raised per nested list and checked against
        // maxDepth.
        if (depth > maxDepth) Fail(token.Line, "Values nested too deeply");
        Value v;
        v.Line = token.Line;
        switch (token.Kind) {
            case TokenKind::Integer:
                v.Kind = ValueKind::Integer;
                v.Int = Take().Int;
                return v;
            case TokenKind::Float:
                v.Kind = ValueKind::Float;
                v.Float = Take().Float;
                return v;
            case TokenKind::String:
                v.Kind = ValueKind::String;
                v.Str = Take().Text;
                // Strings joined with '+' form one value, so long captions can be split over
                // lines: 'ab' + 'cd' gives abcd.
                while (token.IsSymbol('+')) {
                    Advance();
                    if (token.Kind != TokenKind::String) Fail(token.Line, "String expected after '+'");
                    v.Str += Take().Text;
                }
                return v;
            case TokenKind::Ident:
                v.Kind = ValueKind::Ident;
                v.Str = Take().Text;
                // An identifier file followed by a string is refused with a message of its own,
                // rather than being read as two values.
                if (SameText(v.Str, "file") && token.Kind == TokenKind::String)
                    Fail(v.Line,
                         "File reference left in the form: the build inlines the file (tuner_add_forms)");
                return v;
            case TokenKind::Binary:
                v.Kind = ValueKind::Binary;
                v.Bytes = Take().Bytes;
                return v;
            default:
                break;
        }
        if (token.IsSymbol('[')) {
            Advance();
            v.Kind = ValueKind::Set;
            // [] is the empty set. Elements are identifiers separated by commas; a trailing comma
            // fails because another identifier is then expected.
            if (!token.IsSymbol(']')) {
                for (;;) {
                    v.Names.push_back(ExpectIdent("Set element"));
                    if (!token.IsSymbol(',')) break;
                    Advance();
                }
            }
            ExpectSymbol(']');
            return v;
        }
        if (token.IsSymbol('(')) {
            Advance();
            v.Kind = ValueKind::List;
            // List items follow each other without separators; reaching the end of the text before
            // ')' fails.
            while (!token.IsSymbol(')')) {
                if (token.Kind == TokenKind::End) Fail(token.Line, "')' expected");
                v.Items.push_back(ParseValue(depth + 1));
            }
            Advance();
            return v;
        }
        Fail(token.Line, "Property value expected");
    }

    // --- Objects ----------------------------------------------------------

    // Reads "object Name: TClass ... end". existing is the form itself for
    // the outermost object; nested ones are created, owned by the form.
    void ReadObject(TComponent* existing, TComponent* parent, int depth) {
        // "inherited" is read exactly like "object". A nested object is read as soon as it appears
        // among the properties, so it is created in stream order.
        if (depth > maxDepth) Fail(token.Line, "Objects nested too deeply");
        if (!token.IsWord("object") && !token.IsWord("inherited")) Fail(token.Line, "'object' expected");
        Advance();
        int objectLine = token.Line;
        AnsiString name = ExpectIdent("Component name");
        ExpectSymbol(':');
        AnsiString className = ExpectIdent("Class name");
        TComponent* component = existing ? AdoptRoot(name, className, objectLine)
                                         : CreateComponent(name, className, parent, objectLine);
        for (;;) {
            if (token.IsWord("end")) {
                Advance();
                break;
            }
            if (token.IsWord("object") || token.IsWord("inherited")) {
                ReadObject(nullptr, component, depth + 1);
                continue;
            }
            if (token.Kind == TokenKind::End) Fail(token.Line, "'end' expected");
            if (token.Kind != TokenKind::Ident) Fail(token.Line, "Property name expected");
            int propertyLine = token.Line;
            AnsiString path = Take().Text;
            while (token.IsSymbol('.')) {
                Advance();
                path += "." + ExpectIdent("Property name");
            }
            // The component name is already set by AdoptRoot or CreateComponent, so messages name,
            // for example, Panel1.Font.Color; propertyPath is cleared once the value is set.
            propertyPath = component->Name().empty() ? path : component->Name() + "." + path;
            ExpectSymbol('=');
            Value value = ParseValue(0);
            SetProperty(component, path, value, propertyLine);
            propertyPath.clear();
        }
        // Only csReading is cleared here; csLoading stays on until ReadRootComponent has called
        // every Loaded.
        TReader::MarkState(component, csReading, false);
    }

    // When not designing, the root's actual class must be the named class or derive from it. An
    // exception from SetName, such as a name clash, becomes a reader error with the object's line.
    TComponent* AdoptRoot(const AnsiString& name, const AnsiString& className, int atLine) {
        rootClassName = className;
        // A designer holds the form without constructing its class.
        if (!designing && !root->ClassType()->InheritsFrom(className.c_str()))
            Fail(atLine, Format("The form is a %s, not a %s", className, root->ClassName()));
        try {
            root->SetName(name);
        } catch (const Exception& e) {
            Fail(atLine, e.Message);
        }
        return root;
    }

    // The class must be registered, creatable and derived from TComponent. The unique_ptr frees
    // the new object if any check fails before the form has taken it over.
    TComponent* CreateComponent(const AnsiString& name, const AnsiString& className, TComponent* parent,
                                int atLine) {
        TClass cls = FindClass(className);
        if (!cls) Fail(atLine, Format("Class %s not found", className));
        if (!cls->Create || !cls->InheritsFrom(&TComponent::ClassInfo))
            Fail(atLine, Format("Class %s is not a component that can be created", className));
        TComponent* component = nullptr;
        try {
            std::unique_ptr<TObject> object(cls->Create(root));
            component = dynamic_cast<TComponent*>(object.get());
            if (!component)
                Fail(atLine, Format("Class %s is not a component that can be created", className));
            // The form owns every component it reads, and frees it.
            if (component->Owner() != root) root->InsertComponent(component);
            // Released only after the component belongs to root, so from here on the form frees
            // it, also when a later step fails.
            object.release();
        } catch (const Exception& e) {
            // An error this reader raised already carries its line and message and is passed on
            // unchanged; other exceptions are wrapped with the object's line.
            if (failing) throw;
            Fail(atLine, Format("Cannot create %s: %s", className, e.Message));
        }
        // Both states are set before the name, the form field and the hook, so all of them see a
        // component that is still being read.
        TReader::MarkState(component, csLoading, true);
        TReader::MarkState(component, csReading, true);
        loaded.push_back(component);
        try {
            component->SetName(name);
            SetFormField(component, atLine);
            if (parentHook) parentHook(component, parent);
        } catch (const Exception& e) {
            if (failing) throw;
            Fail(atLine, e.Message);
        }
        return component;
    }

    // A published component property of the form named like the component
    // (the form's field for it) is pointed at the component.
    void SetFormField(TComponent* component, int atLine) {
        // The designed class, which has the fields, is not constructed.
        if (designing) return;
        // Only a published, writable class-typed property of the form with the component's name is
        // filled; anything else with that name is left alone. A class that does not match the
        // component fails.
        TPropInfo* field = GetPropInfo(root, component->Name());
        if (!field || field->Kind != tkClass || !field->Writable()) return;
        if (!field->PropClass || !component->InheritsFrom(field->PropClass))
            Fail(atLine, Format("%s is a %s, but the form declares it as a %s", component->Name(),
                                component->ClassName(), AnsiString(field->TypeName)));
        SetObjectProp(root, field, component);
    }

    // --- Properties -------------------------------------------------------

    void SetProperty(TObject* instance, const AnsiString& path, const Value& value, int atLine) {
        // Failures from getters, setters and lookups are reported with the property's line; this
        // reader's own errors pass through unchanged.
        try {
            // Every name but the last leads to a sub-object (Font.Name).
            TObject* target = instance;
            size_t start = 0;
            // Example: for Font.Style the loop moves target to the Font object and leaves last as
            // Style; any middle part that is unknown, not a class or unassigned fails.
            for (size_t dot; (dot = path.find('.', start)) != AnsiString::npos; start = dot + 1) {
                AnsiString part = path.substr(start, dot - start);
                TPropInfo* prop = GetPropInfo(target, part);
                if (!prop) Fail(atLine, Format("Unknown property %s", part));
                if (prop->Kind != tkClass) Fail(atLine, Format("%s has no properties of its own", part));
                target = GetObjectProp(target, prop);
                if (!target) Fail(atLine, Format("%s is not assigned", part));
            }
            AnsiString last = path.substr(start);
            // Lookup order is published property first, then a defined property of a TPersistent,
            // then the Strings list of a TStrings; a name none of these take fails.
            if (TPropInfo* prop = GetPropInfo(target, last)) {
                SetPublished(target, prop, value, atLine);
                return;
            }
            auto* persistent = dynamic_cast<TPersistent*>(target);
            if (persistent && OfferDefined(persistent, last, value)) return;
            auto* strings = dynamic_cast<TStrings*>(target);
            if (strings && SameText(last, "Strings")) {
                SetStrings(strings, value, atLine);
                return;
            }
            Fail(atLine, Format("Unknown property %s", last));
        } catch (const Exception& e) {
            if (failing) throw;
            Fail(atLine, e.Message);
        }
    }

    [[noreturn]] void WrongKind(const Value& value, const char* expected) const {
        Fail(value.Line, Format("%s expected, found %s", expected, KindName(value.Kind)));
    }

    // Each property kind accepts only certain value kinds and fails on any other, naming both the
    // expected and the found kind.
    void SetPublished(TObject* target, TPropInfo* prop, const Value& value, int atLine) {
        if (!prop->Writable()) Fail(atLine, Format("Property %s is read-only", prop->Name));
        switch (prop->Kind) {
            case tkInteger: {
                int64_t v = value.Int;
                if (value.Kind == ValueKind::Ident) {
                    if (!IdentToInteger(prop->TypeName, value.Str, v))
                        Fail(atLine, Format("Invalid property value %s", value.Str));
                } else if (value.Kind != ValueKind::Integer) {
                    WrongKind(value, "An integer");
                }
                // Apart from Int64 properties, values must fit in 32 bits signed or unsigned:
                // -2147483648 through 4294967295. For example, $FFFFFFFF reads as -1 and passes.
                if (prop->TypeName != "Int64" && (v < INT32_MIN || v > UINT32_MAX))
                    Fail(atLine,
                         Format("Integer value out of range: %s", IntToStr(static_cast<long long>(v))));
                // Every registered range for this property name and a class the target inherits
                // from is checked; the first one the value breaks fails.
                for (const IntegerRange& r : integerRanges())
                    if ((v < r.Min || v > r.Max) && SameText(prop->Name, r.Name) &&
                        target->InheritsFrom(r.Class))
                        Fail(atLine, Format("%s out of range (%s..%s): %s", prop->Name,
                                            IntToStr(static_cast<long long>(r.Min)),
                                            IntToStr(static_cast<long long>(r.Max)),
                                            IntToStr(static_cast<long long>(v))));
                SetOrdProp(target, prop, v);
                return;
            }
            case tkChar:
                // A character is a one-character string or a code from 0 to 255.
                if (value.Kind == ValueKind::String && value.Str.size() == 1)
                    SetOrdProp(target, prop, static_cast<unsigned char>(value.Str[0]));
                else if (value.Kind == ValueKind::Integer && value.Int >= 0 && value.Int <= 255)
                    SetOrdProp(target, prop, value.Int);
                else
                    WrongKind(value, "A character");
                return;
            case tkEnumeration: {
                if (value.Kind != ValueKind::Ident) WrongKind(value, "An identifier");
                int v = GetEnumValue(*prop->EnumType, value.Str);
                if (v < 0) Fail(atLine, Format("Invalid property value %s", value.Str));
                SetOrdProp(target, prop, v);
                return;
            }
            case tkSet: {
                if (value.Kind != ValueKind::Set) WrongKind(value, "A set");
                int64_t bits = 0;
                for (const AnsiString& element : value.Names) {
                    int v = GetEnumValue(*prop->EnumType, element);
                    // Set elements must be enumeration values from 0 to 31. For example, elements
                    // with values 0 and 2 give bits 5.
                    if (v < 0 || v >= 32) Fail(atLine, Format("Invalid set element %s", element));
                    bits |= int64_t(1) << v;
                }
                SetOrdProp(target, prop, bits);
                return;
            }
            case tkString:
                if (value.Kind != ValueKind::String) WrongKind(value, "A string");
                SetStrProp(target, prop, value.Str);
                return;
            case tkFloat:
                if (value.Kind == ValueKind::Float)
                    SetFloatProp(target, prop, value.Float);
                else if (value.Kind == ValueKind::Integer)
                    SetFloatProp(target, prop, static_cast<double>(value.Int));
                else
                    WrongKind(value, "A number");
                return;
            case tkClass:
                if (value.Kind != ValueKind::Ident) WrongKind(value, "A component name");
                if (!prop->PropClass || !prop->PropClass->InheritsFrom(&TComponent::ClassInfo))
                    Fail(atLine, Format("%s is not a component reference", prop->Name));
                // nil clears the reference at once; other names are stored when ResolveFixups
                // runs, after every component exists.
                if (SameText(value.Str, "nil"))
                    SetObjectProp(target, prop, nullptr);
                else
                    fixups.push_back({target, prop, value.Str, atLine, propertyPath});
                return;
            case tkMethod:
                if (value.Kind != ValueKind::Ident) WrongKind(value, "A method name");
                SetEvent(target, prop, value.Str, atLine);
                return;
            default:
                Fail(atLine, Format("Property %s cannot be read from a form", prop->Name));
        }
    }

    // Events call published methods of the form.
    void SetEvent(TObject* target, TPropInfo* prop, const AnsiString& name, int atLine) {
        // The methods belong to the designed class: nothing to bind to.
        if (designing) return;
        // nil clears the event with an empty TMethod.
        if (SameText(name, "nil")) {
            SetMethodProp(target, prop, TMethod{});
            return;
        }
        const TMethodInfo* method = FindMethodInfo(root->ClassType(), name);
        if (!method) Fail(atLine, Format("Method %s not found in %s", name, root->ClassName()));
        // Signatures are compared only when both sides have one; otherwise any method of that name
        // is accepted. The bound method always uses the form as its object.
        if (prop->Signature && method->Signature && *prop->Signature != *method->Signature)
            Fail(atLine, Format("Method %s does not match the type of %s", name, prop->Name));
        SetMethodProp(target, prop, TMethod{method->Code, root});
    }

    // Every item is checked before the list is touched, so a bad item leaves the old lines in
    // place.
    void SetStrings(TStrings* strings, const Value& value, int atLine) {
        if (value.Kind != ValueKind::List) WrongKind(value, "A list of strings");
        for (const Value& item : value.Items)
            if (item.Kind != ValueKind::String) WrongKind(item, "A string");
        // Handed over as one list, so that a list that sorts or mirrors its
        // lines into a window takes them in one pass.
        TStringList lines;
        for (const Value& item : value.Items) lines.Add(item.Str);
        // EndUpdate runs on both the normal and the exception path, so the update count stays
        // balanced.
        strings->BeginUpdate();
        try {
            strings->Clear();
            strings->AddStrings(&lines);
        } catch (...) {
            strings->EndUpdate();
            throw;
        }
        strings->EndUpdate();
        (void)atLine;
    }

    // The pending state is reset on every call, and the Clear guard clears pendingValue and any
    // open lists when this returns or throws, so Read functions used outside an offer fail.
    bool OfferDefined(TPersistent* instance, const AnsiString& name, const Value& value) {
        pendingName = name;
        pendingValue = &value;
        handled = false;
        valueTaken = false;
        lists.clear();
        struct Clear {
            State& s;
            ~Clear() {
                s.pendingValue = nullptr;
                s.lists.clear();
            }
        } clear{*this};
        return reader.ReadDefinedProperty(instance, name);
    }

    // The next value for the Read functions.
    const Value& NextValue() {
        // Raised directly rather than through Fail, so it does not mark failing and is wrapped by
        // the caller's handler.
        if (!pendingValue) throw EReadError("No property value is being read");
        if (!lists.empty()) {
            // Inside a list each call returns the next item of the innermost open list; the
            // pending value itself can be taken only once.
            auto& [list, index] = lists.back();
            if (index >= list->Items.size()) Fail(list->Line, "Unexpected end of list");
            return list->Items[index++];
        }
        if (valueTaken) Fail(pendingValue->Line, "The property has only one value");
        valueTaken = true;
        return *pendingValue;
    }

    // Names are matched first against the form itself, then through FindComponent. propertyPath is
    // restored from each fixup, so errors name the original property.
    void ResolveFixups() {
        for (const Fixup& f : fixups) {
            propertyPath = f.Path;
            TComponent* target = SameText(f.Target, root->Name()) ? root : root->FindComponent(f.Target);
            if (!target) Fail(f.Line, Format("Component %s not found", f.Target));
            try {
                SetObjectProp(f.Instance, f.Prop, target);
            } catch (const Exception& e) {
                Fail(f.Line, Format("%s: %s", f.Target, e.Message));
            }
        }
        propertyPath.clear();
    }
};

// ===========================================================================

const TClassInfo TReader::ClassInfo{"TReader", &TFiler::ClassInfo};

// The State keeps a reference to this reader so that OfferDefined can call back into
// ReadDefinedProperty.
TReader::TReader(const AnsiString& text, const AnsiString& formName)
    : state_(std::make_unique<State>(*this, text, formName)) {}

TReader::~TReader() = default;

// Both reader and State set component states through this one function.
void TReader::MarkState(TComponent* component, TComponentStateItem item, bool on) {
    component->SetState(item, on);
}

void TReader::SetDesigning(bool Value) { state_->designing = Value; }

const AnsiString& TReader::RootClassName() const { return state_->rootClassName; }

// root_ and the State's root are both set before reading starts. csLoading and csReading go on for
// the root before any component is created.
void TReader::ReadRootComponent(TComponent* root) {
    State& s = *state_;
    root_ = root;
    s.root = root;
    MarkState(root, csLoading, true);
    MarkState(root, csReading, true);
    try {
        s.Advance();
        s.ReadObject(root, nullptr, 0);
        // Text left after the outermost end, other than blanks, fails.
        if (s.token.Kind != TokenKind::End) s.Fail(s.token.Line, "End of form expected");
        s.ResolveFixups();
    } catch (...) {
        // What was read stays owned by the form, which its caller frees.
        for (TComponent* c : s.loaded) {
            MarkState(c, csReading, false);
            MarkState(c, csLoading, false);
        }
        MarkState(root, csReading, false);
        MarkState(root, csLoading, false);
        throw;
    }
    MarkState(root, csReading, false);
    // Every component sees Loaded once all of the form is in place; the
    // form itself last.
    for (TComponent* c : s.loaded) c->Loaded();
    root->Loaded();
    for (TComponent* c : s.loaded) MarkState(c, csLoading, false);
    MarkState(root, csLoading, false);
}

// The name is already held in the State from OfferDefined. The result says whether any defined
// property took it.
bool TReader::ReadDefinedProperty(TPersistent* instance, const AnsiString& /*name*/) {
    CallDefineProperties(instance, this);
    return state_->handled;
}

// Called once for each property the instance defines; only the first whose name matches the
// pending one, compared without regard to case, is handled. Its ReadData then reads through the
// Read functions below.
void TReader::DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc, bool) {
    State& s = *state_;
    if (!s.pendingValue || s.handled || !SameText(Name, s.pendingName)) return;
    s.handled = true;
    if (ReadData.Assigned()) ReadData(this);
}

// The value must be a binary value. Its bytes are put in a memory stream at position 0 for
// ReadData; an empty value gives an empty stream.
void TReader::DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc, bool) {
    State& s = *state_;
    if (!s.pendingValue || s.handled || !SameText(Name, s.pendingName)) return;
    s.handled = true;
    const Value& value = *s.pendingValue;
    if (value.Kind != ValueKind::Binary) s.WrongKind(value, "Binary data");
    TMemoryStream stream;
    if (!value.Bytes.empty()) stream.WriteBuffer(value.Bytes.data(), static_cast<int>(value.Bytes.size()));
    stream.SetPosition(0);
    if (ReadData.Assigned()) ReadData(&stream);
}

// Integers outside the 32-bit signed range are reported as the wrong kind.
int TReader::ReadInteger() {
    const Value& v = state_->NextValue();
    if (v.Kind != ValueKind::Integer || v.Int < INT32_MIN || v.Int > INT32_MAX)
        state_->WrongKind(v, "An integer");
    return static_cast<int>(v.Int);
}

AnsiString TReader::ReadString() {
    const Value& v = state_->NextValue();
    if (v.Kind != ValueKind::String) state_->WrongKind(v, "A string");
    return v.Str;
}

AnsiString TReader::ReadIdent() {
    const Value& v = state_->NextValue();
    if (v.Kind != ValueKind::Ident) state_->WrongKind(v, "An identifier");
    return v.Str;
}

// Booleans are the identifiers True and False, in any case.
bool TReader::ReadBoolean() {
    const Value& v = state_->NextValue();
    if (v.Kind == ValueKind::Ident && SameText(v.Str, "True")) return true;
    if (v.Kind == ValueKind::Ident && SameText(v.Str, "False")) return false;
    state_->WrongKind(v, "True or False");
}

// Integers are accepted as numbers and converted to double.
double TReader::ReadFloat() {
    const Value& v = state_->NextValue();
    if (v.Kind == ValueKind::Float) return v.Float;
    if (v.Kind == ValueKind::Integer) return static_cast<double>(v.Int);
    state_->WrongKind(v, "A number");
}

// Pushes the list, so the Read functions that follow take its items until ReadListEnd.
void TReader::ReadListBegin() {
    const Value& v = state_->NextValue();
    if (v.Kind != ValueKind::List) state_->WrongKind(v, "A list");
    state_->lists.emplace_back(&v, 0);
}

// With no list open this reports the end, so a loop on EndOfList never starts.
bool TReader::EndOfList() {
    if (state_->lists.empty()) return true;
    auto& [list, index] = state_->lists.back();
    return index >= list->Items.size();
}

// Fails if the innermost list still has items; this stops data from being left unread.
void TReader::ReadListEnd() {
    if (!EndOfList()) state_->Fail(state_->lists.back().first->Line, "End of list expected");
    if (!state_->lists.empty()) state_->lists.pop_back();
}

// ===========================================================================

TFormReaderParentHook SetFormReaderParentHook(TFormReaderParentHook hook) {
    // Returns the previous hook so a caller can put it back later.
    TFormReaderParentHook old = parentHook;
    parentHook = hook;
    return old;
}

// Lookups apply only to types other than TColor and TFontCharset, which IdentToInteger handles
// first.
void RegisterIntegerConsts(const AnsiString& typeName, TIdentToInt identToInt) {
    integerConsts().push_back({typeName, identToInt});
}

// Ranges are only appended; several may apply to one property, and all of them are checked.
void RegisterIntegerRange(TClass cls, const AnsiString& propName, int64_t min, int64_t max) {
    integerRanges().push_back({cls, propName, min, max});
}

// A new reader is made for each call, so no read shares token, fixup or list state with another.
void ReadFormText(TComponent* root, const AnsiString& text, const AnsiString& formName) {
    CallTranslated([&] {
        TReader reader(text, formName);
        reader.ReadRootComponent(root);
    });
}

// Returns the class name the text gives for the form, since in this mode the root is not checked
// against that class.
AnsiString ReadDesignFormText(TComponent* root, const AnsiString& text, const AnsiString& formName) {
    // Set before anything is created: what the form creates inherits it.
    root->SetDesigning(true);
    return CallTranslated([&] {
        TReader reader(text, formName);
        reader.SetDesigning(true);
        reader.ReadRootComponent(root);
        return reader.RootClassName();
    });
}

// An empty resource name means the form's class name, and a null module means the executable's
// module. Returns false when the resource is missing or cannot be loaded; reading errors are
// thrown.
bool ReadFormResource(TComponent* root, const AnsiString& resourceName, HINSTANCE module) {
    AnsiString name = resourceName.empty() ? root->ClassName() : resourceName;
    if (!module) module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!info) return false;
    HGLOBAL data = LoadResource(module, info);
    const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    if (!bytes) return false;
    // The resource bytes are copied with the size SizeofResource gives, so they need no
    // terminating zero.
    CallTranslated([&] { ReadFormText(root, AnsiString(bytes, SizeofResource(module, info)), name); });
    return true;
}
