// The screen capture of a report, with the mouse cursor drawn in, and its
// PNG file: 8-bit palette image, compressed with zlib's highest level.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "crashreport/SharedState.h"

// The most data of one IDAT chunk.
constexpr uint32_t PngDataChunkSize = 262143;

// The report's capture step: the whole screen, with the cursor that showed
// when the exception was dispatched drawn at the mouse less its hot spot;
// null when the screen cannot be read.
void* CaptureScreen(const TReportInput& input);
// The whole screen with the given cursor (none for null), or with the
// cursor showing now.
void* CaptureWholeScreen(HCURSOR cursor);
void* CaptureWholeScreen();
// Writes capture as a PNG file in one go; an empty name, no capture, a
// failed conversion or a failed save write nothing and raise nothing.
bool WritePngFile(void* capture, const AnsiString& fileName);
// Frees the capture's bitmap, palette and device contexts.
void ReleaseScreenCapture(void* capture);
// Capture, write, release.
bool SaveScreenshot(const AnsiString& fileName);

// The PNG of an 8-bit bottom-up bitmap (rows padded to four bytes) and its
// colour table (blue, green, red, reserved per entry).
std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height, const RGBQUAD* colours);
