#pragma once
// The maker's about box with its scrolling credits (BAboutBox).
// Owner: the about-box developer (replaces the placeholder in AboutBoxUnit.cpp).

#include "WindowService.h"

// Opens the about box in a thread of its own and returns at once.
void ShowAboutBox(HWND owner);
