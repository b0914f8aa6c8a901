#pragma once
// The desktop's open operation: a document or a web address goes to the program the user's
// desktop associates with it (through xdg-open). Tests put a handler in its place to see the
// requests instead of starting a browser.

#include <QString>

#include <functional>

namespace Shell {

// Whether target names something to open: not empty, and not something the opener would read
// as an option of its own (a leading '-'), unless it is a file that exists.
bool IsOpenable(const QString& target);

// Asks the desktop to open `target` (a path or a web address); true when the request was taken,
// false at once for a target that is not openable. Returns at once: the opened program runs on
// its own.
bool Open(const QString& target);

// Replaces the desktop for this process (null restores it).
void SetOpenHandler(std::function<bool(const QString& target)> handler);

} // namespace Shell
