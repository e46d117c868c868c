// Managed windows for one program, through Wine's per-program settings.
#include "tests/support/ManagedWindows.h"

#include <windows.h>

#include "vcl/HandleOwners.h"

TManagedWindows::TManagedWindows(const char* program)
    : programKey_(std::string("Software\\Wine\\AppDefaults\\") + program) {
    HKEY key = nullptr;
    const std::string driver = programKey_ + "\\X11 Driver";
    // If the key cannot be made, nothing is set and the constructor returns quietly.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, driver.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    TRegistryKey owned(key);
    // The length 2 counts the terminating null of "Y" along with the letter.
    RegSetValueExA(owned.Get(), "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("Y"), 2);
}

TManagedWindows::~TManagedWindows() {
    // The subkey goes first, since RegDeleteKeyA removes only a key that has no subkeys.
    RegDeleteKeyA(HKEY_CURRENT_USER, (programKey_ + "\\X11 Driver").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, programKey_.c_str());
}
