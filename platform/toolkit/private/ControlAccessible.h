#pragma once
// Private to the platform layer: how our controls and forms look to screen readers.

// Registers the controls' accessible interfaces with Qt, once.
void InstallControlAccessibility();
