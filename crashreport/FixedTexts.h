// The crash reporter's fixed texts: the English defaults of the
// customisable texts, and the labels of an options editor.
#pragma once

#include <cstdint>

#include "crashreport/OptionTypes.h"

// The data-format version that this build writes into reporter data.
constexpr uint16_t TavrinLogCurrentVersion = 466;

// Default texts, indexed by TMessageType.
extern const char* const EVals[MessageTypeCount];

// Labels of an options editor: one heading per group of texts, then one
// label per text. Not used at run time.
constexpr int EMsgsCount = 80;
extern const char* const EMsgs[EMsgsCount];

// "Section|Field" of every TShowOption. Not used at run time.
extern const char* const EShowOptions[ShowOptionCount];
