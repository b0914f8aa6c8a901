#pragma once
// Private to the platform layer: the text view's face towards screen readers.

struct TextChange;
class TextView;

// Registers the view's accessible interface with Qt, once.
void InstallTextViewAccessibility();
// Tell an active screen reader where the caret and selection are, and what changed.
void AnnounceCaret(TextView* view);
void AnnounceChange(TextView* view, const TextChange& change);
