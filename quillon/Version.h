#pragma once
// The program's version, as the about form shows it. The build reads it from here too (the
// package's version, the desktop metadata), so this is the only place to change it.

#define QUILLON_VERSION "0.9.0 RC1"

inline constexpr char QuillonVersion[] = QUILLON_VERSION;
