#pragma once
// The editor's layout callback: builds every control of a new graphics object. Main thread.
namespace iplug::igraphics { class IGraphics; class IControl; }

void layoutFunc(iplug::igraphics::IGraphics* pGraphics);

// Animation function of the spectrum display: marks it for redrawing on every frame, sends nothing.
void redrawAnimationFunc(iplug::igraphics::IControl* pCaller);
