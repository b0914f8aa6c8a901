/*
 * Adapts a form and a QString to the library's GoURL; the UTF-8 temporary lives only until that
 * call returns.
 */
#include "BvutilsCalls.h"

#include "WindowHandles.h"

BVHWND WindowHandle(TForm& form) {
    return WindowHandleOf(form);
}

int32_t GoURL(TForm& owner, const QString& url) {
    return GoURL(WindowHandle(owner), url.toUtf8().constData());
}
