#include "DesktopEntry.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

void SetDesktopIdentity(const QString& desktopId, const QString& iconFolder) {
    QGuiApplication::setDesktopFileName(desktopId);
    QIcon icon;
    QDirIterator images(iconFolder, {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (images.hasNext())
        icon.addFile(images.next());
    // Every window without an icon of its own shows this one, dialogs included.
    QApplication::setWindowIcon(icon);
}
