#pragma once

// A keep-awake that only counts what it is asked, so a test can check when
// playback holds the display awake and when it lets go, without the desktop.

#include "playback/keep_awake.h"

struct FakeKeepAwake : KeepAwake {
    int acquired = 0;
    int released = 0;
    void acquire() override { ++acquired; }
    void release() override { ++released; }
};
