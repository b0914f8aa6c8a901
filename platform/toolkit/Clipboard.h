#pragma once
// The clipboard, as plain text.

#include <QString>

namespace Clipboard {

// Puts the text on the clipboard as plain text (the empty text too).
void SetAsText(const QString& text);
// Whether the clipboard holds text, and that text (empty when it holds none).
bool HasText();
QString AsText();

} // namespace Clipboard
