#pragma once
// The editor's layout callback: builds every control of a new graphics object. Main thread.
namespace iplug::igraphics { class IGraphics; }

void layoutFunc(iplug::igraphics::IGraphics* pGraphics);
