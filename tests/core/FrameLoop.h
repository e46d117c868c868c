// Running the tuner step's frame loop in tests without the risk of a loop
// that never ends.
#pragma once

#include <gtest/gtest.h>

#include "core/TunerWorkspace.h"

// Analyses every frame that the samples held allow, calling onFrame after
// each. The loop ends when the ring holds N samples or fewer, and each frame
// drops at least one sample, so samplesFed new samples can bring at most
// samplesFed frames: one more means a frame that drops nothing, which fails
// the test instead of looping for ever. Answers false then, so that the
// caller feeds no more.
template <typename TOnFrame>
bool analyseFrames(RTTunerWorkspace& workspace, int samplesFed, TOnFrame onFrame) {
    for (int frames = 0; workspace.analyseFrame(); ++frames) {
        if (frames >= samplesFed) {
            ADD_FAILURE() << "more frames than the " << samplesFed << " samples fed: a frame dropped nothing";
            return false;
        }
        onFrame();
    }
    return true;
}
