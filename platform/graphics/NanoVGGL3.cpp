// NanoVG's OpenGL 3 back end, built once here; Mesa's libGL exports the core entry points.
#include "platform/graphics/NanoVGGL3.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include "nanovg.h"
#define NANOVG_GL3_IMPLEMENTATION
#include "nanovg_gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

static_assert(NANOVG_GL_USE_UNIFORMBUFFER, "the programs below read the paint from the back end's uniform buffer");
static_assert(NANOVG_GL_USE_STATE_FILTER, "the flush below resets the back end's cached state");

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

// The back end's shader discards where a stroke's edge is below the pass's threshold; every pass
// but a stencilled stroke's first sets the threshold to -1, so it never does.
constexpr const char* kDiscardLine = "if (strokeAlpha < strokeThr) discard;";

// What we keep beside one back end context: programs made from its sources (without the discard
// the renderer can test the stencil before it shades; the fill's stencil pass writes no colour and
// needs no paint), and the last flush's drawing, to tell when the next one repeats it.
struct ContextState {
  const GLNVGcontext* gl = nullptr;
  GLNVGshader noDiscard{};
  GLNVGshader stencilOnly{};
  bool kept = false; // the copies below are the last flush's, and no texture changed since
  std::vector<GLNVGcall> calls;
  std::vector<GLNVGpath> paths;
  std::vector<NVGvertex> verts;
  std::vector<unsigned char> uniforms;
  float view[2] = {0.f, 0.f};
};
std::vector<ContextState> sStates; // one per NanoVG context; main thread only

ContextState* FindState(const void* gl)
{
  for (ContextState& p : sStates)
    if (p.gl == gl)
      return &p;
  return nullptr;
}

// The queued calls' bytes: every struct NanoVG queues is zeroed before it is filled, and each
// uniform slot is compared up to its padding, which nothing writes.
bool SameDrawing(const GLNVGcontext* gl, const ContextState& p)
{
  const size_t slot = static_cast<size_t>(gl->fragSize);
  if (static_cast<size_t>(gl->ncalls) != p.calls.size() || static_cast<size_t>(gl->npaths) != p.paths.size() ||
      static_cast<size_t>(gl->nverts) != p.verts.size() || static_cast<size_t>(gl->nuniforms) * slot != p.uniforms.size() ||
      std::memcmp(gl->view, p.view, sizeof(p.view)) != 0)
    return false;
  auto same = [](const void* a, const void* b, size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; };
  if (!same(gl->calls, p.calls.data(), p.calls.size() * sizeof(GLNVGcall)) ||
      !same(gl->paths, p.paths.data(), p.paths.size() * sizeof(GLNVGpath)) ||
      !same(gl->verts, p.verts.data(), p.verts.size() * sizeof(NVGvertex)))
    return false;
  for (size_t i = 0; i < p.uniforms.size(); i += slot)
    if (std::memcmp(gl->uniforms + i, p.uniforms.data() + i, sizeof(GLNVGfragUniforms)) != 0)
      return false;
  return true;
}

void KeepDrawing(const GLNVGcontext* gl, ContextState& p)
{
  p.calls.clear();
  p.paths.clear();
  p.verts.clear();
  p.uniforms.clear();
  if (gl->ncalls > 0) { // the arrays are null until something was queued
    p.calls.assign(gl->calls, gl->calls + gl->ncalls);
    p.paths.assign(gl->paths, gl->paths + gl->npaths);
    p.verts.assign(gl->verts, gl->verts + gl->nverts);
    p.uniforms.assign(gl->uniforms, gl->uniforms + static_cast<size_t>(gl->nuniforms) * static_cast<size_t>(gl->fragSize));
  }
  std::memcpy(p.view, gl->view, sizeof(p.view));
  p.kept = true;
}

// A texture made, changed or deleted: the same calls may now draw other pixels.
void ForgetDrawing(void* uptr)
{
  if (ContextState* p = FindState(uptr))
    p->kept = false;
}

int RenderCreateTexture(void* uptr, int type, int w, int h, int imageFlags, const unsigned char* data)
{
  ForgetDrawing(uptr);
  return glnvg__renderCreateTexture(uptr, type, w, h, imageFlags, data);
}

int RenderDeleteTexture(void* uptr, int image)
{
  ForgetDrawing(uptr);
  return glnvg__renderDeleteTexture(uptr, image);
}

int RenderUpdateTexture(void* uptr, int image, int x, int y, int w, int h, const unsigned char* data)
{
  ForgetDrawing(uptr);
  return glnvg__renderUpdateTexture(uptr, image, x, y, w, h, data);
}

std::string ShaderSource(GLuint shader)
{
  GLint length = 0;
  glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
  if (length <= 1)
    return {};
  std::string source(static_cast<size_t>(length), '\0');
  glGetShaderSource(shader, length, nullptr, source.data());
  const size_t end = source.find('\0');
  if (end != std::string::npos)
    source.resize(end);
  return source;
}

bool MakeProgram(GLNVGshader& shader, const char* name, const std::string& vertex, const std::string& fragment)
{
  if (!glnvg__createShader(&shader, name, "", nullptr, vertex.c_str(), fragment.c_str()))
    return false;
  glnvg__getUniforms(&shader);
  if (shader.loc[GLNVG_LOC_FRAG] != static_cast<GLint>(GL_INVALID_INDEX))
    glUniformBlockBinding(shader.prog, static_cast<GLuint>(shader.loc[GLNVG_LOC_FRAG]), GLNVG_FRAG_BINDING);
  return true;
}

// False when the back end's sources are not what is expected: it then draws everything itself.
bool MakePrograms(ContextState& p)
{
  const std::string vertex = ShaderSource(p.gl->shader.vert);
  std::string fragment = ShaderSource(p.gl->shader.frag);
  const size_t discard = fragment.find(kDiscardLine);
  const size_t versionEnd = vertex.find('\n');
  if (vertex.rfind("#version", 0) != 0 || versionEnd == std::string::npos || discard == std::string::npos)
    return false;
  fragment.erase(discard, std::char_traits<char>::length(kDiscardLine));
  const std::string constant = vertex.substr(0, versionEnd + 1) + "out vec4 outColor;\nvoid main(void) { outColor = vec4(1.0); }\n";
  return MakeProgram(p.noDiscard, "no discard", vertex, fragment) && MakeProgram(p.stencilOnly, "stencil only", vertex, constant);
}

void SetFrameUniforms(const GLNVGshader& shader, const float* view)
{
  glUseProgram(shader.prog);
  if (shader.loc[GLNVG_LOC_TEX] >= 0)
    glUniform1i(shader.loc[GLNVG_LOC_TEX], 0);
  glUniform2fv(shader.loc[GLNVG_LOC_VIEWSIZE], 1, view);
}

// The concave fill's three passes, the stencil marked without shading.
void Fill(GLNVGcontext* gl, const ContextState& p, GLNVGcall* call)
{
  const GLNVGpath* paths = &gl->paths[call->pathOffset];
  const int npaths = call->pathCount;
  glEnable(GL_STENCIL_TEST);
  glnvg__stencilMask(gl, 0xff);
  glnvg__stencilFunc(gl, GL_ALWAYS, 0, 0xff);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glUseProgram(p.stencilOnly.prog);
  glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
  glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
  glDisable(GL_CULL_FACE);
  for (int i = 0; i < npaths; ++i)
    glDrawArrays(GL_TRIANGLE_FAN, paths[i].fillOffset, paths[i].fillCount);
  glEnable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(p.noDiscard.prog);
  glnvg__setUniforms(gl, call->uniformOffset + gl->fragSize, call->image);
  if (gl->flags & NVG_ANTIALIAS) {
    glnvg__stencilFunc(gl, GL_EQUAL, 0x00, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    for (int i = 0; i < npaths; ++i)
      glDrawArrays(GL_TRIANGLE_STRIP, paths[i].strokeOffset, paths[i].strokeCount);
  }
  glnvg__stencilFunc(gl, GL_NOTEQUAL, 0x0, 0xff);
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
  glDrawArrays(GL_TRIANGLE_STRIP, call->triangleOffset, call->triangleCount);
  glDisable(GL_STENCIL_TEST);
}

// Sets the stencil back to 0 under a stencilled stroke's strips, which raised it to 1 there. Every
// pass leaves it 0 elsewhere, so clearing the strips' bounding box (device pixels, one spare on
// each side) is the same as drawing them a third time, at a fraction of a software renderer's cost.
void ClearStrokeStencil(const GLNVGcontext* gl, const GLNVGpath* paths, int npaths, const GLint* viewport)
{
  float x0 = HUGE_VALF, y0 = HUGE_VALF, x1 = -HUGE_VALF, y1 = -HUGE_VALF;
  bool finite = true;
  for (int i = 0; i < npaths; ++i)
    for (int j = paths[i].strokeOffset; j < paths[i].strokeOffset + paths[i].strokeCount; ++j) {
      const NVGvertex& v = gl->verts[j];
      finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
      x0 = std::min(x0, v.x);
      x1 = std::max(x1, v.x);
      y0 = std::min(y0, v.y);
      y1 = std::max(y1, v.y);
    }
  if (finite && !(x0 <= x1 && y0 <= y1))
    return; // nothing was drawn
  // NanoVG's units to pixels of the viewport, rows from the bottom.
  const float vx = static_cast<float>(viewport[0]), vy = static_cast<float>(viewport[1]);
  const float vw = static_cast<float>(viewport[2]), vh = static_cast<float>(viewport[3]);
  float left = vx, right = vx + vw, bottom = vy, top = vy + vh;
  if (finite && gl->view[0] > 0.f && gl->view[1] > 0.f) {
    left = std::max(left, std::floor(vx + x0 * vw / gl->view[0]) - 1.f);
    right = std::min(right, std::ceil(vx + x1 * vw / gl->view[0]) + 1.f);
    bottom = std::max(bottom, std::floor(vy + (1.f - y1 / gl->view[1]) * vh) - 1.f);
    top = std::min(top, std::ceil(vy + (1.f - y0 / gl->view[1]) * vh) + 1.f);
  }
  if (!(left < right && bottom < top))
    return; // wholly outside the viewport, where nothing is drawn
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(left), static_cast<GLint>(bottom), static_cast<GLsizei>(right - left),
            static_cast<GLsizei>(top - bottom));
  glClear(GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// A stroke blended once per pixel: solid pixels first, marking the stencil, then its edge where
// nothing was drawn yet.
void Stroke(GLNVGcontext* gl, const ContextState& p, GLNVGcall* call, const GLint* viewport)
{
  if (!(gl->flags & NVG_STENCIL_STROKES)) {
    glnvg__stroke(gl, call);
    return;
  }
  const GLNVGpath* paths = &gl->paths[call->pathOffset];
  const int npaths = call->pathCount;
  glEnable(GL_STENCIL_TEST);
  glnvg__stencilMask(gl, 0xff);
  glnvg__stencilFunc(gl, GL_EQUAL, 0x0, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glUseProgram(gl->shader.prog); // the one pass that discards
  glnvg__setUniforms(gl, call->uniformOffset + gl->fragSize, call->image);
  for (int i = 0; i < npaths; ++i)
    glDrawArrays(GL_TRIANGLE_STRIP, paths[i].strokeOffset, paths[i].strokeCount);
  glUseProgram(p.noDiscard.prog);
  glnvg__setUniforms(gl, call->uniformOffset, call->image);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  for (int i = 0; i < npaths; ++i)
    glDrawArrays(GL_TRIANGLE_STRIP, paths[i].strokeOffset, paths[i].strokeCount);
  ClearStrokeStencil(gl, paths, npaths, viewport);
  glDisable(GL_STENCIL_TEST);
}

// The back end's flush, with the passes above: the same state, uploads and order of calls.
void RenderFlush(void* uptr)
{
  GLNVGcontext* gl = static_cast<GLNVGcontext*>(uptr);
  ContextState* p = FindState(gl);
  if (!p) {
    glnvg__renderFlush(uptr);
    return;
  }
  if (gl->ncalls > 0) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xffffffff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_ALWAYS, 0, 0xffffffff);
    glClearStencil(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl->boundTexture = 0;
    gl->stencilMask = 0xffffffff;
    gl->stencilFunc = GL_ALWAYS;
    gl->stencilFuncRef = 0;
    gl->stencilFuncMask = 0xffffffff;
    gl->blendFunc.srcRGB = GL_INVALID_ENUM;
    gl->blendFunc.srcAlpha = GL_INVALID_ENUM;
    gl->blendFunc.dstRGB = GL_INVALID_ENUM;
    gl->blendFunc.dstAlpha = GL_INVALID_ENUM;

    glBindBuffer(GL_UNIFORM_BUFFER, gl->fragBuf);
    glBufferData(GL_UNIFORM_BUFFER, gl->nuniforms * gl->fragSize, gl->uniforms, GL_STREAM_DRAW);
    glBindVertexArray(gl->vertArr);
    glBindBuffer(GL_ARRAY_BUFFER, gl->vertBuf);
    glBufferData(GL_ARRAY_BUFFER, gl->nverts * static_cast<GLsizeiptr>(sizeof(NVGvertex)), gl->verts, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(NVGvertex), reinterpret_cast<const GLvoid*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(NVGvertex), reinterpret_cast<const GLvoid*>(2 * sizeof(float)));
    SetFrameUniforms(gl->shader, gl->view);
    SetFrameUniforms(p->stencilOnly, gl->view);
    SetFrameUniforms(p->noDiscard, gl->view); // current from here on, unless a pass says otherwise
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);

    for (int i = 0; i < gl->ncalls; ++i) {
      GLNVGcall* call = &gl->calls[i];
      glnvg__blendFuncSeparate(gl, &call->blendFunc);
      if (call->type == GLNVG_FILL)
        Fill(gl, *p, call);
      else if (call->type == GLNVG_CONVEXFILL)
        glnvg__convexFill(gl, call);
      else if (call->type == GLNVG_STROKE)
        Stroke(gl, *p, call, viewport);
      else if (call->type == GLNVG_TRIANGLES)
        glnvg__triangles(gl, call);
    }

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glnvg__bindTexture(gl, 0);
  }
  KeepDrawing(gl, *p);
  gl->nverts = 0;
  gl->npaths = 0;
  gl->ncalls = 0;
  gl->nuniforms = 0;
}

} // namespace

NVGcontext* CreateNanoVGGL3()
{
  NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
  if (!vg)
    return nullptr;
  NVGparams* params = nvgInternalParams(vg);
  params->renderFill = RenderFillInRuns;
  ContextState p;
  p.gl = static_cast<const GLNVGcontext*>(params->userPtr);
  if (MakePrograms(p)) {
    sStates.push_back(p);
    params->renderFlush = RenderFlush;
    params->renderCreateTexture = RenderCreateTexture;
    params->renderDeleteTexture = RenderDeleteTexture;
    params->renderUpdateTexture = RenderUpdateTexture;
  } else {
    glnvg__deleteShader(&p.noDiscard);
    glnvg__deleteShader(&p.stencilOnly);
  }
  return vg;
}

bool RepeatsLastFlush(NVGcontext* vg)
{
  const GLNVGcontext* gl = static_cast<const GLNVGcontext*>(nvgInternalParams(vg)->userPtr);
  const ContextState* p = FindState(gl);
  return p && p->kept && SameDrawing(gl, *p);
}

void DeleteNanoVGGL3(NVGcontext* vg)
{
  if (!vg)
    return;
  if (ContextState* p = FindState(nvgInternalParams(vg)->userPtr)) {
    glnvg__deleteShader(&p->noDiscard);
    glnvg__deleteShader(&p->stencilOnly);
    sStates.erase(sStates.begin() + (p - sStates.data()));
  }
  nvgDeleteGL3(vg);
}

} // namespace iplug::igraphics
