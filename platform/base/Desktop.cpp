/*
 * Asks Qt for the screens' available areas on each call; without a primary screen, DesktopWorkArea
 * falls back to 1024 by 768.
 */
#include "Desktop.h"

#include "QtBridge.h"

#include <QGuiApplication>
#include <QScreen>

TRect DesktopWorkArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? bridge::FromQRect(s->availableGeometry()) : TRect{0, 0, 1024, 768};
}

std::vector<TRect> MonitorWorkAreas() {
    std::vector<TRect> out;
    for (QScreen* s : QGuiApplication::screens())
        out.push_back(bridge::FromQRect(s->availableGeometry()));
    return out;
}
