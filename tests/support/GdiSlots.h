// GDI leak measure for tests: the number of GDI objects the process can
// still make, counted by filling the free handle slots. GetGuiResources
// cannot serve here: under Wine it answers 0 whatever the process holds.
#pragma once

#include <functional>

// Creates regions until GDI refuses one, frees them all and answers how
// many fitted: every GDI object the process holds takes one slot, so a fall
// in this count is that many objects kept. About 65,000 in a fresh process
// under Wine, in a few tens of milliseconds. The first call first makes and
// frees a device context: the first one made in a process leaves objects
// behind for good, which must not show as a leak of the code under test.
int FreeGdiSlots();

// The GDI objects that rounds calls of round keep, by the count above. round
// runs once more before the count starts, so that what it caches on first
// use is not taken for a leak; a leak of one object per round shows as
// rounds.
int GdiObjectsKeptBy(int rounds, const std::function<void()>& round);
