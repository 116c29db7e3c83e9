#pragma once
// NanoVG's OpenGL 3 back end (built once, in NanoVGGL3.cpp). Main thread, with the GL context current.
struct NVGcontext;

namespace iplug::igraphics {

// nvgCreateGL3 with anti-aliasing and strokes through the stencil (a stroke that crosses itself is
// blended once), except that a concave fill marks the stencil with short fans over runs of its
// outline instead of one fan from its first point: the same winding count at every pixel, so the
// same picture, but a software rasteriser touches only the path's area instead of slivers across it.
NVGcontext* CreateNanoVGGL3();
void DeleteNanoVGGL3(NVGcontext* vg);

} // namespace iplug::igraphics
