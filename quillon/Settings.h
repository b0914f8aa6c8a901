#pragma once
// The settings of the editor: two switches, the editor font, the five theme colours and the
// search panel's options. They live
// in these module variables from process start, are read from the per-user registry when the main
// window is created and written back when it closes.

#include "Types.h"

#include <QString>

#include <cstdint>

extern bool WrapText;
extern bool SoundsOn;
extern QString EditorFont;
extern int32_t EditorFontSize;  // points
extern uint8_t EditorFontStyle; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
extern TColor InterfaceColor1;
extern TColor InterfaceColor2;
extern TColor ButtonNormalColor;
extern TColor ButtonHighlightColor;
extern TColor ButtonTextColor;
// The search panel's options, off by default (the designed search): stored beside the rest.
extern bool FindMatchCase;
extern bool FindWholeWord;
extern bool FindPattern;

class TVelaButton;

// Gives a themed button the theme's normal, highlight and caption colours.
void ApplyButtonTheme(TVelaButton& button);

// Where the settings live, given from the root.
inline constexpr const char* SettingsKey = "\\SOFTWARE\\BrenvikSoft\\Quillon";

// The registry file they live in: $XDG_CONFIG_HOME/quillon/registry.reg, with ~/.config when
// XDG_CONFIG_HOME is unset.
QString SettingsFilePath();

// Puts every variable back to its built-in default (as at process start).
void ResetSettingsToDefaults();

// Fill the variables from the registry in one read of it. A value that cannot be read keeps its
// default; the first such error is thrown once every other value has been read.
void LoadSettings();

// Write the values in one write of the registry; a failed write is thrown as the first
// value's failure and leaves the stored file as it was.
void SaveSettings();
