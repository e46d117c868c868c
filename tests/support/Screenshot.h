// Screenshots for a person to look at: PNG files (8-bit RGB, zlib level 9)
// under build/screenshots, next to the build's bin folder.
#pragma once

#include <windows.h>

#include "tests/support/Pixels.h"

// The PNG file image of image.
std::vector<uint8_t> EncodePng(const TPixelImage& image);
// Writes image to fileName; false when the file cannot be written.
bool SavePng(const TPixelImage& image, const AnsiString& fileName);
// build/screenshots/<name>, the folder created on demand.
AnsiString ScreenshotPath(const AnsiString& name);
// Saves what the window shows (or the bitmap) as build/screenshots/<name>;
// answers the file name, or "" when it could not be written.
AnsiString SaveScreenshot(HWND window, const AnsiString& name);
AnsiString SaveScreenshot(TBitmap* bitmap, const AnsiString& name);
