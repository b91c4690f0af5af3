#pragma once

// Keeps the display awake while a stream opens or plays. The platform's
// implementation lives with the video surface; playback only asks for it and
// gives it back. Neither call waits or fails.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    virtual void acquire() = 0;
    virtual void release() = 0;
};
