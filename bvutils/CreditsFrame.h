#pragma once
// The about box's picture, drawn off screen: the tiled background, the title with its shadow, the
// band around it and the rising credits, composed into one frame canvas per step. The window and
// the threads that drive it are in AboutBoxUnit.

#include "BGraphics.h"
#include "ModuleHandles.h"

// Owns the four canvases of one about box; FreeCreditsFrames releases them.
struct TCreditsFrames {
    TMemCanvas Background;
    TMemCanvas Frame;
    TMemCanvas Title;
    TMemCanvas Credits;
    double ScrollOffset = 0.0;
};

// Makes the canvases, tiles the background with the `BACK` bitmap of `module` (left white where
// the module has none), renders the title and composes the frame of step 0.
void StartCreditsFrames(TCreditsFrames& frames, HINSTANCE module);

// Builds the frame of `step` in frames.Frame, moving the credits on by one scroll step.
void ComposeFrame(TCreditsFrames& frames, int step);

// Draws the credits into the rectangle (x, y, w, h) of `dc` over what it holds there, and moves
// them on by one scroll step.
void DrawCredits(TCreditsFrames& frames, int x, int y, int w, int h, TCanvas& dc);

void FreeCreditsFrames(TCreditsFrames& frames);

// The credit lines the box shows, with the address GoBVURL opens.
const QStringList& AboutBoxCreditLines();
