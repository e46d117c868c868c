// mask2region MASK.bmp OUT.bin
//
// Writes the value that a region form stores for its "Region" property when
// its Mask is assigned at design time: the black pixels of the mask become
// the region (the same scanner), the region is made by GDI and its data
// written as an int32 byte count followed by the region data block (0 for
// no region). Form files can then carry regions built at build time.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mask2region MASK.bmp OUT.bin\n");
        return 2;
    }
    try {
        TBitmap mask;
        mask.LoadFromFile(argv[1]);
        std::vector<uint8_t> data;
        TGdiObject<HRGN> region;
        if (CreateRgnFromBmp(&mask, data) > 0)
            region.Reset(ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                         reinterpret_cast<const RGNDATA*>(data.data())));
        TFileStream out(argv[2], fmCreate);
        WriteRegionData(&out, region.Get());
    } catch (const Exception& e) {
        std::fprintf(stderr, "mask2region: %s: %s\n", argv[1], e.Message.c_str());
        return 1;
    }
    return 0;
}
