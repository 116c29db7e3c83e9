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
#include <cstddef>
#include <string>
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

// A stroke's third pass draws its strip once more only to zero the stencil that the first pass
// marked. Between NanoVG's calls the stencil is zero everywhere, so clearing the box around the
// strip leaves the same stencil, without shading the strip a third time.
void StencilStroke(GLNVGcontext* gl, const GLNVGcall* call, const GLint viewport[4], GLuint paintProgram)
{
  const GLNVGpath* paths = &gl->paths[call->pathOffset];
  const int npaths = call->pathCount;
  glEnable(GL_STENCIL_TEST);
  glnvg__stencilMask(gl, 0xff);

  // The stroke's body, each pixel once.
  glnvg__stencilFunc(gl, GL_EQUAL, 0x0, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glnvg__setUniforms(gl, call->uniformOffset + gl->fragSize, call->image);
  for (int i = 0; i < npaths; i++)
    glDrawArrays(GL_TRIANGLE_STRIP, paths[i].strokeOffset, paths[i].strokeCount);

  // The anti-aliased edge where the body left the stencil at zero (threshold -1: paintProgram serves).
  if (paintProgram)
    glUseProgram(paintProgram);
  glnvg__setUniforms(gl, call->uniformOffset, call->image);
  glnvg__stencilFunc(gl, GL_EQUAL, 0x00, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  for (int i = 0; i < npaths; i++)
    glDrawArrays(GL_TRIANGLE_STRIP, paths[i].strokeOffset, paths[i].strokeCount);
  glDisable(GL_STENCIL_TEST);
  if (paintProgram)
    glUseProgram(gl->shader.prog);

  float x0 = 0.f, y0 = 0.f, x1 = -1.f, y1 = -1.f; // NanoVG units
  for (int i = 0; i < npaths; i++) {
    const NVGvertex* v = &gl->verts[paths[i].strokeOffset];
    for (int j = 0; j < paths[i].strokeCount; j++) {
      if (x1 < x0) {
        x0 = x1 = v[j].x;
        y0 = y1 = v[j].y;
      }
      x0 = std::min(x0, v[j].x);
      x1 = std::max(x1, v[j].x);
      y0 = std::min(y0, v[j].y);
      y1 = std::max(y1, v[j].y);
    }
  }
  if (x1 < x0 || gl->view[0] <= 0.f || gl->view[1] <= 0.f)
    return;
  // To framebuffer pixels from the bottom-left, a pixel wider on every side.
  const float sx = static_cast<float>(viewport[2]) / gl->view[0], sy = static_cast<float>(viewport[3]) / gl->view[1];
  const int left = std::max(viewport[0], viewport[0] + static_cast<int>(std::floor(x0 * sx)) - 1);
  const int right = std::min(viewport[0] + viewport[2], viewport[0] + static_cast<int>(std::ceil(x1 * sx)) + 1);
  const int bottom = std::max(viewport[1], viewport[1] + viewport[3] - static_cast<int>(std::ceil(y1 * sy)) - 1);
  const int top = std::min(viewport[1] + viewport[3], viewport[1] + viewport[3] - static_cast<int>(std::floor(y0 * sy)) + 1);
  if (right <= left || top <= bottom)
    return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(left, bottom, right - left, top - bottom);
  glClear(GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// NanoVG's vertex stage as it is, with a fragment stage that writes nothing: the fans of a fill
// mark the stencil alone, and the fill's simple uniforms never discard, so the same samples change.
constexpr const char* kStencilVertexShader =
  "#version 150 core\n"
  "uniform vec2 viewSize;\n"
  "in vec2 vertex;\n"
  "in vec2 tcoord;\n"
  "out vec2 ftcoord;\n"
  "out vec2 fpos;\n"
  "void main(void) {\n"
  "  ftcoord = tcoord;\n"
  "  fpos = vertex;\n"
  "  gl_Position = vec4(2.0*vertex.x/viewSize.x - 1.0, 1.0 - 2.0*vertex.y/viewSize.y, 0, 1);\n"
  "}\n";
constexpr const char* kStencilFragmentShader =
  "#version 150 core\n"
  "void main(void) {}\n";

// Programs of ours beside NanoVG's, made with its context.
struct ExtraPrograms {
  const GLNVGcontext* owner = nullptr;
  GLuint program = 0; // marks a fill's stencil, writes nothing
  GLint viewSize = -1;
  // NanoVG's own program without its stroke threshold's discard, for every pass whose threshold is
  // -1 (nothing is discarded there): the software rasteriser then tests the stencil before shading.
  GLuint paint = 0;
  GLint paintViewSize = -1, paintTex = -1;
};
std::vector<ExtraPrograms> sPrograms; // one per NanoVG context; main thread only

GLuint CompileStage(GLenum type, const char* source)
{
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// NanoVG's fragment source with its one discard left out; p.paint stays 0 when that cannot be made.
void MakePaintProgram(const GLNVGcontext* gl, ExtraPrograms& p)
{
  static constexpr const char kDiscard[] = "if (strokeAlpha < strokeThr) discard;";
  GLint length = 0;
  glGetShaderiv(gl->shader.frag, GL_SHADER_SOURCE_LENGTH, &length);
  if (length <= 0)
    return;
  std::string source(static_cast<size_t>(length), '\0');
  GLsizei got = 0;
  glGetShaderSource(gl->shader.frag, length, &got, source.data());
  source.resize(static_cast<size_t>(got));
  const size_t at = source.find(kDiscard);
  const size_t end = at + sizeof(kDiscard) - 1;
  if (at == std::string::npos || source.find("discard") < at || source.find("discard", end) != std::string::npos)
    return; // not the source this was written for
  source.erase(at, sizeof(kDiscard) - 1);
  const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, source.c_str());
  if (!fragment)
    return;
  const GLuint program = glCreateProgram();
  glAttachShader(program, gl->shader.vert);
  glAttachShader(program, fragment);
  glBindAttribLocation(program, 0, "vertex");
  glBindAttribLocation(program, 1, "tcoord");
  glLinkProgram(program);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  const GLuint block = ok == GL_TRUE ? glGetUniformBlockIndex(program, "frag") : GL_INVALID_INDEX;
  if (block == GL_INVALID_INDEX) {
    glDeleteProgram(program);
    return;
  }
  glUniformBlockBinding(program, block, GLNVG_FRAG_BINDING);
  p.paint = program;
  p.paintViewSize = glGetUniformLocation(program, "viewSize");
  p.paintTex = glGetUniformLocation(program, "tex");
}

// 0 when it cannot be made: the fill then marks the stencil with NanoVG's own program.
ExtraPrograms MakePrograms(const GLNVGcontext* owner)
{
  ExtraPrograms p;
  p.owner = owner;
  const GLuint vertex = CompileStage(GL_VERTEX_SHADER, kStencilVertexShader);
  const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, kStencilFragmentShader);
  if (vertex && fragment) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "vertex");
    glBindAttribLocation(program, 1, "tcoord");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) {
      p.program = program;
      p.viewSize = glGetUniformLocation(program, "viewSize");
    } else {
      glDeleteProgram(program);
    }
  }
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
  MakePaintProgram(owner, p);
  return p;
}

const ExtraPrograms& ProgramsFor(const GLNVGcontext* gl)
{
  for (const ExtraPrograms& p : sPrograms)
    if (p.owner == gl)
      return p;
  sPrograms.push_back(MakePrograms(gl));
  return sPrograms.back();
}

// glnvg__fill with the fans marking the stencil through the program that writes nothing: the
// software rasteriser then runs no fragment shader for them.
void Fill(GLNVGcontext* gl, const GLNVGcall* call, const ExtraPrograms& stencil)
{
  const GLNVGpath* paths = &gl->paths[call->pathOffset];
  const int npaths = call->pathCount;
  glEnable(GL_STENCIL_TEST);
  glnvg__stencilMask(gl, 0xff);
  glnvg__stencilFunc(gl, GL_ALWAYS, 0, 0xff);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  if (stencil.program)
    glUseProgram(stencil.program);
  else
    glnvg__setUniforms(gl, call->uniformOffset, 0);
  glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
  glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
  glDisable(GL_CULL_FACE);
  for (int i = 0; i < npaths; i++)
    glDrawArrays(GL_TRIANGLE_FAN, paths[i].fillOffset, paths[i].fillCount);
  glEnable(GL_CULL_FACE);
  glUseProgram(stencil.paint ? stencil.paint : gl->shader.prog); // the fill's threshold is -1

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glnvg__setUniforms(gl, call->uniformOffset + gl->fragSize, call->image);
  if (gl->flags & NVG_ANTIALIAS) {
    glnvg__stencilFunc(gl, GL_EQUAL, 0x00, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    for (int i = 0; i < npaths; i++)
      glDrawArrays(GL_TRIANGLE_STRIP, paths[i].strokeOffset, paths[i].strokeCount);
  }
  glnvg__stencilFunc(gl, GL_NOTEQUAL, 0x0, 0xff);
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
  glDrawArrays(GL_TRIANGLE_STRIP, call->triangleOffset, call->triangleCount);
  glDisable(GL_STENCIL_TEST);
  glUseProgram(gl->shader.prog);
}

// glnvg__renderFlush, with the fills of Fill and the strokes of StencilStroke.
void RenderFlush(void* uptr)
{
  GLNVGcontext* gl = static_cast<GLNVGcontext*>(uptr);
  if (gl->ncalls > 0) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glUseProgram(gl->shader.prog);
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
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(NVGvertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(NVGvertex), reinterpret_cast<const GLvoid*>(2 * sizeof(float)));
    glUniform1i(gl->shader.loc[GLNVG_LOC_TEX], 0);
    glUniform2fv(gl->shader.loc[GLNVG_LOC_VIEWSIZE], 1, gl->view);
    glBindBuffer(GL_UNIFORM_BUFFER, gl->fragBuf);
    const ExtraPrograms& stencil = ProgramsFor(gl);
    if (stencil.program) {
      glUseProgram(stencil.program);
      glUniform2fv(stencil.viewSize, 1, gl->view);
    }
    if (stencil.paint) {
      glUseProgram(stencil.paint);
      glUniform1i(stencil.paintTex, 0);
      glUniform2fv(stencil.paintViewSize, 1, gl->view);
    }
    glUseProgram(gl->shader.prog);
    const GLuint paint = stencil.paint ? stencil.paint : gl->shader.prog; // convex fills and triangles: threshold -1

    for (int i = 0; i < gl->ncalls; i++) {
      GLNVGcall* call = &gl->calls[i];
      glnvg__blendFuncSeparate(gl, &call->blendFunc);
      if (call->type == GLNVG_FILL)
        Fill(gl, call, stencil);
      else if (call->type == GLNVG_CONVEXFILL || call->type == GLNVG_TRIANGLES) {
        glUseProgram(paint);
        if (call->type == GLNVG_CONVEXFILL)
          glnvg__convexFill(gl, call);
        else
          glnvg__triangles(gl, call);
        glUseProgram(gl->shader.prog);
      } else if (call->type == GLNVG_STROKE)
        StencilStroke(gl, call, viewport, stencil.paint);
    }

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glnvg__bindTexture(gl, 0);
  }
  gl->nverts = 0;
  gl->npaths = 0;
  gl->ncalls = 0;
  gl->nuniforms = 0;
}

} // namespace

NVGcontext* CreateNanoVGGL3()
{
  NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
  if (vg) {
    NVGparams* params = nvgInternalParams(vg);
    params->renderFill = RenderFillInRuns;
    params->renderFlush = RenderFlush;
  }
  return vg;
}

void DeleteNanoVGGL3(NVGcontext* vg)
{
  const GLNVGcontext* gl = static_cast<const GLNVGcontext*>(nvgInternalParams(vg)->userPtr);
  for (size_t i = 0; i < sPrograms.size(); ++i)
    if (sPrograms[i].owner == gl) {
      if (sPrograms[i].program) glDeleteProgram(sPrograms[i].program);
      if (sPrograms[i].paint) glDeleteProgram(sPrograms[i].paint);
      sPrograms.erase(sPrograms.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  nvgDeleteGL3(vg);
}

} // namespace iplug::igraphics
