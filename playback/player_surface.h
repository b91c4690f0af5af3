#pragma once

// The frames a surface hand-over waits for: the old place must have drawn
// black before the new place takes the picture.

#include <QCoro/QCoroTask>

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Asks for a frame and waits for its end. False when no frame came in
    // time (a hidden or minimised window draws none) or no window exists.
    virtual QCoro::Task<bool> nextFrame() = 0;
};

// The app's window: schedules an update and waits for the frame to be
// swapped, at most `timeoutMs`.
class WindowFrameSource : public FrameSource {
public:
    explicit WindowFrameSource(int timeoutMs = 250) : m_timeoutMs(timeoutMs) {}
    QCoro::Task<bool> nextFrame() override;

private:
    int m_timeoutMs;
};
