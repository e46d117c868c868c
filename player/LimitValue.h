// LimitValue: the silent run-time clamping of the player components'
// property values, with the range message they show only while designing.
#pragma once

#include "vcl/System.h"

// value clamped into low..high. When designing, a value outside the range
// is first reported in an error box; at run time the clamp is silent.
int LimitValue(int low, int high, int value, bool designing);

// LimitValue with 0..100.
int GetPercentage(int value, bool designing);
