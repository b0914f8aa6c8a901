#pragma once
// For tests that check what an error says.

#include <QString>

namespace testsupport {

// The message of the exception of type E that f throws, or "<no error>" when it throws none.
template <typename E, typename F> QString ThrownMessage(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace testsupport
