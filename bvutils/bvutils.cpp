// The library's exported interface: eight C functions, found by name and by ordinal. Each one
// converts its C arguments (only the low bits of the narrow ones count) and calls the unit that
// does the work; nothing thrown inside crosses the boundary. Loading the library does no work.

#include "bvutils.h"

#include "AboutBoxUnit.h"
#include "AlphaTranspUnit.h"
#include "DeviceContext.h"
#include "GenABoxUnit.h"
#include "InfoAboutUnit.h"
#include "ModuleHandles.h"
#include "TipUnit.h"

#include <optional>

extern "C" const TExportEntry module_exports[] = {
    {1, "BAboutBox"}, {2, "BSplashScreen"}, {3, "BSplashScreenRES"}, {4, "GoBVURL"}, {5, "ToolTip"},
    {6, "GoURL"},     {7, "BInfoAbout"},    {8, "BSetAlpha"},        {0, nullptr},
};

namespace {

HWND Wnd(BVHWND h) {
    return static_cast<HWND>(h);
}

QString Text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// Runs `work`; whatever it throws ends here with `failed` as the result.
template <typename R, typename F> R Guarded(R failed, F work) {
    R result = failed;
    try {
        result = work();
    } catch (...) {
    }
    SettleAfterHostCall();
    return result;
}

} // namespace

extern "C" {

void BAboutBox(uint32_t) {
    Guarded(0, [] {
        if (EnsureGuiThread())
            ShowAboutBox(nullptr);
        return 0;
    });
}

BVHWND BSplashScreen(BVHWND parent, BVHDC source, uint32_t width, uint32_t height) {
    return Guarded<BVHWND>(nullptr, [&]() -> BVHWND {
        // A caller's device context is only read while it is really one.
        auto* dc = static_cast<HDC>(source);
        return SplashScreen(Wnd(parent), IsHeldDC(dc) ? dc : nullptr, static_cast<uint16_t>(width),
                            static_cast<uint16_t>(height));
    });
}

BVHWND BSplashScreenRES(BVHWND parent, BVHINSTANCE module, const char* res_name, uint32_t width,
                        uint32_t height) {
    return Guarded<BVHWND>(nullptr, [&]() -> BVHWND {
        return SplashScreenRES(Wnd(parent), static_cast<HINSTANCE>(module),
                               ResourceNameFromC(res_name), static_cast<uint16_t>(width),
                               static_cast<uint16_t>(height));
    });
}

int32_t GoBVURL(BVHWND owner) {
    return Guarded(OpenNoHandler, [&] { return OpenMakerWebSite(Wnd(owner)); });
}

int32_t ToolTip(BVHWND parent, uint32_t, uint32_t, const char* tip_file, uint32_t show_at_start) {
    return Guarded(static_cast<int32_t>(show_at_start), [&] {
        const std::optional<QString> file =
            tip_file ? std::optional<QString>(QString::fromUtf8(tip_file)) : std::nullopt;
        if (!EnsureGuiThread())
            return static_cast<int32_t>(show_at_start);
        return RunTipDialog(Wnd(parent), file, show_at_start);
    });
}

int32_t GoURL(BVHWND owner, const char* url) {
    return Guarded(OpenNoHandler, [&] { return OpenAddress(Wnd(owner), Text(url)); });
}

void BInfoAbout(BVHWND parent, BVHICON icon, const char* title, const char* text) {
    Guarded(0, [&] {
        if (EnsureGuiThread())
            RunInfoAbout(Wnd(parent), static_cast<HICON>(icon), Text(title), Text(text));
        return 0;
    });
}

int32_t BSetAlpha(BVHWND wnd, uint32_t alpha) {
    return Guarded(0, [&] { return SetWindowAlpha(Wnd(wnd), static_cast<uint8_t>(alpha)); });
}

} // extern "C"
