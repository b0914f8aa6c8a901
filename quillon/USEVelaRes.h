#pragma once
// The sound effects: WAVE resources of the sound library VelaRes, loaded while the main window
// lives. The sounds play from the library's own memory, so it is unloaded only once none plays.

#include <QString>

inline constexpr const char* SoundLibraryName = "VelaRes";

// Loads the sound library (from the program's folder first). On failure throws
// Exception("Cannot load resource library. #B1") and leaves the library unloaded, so that every
// PlayEffect is silent for the rest of the run. A library loaded before is unloaded first.
void LoadSoundLibrary(const QString& libraryName = SoundLibraryName);

// Waits until no sound plays, then unloads the library; nothing when it is not loaded. The wait
// also covers an asynchronous sound left playing when sounds were switched off.
void FreeSoundLibrary();

bool SoundLibraryLoaded();

// Plays the "Wave" resource of that name (compared without regard to case): synchronous stops any
// sound and returns at its end; otherwise it starts the sound unless one is playing, and returns
// at once. Nothing when SoundsOn is false or the library is not loaded; a name the library lacks
// throws Exception("Resource <name> not found").
void PlayEffect(const QString& name, bool synchronous);
