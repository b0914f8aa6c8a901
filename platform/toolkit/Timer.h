#pragma once
// A timer of the event loop: OnTimer runs every Interval milliseconds while the timer is enabled;
// an interval of 0 runs it whenever the loop has nothing else to do. Owns its Qt timer.

#include "Controls.h"

#include <memory>

class QTimer;

class TTimer : public TObject {
public:
    TTimer();
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    int Interval() const;
    void SetInterval(int milliseconds);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    std::unique_ptr<QTimer> m_timer;
};
