#pragma once
// Requests from outside to end the program: SIGTERM (what `kill` and a shutting-down system
// send), SIGHUP (the terminal or the session went away), SIGINT (Ctrl+C in a terminal) and the
// desktop session's end. Each reaches the program as one call on the user-interface thread, once
// the program is back in its main message loop: a question or a file dialog that is up is
// answered Cancel first, and a long load or save under its progress bar is let finish, so
// nothing runs on under the end.
//
//   Signals::WhenAskedToEnd([&] { EndCleanly(); });

#include <functional>

namespace Signals {

// Installs the handlers (once per process; a later call replaces the action and forgets earlier
// requests). The action may be called more than once if requests keep coming; it should end the
// program the first time.
void WhenAskedToEnd(std::function<void()> action);

// Whether a request came since the action was installed, even if it has not run yet (a question
// that is up is cancelled first): what the program does on a cancelled question may depend on it.
bool EndRequested();

} // namespace Signals
