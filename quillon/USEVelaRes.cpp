/*
 * One module-level library handle ties these functions together: loading fills it, freeing clears
 * it, and PlayEffect gives up without it before any resource is looked up.
 */
#include "USEVelaRes.h"

#include "Exception.h"
#include "Modules.h"
#include "Settings.h"
#include "SoundOut.h"

namespace {

HMODULE VelaResHandle = nullptr;

} // namespace

void LoadSoundLibrary(const QString& libraryName) {
    // Comes first so that a sound still playing from the old library ends before the device
    // changes and the handle is overwritten.
    FreeSoundLibrary();
    // The device is ours to choose: QUILLON_SOUND_DEVICE, as the manual page says.
    SetSoundDevice(qgetenv("QUILLON_SOUND_DEVICE"));
    VelaResHandle = LoadLibrary(libraryName);
    if (!VelaResHandle)
        throw Exception(QStringLiteral("Cannot load resource library. #B1"));
}

void FreeSoundLibrary() {
    if (!VelaResHandle)
        return;
    WaitForSoundEnd();
    FreeLibrary(VelaResHandle);
    VelaResHandle = nullptr;
}

bool SoundLibraryLoaded() {
    return VelaResHandle != nullptr;
}

void PlayEffect(const QString& name, bool synchronous) {
    if (!SoundsOn || !VelaResHandle)
        return;
    PlayWave(ResourceBytes(VelaResHandle, name, QStringLiteral("Wave")),
             synchronous ? TSoundMode::Synchronous : TSoundMode::AsyncNoStop);
}
