/*
 * Reads and writes the application's clipboard as plain text through Qt's mime data.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Clipboard {

void SetAsText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the mime object, so nothing deletes it here.
    QGuiApplication::clipboard()->setMimeData(data);
}

bool HasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString AsText() {
    return HasText() ? QGuiApplication::clipboard()->text() : QString();
}

} // namespace Clipboard
