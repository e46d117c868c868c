// mask2region [--non-white] MASK.bmp OUT.bin
//
// Writes the value that a region component stores for its "Region" property
// when its Mask is assigned at design time, so that form files can carry
// regions built at build time: an int32 byte count followed by the region
// data block (0 for no region). By default the black pixels of the mask are
// the region, as for a region form; with --non-white every pixel that is not
// pure white is, as for the region-shaped controls. Each rule is the very
// code its component runs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "controls/RegionForm.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"

int main(int argc, char** argv) {
    const bool nonWhite = argc == 4 && std::strcmp(argv[1], "--non-white") == 0;
    if (argc != 3 && !nonWhite) {
        std::fprintf(stderr, "usage: mask2region [--non-white] MASK.bmp OUT.bin\n");
        return 2;
    }
    const char* maskFile = argv[argc - 2];
    const char* outFile = argv[argc - 1];
    try {
        TBitmap mask;
        mask.LoadFromFile(maskFile);
        TGdiObject<HRGN> region;
        if (nonWhite) {
            region.Reset(CreateRgnFromNonWhite(&mask));
        } else {
            std::vector<uint8_t> data;
            if (CreateRgnFromBmp(&mask, data) > 0)
                region.Reset(ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                             reinterpret_cast<const RGNDATA*>(data.data())));
        }
        TFileStream out(outFile, fmCreate);
        WriteRegionData(&out, region.Get());
    } catch (const Exception& e) {
        std::fprintf(stderr, "mask2region: %s: %s\n", maskFile, e.Message.c_str());
        return 1;
    }
    return 0;
}
