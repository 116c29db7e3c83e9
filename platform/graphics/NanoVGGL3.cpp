// NanoVG's OpenGL 3 back end, built once here; Mesa's libGL exports the core entry points.
#include "platform/graphics/NanoVGGL3.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include "nanovg.h"
#define NANOVG_GL3_IMPLEMENTATION
#include "nanovg_gl.h"

#include <algorithm>
#include <vector>

namespace iplug::igraphics {

namespace {

// Outline edges per fan: short enough that each fan stays close to the outline.
constexpr int kEdgesPerRun = 16;

// Scratch for one fill call; the back end copies it before returning. Main thread only.
std::vector<NVGpath> sPaths;
std::vector<NVGvertex> sVerts;

NVGvertex Vertex(float x, float y)
{
  NVGvertex v;
  v.x = x;
  v.y = y;
  v.u = 0.5f; // as NanoVG's own fill vertices; the stencil pass does not read them
  v.v = 1.f;
  return v;
}

// Each run of outline edges v[s]..v[e] becomes the closed polygon base(v[s]), v[s]..v[e], base(v[e]),
// where base drops a point onto the horizontal line through the lowest vertex. The runs' vertical
// sides cancel pairwise and their sides on the line add up to nothing, so the runs' winding counts
// sum to the outline's; the rasteriser's fill rule settles samples on shared edges the same way.
void RenderFillInRuns(void* uptr, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor, float fringe,
                      const float* bounds, const NVGpath* paths, int npaths)
{
  if (npaths == 1 && paths[0].convex) {
    glnvg__renderFill(uptr, paint, op, scissor, fringe, bounds, paths, npaths);
    return;
  }
  size_t nPaths = 0, nVerts = 0;
  for (int i = 0; i < npaths; ++i) {
    const int n = paths[i].nfill;
    const int runs = n >= 3 ? (n + kEdgesPerRun - 1) / kEdgesPerRun : 0;
    nPaths += 1 + static_cast<size_t>(runs);
    nVerts += static_cast<size_t>(n + 3 * runs);
  }
  sPaths.clear();
  sVerts.clear();
  sPaths.reserve(nPaths);
  sVerts.reserve(nVerts); // no reallocation below: the paths point into it
  for (int i = 0; i < npaths; ++i) {
    const NVGpath& path = paths[i];
    const int n = path.nfill;
    if (n < 3) {
      sPaths.push_back(path);
      continue;
    }
    NVGpath outline = path; // keeps the anti-aliased fringe; its fan is replaced by the runs
    outline.fill = nullptr;
    outline.nfill = 0;
    sPaths.push_back(outline);
    float base = path.fill[0].y;
    for (int j = 1; j < n; ++j)
      base = std::max(base, path.fill[j].y);
    for (int s = 0; s < n; s += kEdgesPerRun) {
      const int e = std::min(s + kEdgesPerRun, n); // edges s..e-1; vertex n is vertex 0 again
      NVGvertex* first = sVerts.data() + sVerts.size();
      sVerts.push_back(Vertex(path.fill[s].x, base));
      for (int j = s; j <= e; ++j)
        sVerts.push_back(path.fill[j % n]);
      sVerts.push_back(Vertex(path.fill[e % n].x, base));
      NVGpath run{};
      run.fill = first;
      run.nfill = e - s + 3;
      sPaths.push_back(run);
    }
  }
  glnvg__renderFill(uptr, paint, op, scissor, fringe, bounds, sPaths.data(), static_cast<int>(sPaths.size()));
}

} // namespace

NVGcontext* CreateNanoVGGL3()
{
  NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
  if (vg)
    nvgInternalParams(vg)->renderFill = RenderFillInRuns;
  return vg;
}

void DeleteNanoVGGL3(NVGcontext* vg) { nvgDeleteGL3(vg); }

} // namespace iplug::igraphics
