#pragma once
// NanoVG's OpenGL 3 back end (built once, in NanoVGGL3.cpp). Main thread, with the GL context current.
struct NVGcontext;

namespace iplug::igraphics {

// nvgCreateGL3 with anti-aliasing and strokes through the stencil (a stroke that crosses itself is
// blended once), drawing the same pixels as that back end with less work for a software rasteriser:
//  - a concave fill marks the stencil with short fans over runs of its outline instead of one fan
//    from its first point (the same winding count at every pixel), so only the path's area is touched;
//  - passes that never discard run a copy of its program without the discard, so the stencil is
//    tested before shading, and the fill's stencil pass runs a program that shades nothing;
//  - a stroke sets the stencil back with a clear of its bounds instead of drawing its strips again.
NVGcontext* CreateNanoVGGL3();
void DeleteNanoVGGL3(NVGcontext* vg);
// True when the drawing queued since vg's last flush is, call for call and byte for byte, what that
// flush drew, and no texture changed since: drawn again over the same pixels, it changes none.
bool RepeatsLastFlush(NVGcontext* vg);

} // namespace iplug::igraphics
