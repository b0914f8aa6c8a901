/*
 * Wraps a QTimer whose timeout calls OnTimer, if one is set at that moment.
 */
#include "Timer.h"

#include <QTimer>

TTimer::TTimer() : m_timer(std::make_unique<QTimer>()) {
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (OnTimer)
            OnTimer(this);
    });
}

// Defaulted here, where QTimer is a complete type, as unique_ptr needs to delete it.
TTimer::~TTimer() = default;

int TTimer::Interval() const {
    return m_timer->interval();
}

void TTimer::SetInterval(int milliseconds) {
    m_timer->setInterval(milliseconds);
}

bool TTimer::Enabled() const {
    return m_timer->isActive();
}

void TTimer::SetEnabled(bool enabled) {
    // Enabling a running timer again leaves its current countdown alone.
    if (enabled && !m_timer->isActive())
        m_timer->start();
    else if (!enabled)
        m_timer->stop();
}
