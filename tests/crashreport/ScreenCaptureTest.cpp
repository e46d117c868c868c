// The screen capture and its PNG file, read back by a checker of its own:
// chunks and their CRCs, the inflated rows, and pixels of a window of
// known colours; several IDAT chunks for a screen of noise; rows of a
// width that is no multiple of four; and the cases that write nothing.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crashreport/ScreenCapture.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Wait.h"

namespace {

// Reads four bytes as a big-endian 32-bit value, the way PNG stores chunk lengths, CRCs and IHDR
// sizes; for example, 00 00 05 56 gives 1366.
uint32_t Big(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A palette PNG taken apart; Problem says what is wrong with it, if anything.
struct TPng {
    std::string Problem;
    uint32_t Width = 0, Height = 0;
    std::vector<uint32_t> DataChunks;  // the IDAT sizes
    std::vector<uint8_t> Palette;
    std::vector<uint8_t> Rows;  // inflated: height rows of a filter byte and width indices

    // Each inflated row is Width + 1 bytes: a filter byte, then one palette index per pixel. So
    // (x, y) sits at y * (Width + 1) + 1 + x, and the index picks three consecutive palette bytes
    // R, G, B. For a width of 4, pixel (2, 1) is at byte 5 + 1 + 2 = 8.
    COLORREF At(uint32_t x, uint32_t y) const {
        const uint8_t i = Rows[size_t(y) * (Width + 1) + 1 + x];
        return RGB(Palette[3 * i], Palette[3 * i + 1], Palette[3 * i + 2]);
    }
};

// Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, which is the 12 bytes
// added to each size. The first thing wrong sets Problem and returns at once, with only the fields
// read so far filled. Only an 8-bit palette image with compression, filter and interlace all 0
// passes.
TPng ReadPng(const std::vector<uint8_t>& file) {
    TPng png;
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The comma expression sets Problem and then returns png; the other checks use the same form.
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) return png.Problem = "signature", png;
    std::vector<uint8_t> stream;
    std::vector<std::string> order;
    size_t at = 8;
    // The loop stops when fewer than 12 bytes remain; any such tail is caught later by the check
    // that the walk ended exactly at the file's end.
    while (at + 12 <= file.size()) {
        const uint32_t size = Big(&file[at]);
        if (at + 12 + size > file.size()) return png.Problem = "chunk beyond the file", png;
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        // The zlib CRC covers the type and the data, size + 4 bytes, and is compared with the
        // stored big-endian CRC right after the data.
        if (uint32_t(crc32(0, &file[at + 4], size + 4)) != Big(data + size))
            return png.Problem = "CRC of " + type, png;
        order.push_back(type);
        if (type == "IHDR") {
            png.Width = Big(data);
            png.Height = Big(data + 4);
            if (size != 13 || data[8] != 8 || data[9] != 3 || data[10] || data[11] || data[12])
                return png.Problem = "IHDR", png;
        } else if (type == "PLTE") {
            png.Palette.assign(data, data + size);
        } else if (type == "IDAT") {
            // All IDAT data is joined into one zlib stream; the separate sizes are kept for the
            // chunk-splitting test.
            png.DataChunks.push_back(size);
            stream.insert(stream.end(), data, data + size);
        }
        at += 12 + size;
    }
    // The chunks must run IHDR, PLTE, …, IEND with at least one chunk between PLTE and IEND, and
    // nothing may follow the last chunk.
    if (at != file.size() || order.size() < 4 || order.front() != "IHDR" || order[1] != "PLTE" ||
        order.back() != "IEND")
        return png.Problem = "chunk order", png;
    // 768 bytes is 256 entries of 3 bytes, so only a full palette passes.
    if (png.Palette.size() != 768) return png.Problem = "palette size", png;
    // The buffer gets one spare byte beyond Height * (Width + 1). A stream holding too much then
    // either fails to end or produces more than expected, instead of matching by being cut short.
    const size_t expected = size_t(png.Height) * (png.Width + 1);
    png.Rows.resize(expected + 1);
    z_stream z{};
    inflateInit(&z);
    z.next_in = stream.data();
    z.avail_in = uInt(stream.size());
    z.next_out = png.Rows.data();
    z.avail_out = uInt(png.Rows.size());
    // A single inflate with Z_FINISH must both end the zlib stream and use up every input byte.
    const int code = inflate(&z, Z_FINISH);
    const size_t produced = z.total_out;
    inflateEnd(&z);
    if (code != Z_STREAM_END || z.avail_in != 0) return png.Problem = "zlib stream", png;
    if (produced != expected)
        return png.Problem = "image data of " + std::to_string(produced) + " bytes", png;
    // Drops the spare byte once the produced size is known to be exact.
    png.Rows.resize(expected);
    // Every row's filter byte must be 0 (None), so Rows hold the raw indices that At reads
    // directly.
    for (uint32_t y = 0; y < png.Height; ++y)
        if (png.Rows[size_t(y) * (png.Width + 1)] != 0) return png.Problem = "filter byte", png;
    return png;
}

// Reads the whole file. A file that cannot be opened yields an empty vector, which the mail check
// takes as "no file".
std::vector<uint8_t> ReadFileBytes(const AnsiString& name) {
    std::ifstream in(name.c_str(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// GetTempPathA gives the temp folder with its final backslash, so the name is appended directly.
AnsiString TempFile(const char* name) {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    return AnsiString(base) + name;
}

// A top-most window over the whole screen that paints itself with paint.
struct TCoverWindow {
    using TPaint = void (*)(HDC, int, int);
    // Both the painter and the cursor are static because the window procedure only gets an HWND;
    // each new cover overwrites them, so only one cover is meant to exist at a time.
    static TPaint painter;
    static HCURSOR cursor;  // shown over the window; none by default
    HWND Wnd = nullptr;

    // WM_PAINT fills the whole client area through the current painter. WM_SETCURSOR sets the
    // chosen cursor, or none, and returns TRUE so the default cursor is not put back.
    static LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(wnd, &ps);
            RECT r;
            GetClientRect(wnd, &r);
            if (painter) painter(dc, r.right, r.bottom);
            EndPaint(wnd, &ps);
            return 0;
        }
        if (message == WM_SETCURSOR) {
            SetCursor(cursor);  // none over the pixels the test reads, unless asked
            return TRUE;
        }
        return DefWindowProcA(wnd, message, w, l);
    }

    // On a second cover, RegisterClassA fails because the class exists, and CreateWindowExA uses
    // the existing registration with the same Proc. With the default position, the mouse goes to
    // the bottom-right pixel, away from the sampled pixels.
    explicit TCoverWindow(TPaint paint, HCURSOR shown = nullptr, POINT at = {-1, -1}) {
        painter = paint;
        cursor = shown;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TavrinScreenTestCover";
        RegisterClassA(&wc);
        Wnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                              wc.hInstance, nullptr);
        if (at.x < 0) at = POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
        SetCursorPos(at.x, at.y);
        SetForegroundWindow(Wnd);
        UpdateWindow(Wnd);
        // Pumping for 500 ms lets the window paint and reach the screen before any capture, and
        // GdiFlush sends any batched GDI calls.
        PumpFor(500);
        GdiFlush();
    }
    ~TCoverWindow() { DestroyWindow(Wnd); }
};
TCoverWindow::TPaint TCoverWindow::painter = nullptr;
HCURSOR TCoverWindow::cursor = nullptr;

void PaintWhite(HDC dc, int width, int height) {
    RECT r{0, 0, width, height};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// Six colours, one per sixth of the screen's width; all lie in the encoder's table, so they must
// come back exactly.
const COLORREF Blocks[] = {RGB(255, 0, 0), RGB(0, 255, 0),     RGB(0, 0, 255),
                           RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 255, 0)};

// Block i spans width * i / 6 to width * (i + 1) / 6, so neighbouring blocks meet without a gap;
// at a width of 1920, block 1 covers 320 to 640.
void PaintBlocks(HDC dc, int width, int height) {
    for (int i = 0; i < 6; ++i) {
        HBRUSH brush = CreateSolidBrush(Blocks[i]);
        RECT r{width * i / 6, 0, width * (i + 1) / 6, height};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
}

// The fixed seed gives the same noise on each run. Random bytes barely compress, which pushes the
// image data over several IDAT chunks. The negative height makes the DIB top-down.
void PaintNoise(HDC dc, int width, int height) {
    std::vector<uint8_t> bits(size_t(width) * 3 * size_t(height));
    std::mt19937 random(17);
    for (uint8_t& b : bits) b = uint8_t(random());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, bits.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

// Each block is sampled at its centre column, Width * (2i + 1) / 12, so 160 for block 0 at a width
// of 1920. It is checked on rows 1, the middle row and Height - 40.
TEST(ScreenPng, ColoursOfTheTableComeOutExact) {
    TCoverWindow cover(PaintBlocks);
    // Kept for a person to look at: the reporter's own file of the screen.
    const AnsiString file = ScreenshotPath("crash-screen.png");
    DeleteFileA(file.c_str());
    ASSERT_TRUE(SaveScreenshot(file));
    const std::vector<uint8_t> bytes = ReadFileBytes(file);
    const TPng png = ReadPng(bytes);
    ASSERT_EQ(png.Problem, "");
    EXPECT_EQ(png.Width, uint32_t(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(png.Height, uint32_t(GetSystemMetrics(SM_CYSCREEN)));
    for (int i = 0; i < 6; ++i)
        for (uint32_t y : {1u, png.Height / 2, png.Height - 40})
            EXPECT_EQ(png.At(png.Width * (2 * i + 1) / 12, y), Blocks[i]) << "block " << i << " row " << y;
    std::printf("screen PNG: %u x %u, %zu bytes, %zu IDAT\n", png.Width, png.Height, bytes.size(),
                png.DataChunks.size());
}

// Every IDAT but the last must be exactly PngDataChunkSize, and the last must hold between 1 and
// PngDataChunkSize bytes.
TEST(ScreenPng, ANoisyScreenGivesFullDataChunksAndTheRest) {
    TCoverWindow cover(PaintNoise);
    const AnsiString file = TempFile("tavrin-noise.png");
    ASSERT_TRUE(SaveScreenshot(file));
    const std::vector<uint8_t> bytes = ReadFileBytes(file);
    const TPng png = ReadPng(bytes);
    ASSERT_EQ(png.Problem, "");
    ASSERT_GE(png.DataChunks.size(), 2u);
    for (size_t i = 0; i + 1 < png.DataChunks.size(); ++i) EXPECT_EQ(png.DataChunks[i], PngDataChunkSize);
    EXPECT_LE(png.DataChunks.back(), PngDataChunkSize);
    EXPECT_GT(png.DataChunks.back(), 0u);
    std::printf("noise PNG: %zu bytes, %zu IDAT\n", bytes.size(), png.DataChunks.size());
    DeleteFileA(file.c_str());
}

// The stride of 1368 is 1366 rounded up to a multiple of 4. The two padding bytes hold 2, so
// reading padding as pixels would shift a 2 into the next row. Column 0 holds 10 + the bitmap row,
// and column 683 holds the line.
TEST(ScreenPng, RowsOfAWidthThatIsNoMultipleOfFourDoNotShear) {
    const int width = 1366, height = 7, stride = 1368;
    std::vector<uint8_t> pixels(size_t(stride) * height, 0);
    for (int row = 0; row < height; ++row) {
        pixels[size_t(row) * stride + 683] = 1;   // the line
        pixels[size_t(row) * stride + 1366] = 2;  // padding
        pixels[size_t(row) * stride + 1367] = 2;
        pixels[size_t(row) * stride + 0] = uint8_t(10 + row);  // the bitmap's row number
    }
    RGBQUAD colours[256] = {};
    // RGBQUAD runs blue, green, red, so entry i is red i / 2, green 255 - i and blue i.
    for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    const TPng png = ReadPng(EncodePng(pixels.data(), width, height, colours));
    ASSERT_EQ(png.Problem, "");
    for (uint32_t y = 0; y < uint32_t(height); ++y) {
        const uint8_t* row = &png.Rows[size_t(y) * (width + 1) + 1];
        // The bitmap is bottom-up, so PNG row y holds bitmap row height - 1 - y; PNG row 0 holds
        // 10 + 6 = 16.
        EXPECT_EQ(row[0], 10 + (height - 1 - int(y))) << "the PNG's first row is the bitmap's last";
        // The scan starts at column 1 because column 0 holds the row number.
        for (int x = 1; x < width; ++x) ASSERT_EQ(row[x], x == 683 ? 1 : 0) << "row " << y << " column " << x;
    }
    // Pixel (0, 0) has index 16, so the palette gives red 8, green 239 and blue 16.
    EXPECT_EQ(png.At(0, 0), RGB(8, 255 - 16, 16)) << "the palette is red, green, blue of the table";
}

// An empty name, a folder that does not exist, a locked target and a null capture each make
// writing return false, with no file left behind.
TEST(ScreenPng, NothingIsWrittenWithoutANameAFolderOrACapture) {
    const AnsiString missingFolder = TempFile("tavrin-no-such-folder\\shot.png");
    const AnsiString noCapture = TempFile("tavrin-no-capture.png");
    DeleteFileA(noCapture.c_str());
    // A target that may not be written: held open without sharing (a
    // read-only attribute does not stop root, which the tests may run as).
    const AnsiString readOnly = TempFile("tavrin-read-only.png");
    {
        std::ofstream old(readOnly.c_str(), std::ios::binary);
        old << "old";
    }
    // A share mode of 0 makes any later open of the file for writing fail while this handle is
    // held.
    HANDLE lock = CreateFileA(readOnly.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // The capture is used for the failing writes, then given back through ReleaseScreenCapture
    // before the null-capture case.
    void* capture = CaptureWholeScreen();
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(WritePngFile(capture, ""));
    EXPECT_FALSE(WritePngFile(capture, missingFolder));
    EXPECT_FALSE(FileExists(missingFolder));
    EXPECT_FALSE(WritePngFile(capture, readOnly));
    CloseHandle(lock);
    const std::vector<uint8_t> kept = ReadFileBytes(readOnly);
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "old") << "the locked file stays as it was";
    DeleteFileA(readOnly.c_str());
    ReleaseScreenCapture(capture);
    EXPECT_FALSE(WritePngFile(nullptr, noCapture));
    EXPECT_FALSE(FileExists(noCapture));
    EXPECT_FALSE(SaveScreenshot(""));
}

namespace {

const POINT CursorAt{400, 300};

// The pixels of a white screen that are not white around the mouse, inside
// and outside the 32 x 32 box the cursor covers less its hot spot.
struct TCursorPixels {
    int Inside = 0, Outside = 0;
};
// GetIconInfo hands over mask and colour bitmaps, which are deleted at once since only the hot
// spot is needed. The 128 x 128 square around CursorAt must lie on the screen, so the screen must
// be at least 464 x 364. If the PNG has a problem, zero counts are returned, which fails the
// Inside check.
TCursorPixels CursorPixels(const std::vector<uint8_t>& file, HCURSOR cursor) {
    ICONINFO info{};
    EXPECT_TRUE(GetIconInfo(cursor, &info));
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    const TPng png = ReadPng(file);
    EXPECT_EQ(png.Problem, "");
    TCursorPixels pixels;
    if (!png.Problem.empty()) return pixels;
    const POINT at = CursorAt;
    const int left = at.x - int(info.xHotspot), top = at.y - int(info.yHotspot);
    for (int y = at.y - 64; y < at.y + 64; ++y)
        for (int x = at.x - 64; x < at.x + 64; ++x) {
            if (png.At(uint32_t(x), uint32_t(y)) == RGB(255, 255, 255)) continue;
            // The box's top-left corner is the mouse position less the hot spot; any non-white
            // pixel outside that 32 x 32 box counts against the drawing.
            const bool inBox = x >= left && x < left + 32 && y >= top && y < top + 32;
            (inBox ? pixels.Inside : pixels.Outside) += 1;
        }
    return pixels;
}

}  // namespace

TEST(ScreenPng, TheCursorIsDrawnAtTheMouseLessItsHotSpot) {
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    TCoverWindow cover(PaintWhite, cross, CursorAt);
    const AnsiString file = TempFile("tavrin-cursor.png");
    ASSERT_TRUE(SaveScreenshot(file));
    const TCursorPixels pixels = CursorPixels(ReadFileBytes(file), cross);
    EXPECT_GT(pixels.Inside, 0);
    EXPECT_EQ(pixels.Outside, 0);
    DeleteFileA(file.c_str());
}

namespace {

// "no mail" stays in place if the mail step never runs, so the expected empty Problem fails.
std::string screenshotProblem = "no mail";
bool attachedFlag = false;

// Runs as the report's mail step, so it reads the screenshot while it should still exist, and
// records the attach flag it was given.
bool CheckScreenshotMail(const TReportInput&, const AnsiString&, bool attach) {
    attachedFlag = attach;
    const std::vector<uint8_t> bytes = ReadFileBytes(TempFile("Screenshot.png"));
    screenshotProblem = bytes.empty() ? "no file" : ReadPng(bytes).Problem;
    return true;
}

}  // namespace

namespace {

HWND coverShown = nullptr;
std::vector<uint8_t> mailedScreenshot;

// The report's text step, after the dispatch: the cover hides the cursor.
AnsiString BodyHidingTheCursor(const TReportInput& input, TDuplicateValues& values) {
    // Clearing the cover's cursor and sending it WM_SETCURSOR makes it call SetCursor(nullptr).
    // The cursor is then hidden before the capture, so a cross in the image can only come from the
    // shape kept at the dispatch.
    TCoverWindow::cursor = nullptr;
    SendMessageA(coverShown, WM_SETCURSOR, WPARAM(coverShown), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return MinimalBuildLogBody(input, values);
}

bool KeepScreenshotMail(const TReportInput&, const AnsiString&, bool) {
    mailedScreenshot = ReadFileBytes(TempFile("Screenshot.png"));
    return true;
}

}  // namespace

// The cursor is drawn with the shape it had when the exception was
// dispatched, not with the one showing at the capture.
TEST_F(ReporterTest, TheScreenshotShowsTheCursorOfTheDispatch) {
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    TCoverWindow cover(PaintWhite, cross, CursorAt);
    coverShown = cover.Wnd;
    mailedScreenshot.clear();
    ReportSteps.BuildLogBody = BodyHidingTheCursor;
    // The real capture, PNG-writing and release steps are plugged in, while the mail step keeps a
    // copy of the file.
    ReportSteps.CaptureScreen = CaptureScreen;
    ReportSteps.WritePngFile = WritePngFile;
    ReportSteps.ReleaseCapture = ReleaseScreenCapture;
    ReportSteps.SendReportMail = KeepScreenshotMail;
    Options()->SetEMailSendOptions(esoSMTPClient);
    Options()->SetAttachScreenshot(true);
    Options()->SetShowExceptionDialog(false);
    Options()->SetSaveLogFile(false);
    EConvertError e("with the cursor of the dispatch");
    ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }));
    CURSORINFO now{};
    now.cbSize = sizeof now;
    ASSERT_TRUE(GetCursorInfo(&now));
    // Confirms that the cursor was really hidden after the dispatch; otherwise the test could not
    // tell the two cursors apart.
    EXPECT_FALSE((now.flags & CURSOR_SHOWING) && now.hCursor) << "hidden before the capture";
    ASSERT_FALSE(mailedScreenshot.empty());
    const TCursorPixels pixels = CursorPixels(mailedScreenshot, cross);
    EXPECT_GT(pixels.Inside, 0);
    EXPECT_EQ(pixels.Outside, 0);
}

// The mail step must find a valid PNG and receive true for attaching it, and the file must be gone
// once the report ends.
TEST_F(ReporterTest, TheMailSeesAScreenshotThatIsGoneAfterwards) {
    ReportSteps.CaptureScreen = CaptureScreen;
    ReportSteps.WritePngFile = WritePngFile;
    ReportSteps.ReleaseCapture = ReleaseScreenCapture;
    ReportSteps.SendReportMail = CheckScreenshotMail;
    Options()->SetEMailSendOptions(esoSMTPClient);
    Options()->SetAttachScreenshot(true);
    Options()->SetShowExceptionDialog(false);
    Options()->SetSaveLogFile(false);
    screenshotProblem = "no mail";
    EConvertError e("with a screenshot");
    ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }));
    EXPECT_EQ(screenshotProblem, "");
    EXPECT_TRUE(attachedFlag);
    EXPECT_FALSE(FileExists(TempFile("Screenshot.png")));
}
