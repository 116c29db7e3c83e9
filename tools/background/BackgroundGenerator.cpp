// Draws the editor's background picture (800 x 580 editor pixels) at a pixel scale and writes it as
// PNG: the flat panel colour, a header with the product name, and recessed fields behind the knob,
// model, display and switch groups. Usage: qv_background <out.png> <scale> <font.ttf>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace {

// Layout is given in this space and multiplied by the scale when drawn; at scale 2 the picture is
// 1600 x 1160.
constexpr int kEditorWidth = 800;  // editor pixels
constexpr int kEditorHeight = 580;

struct RGB { float r, g, b; };
constexpr RGB kPanel {28.f, 29.f, 33.f};        // the editor's panel colour: left exact outside the fields
constexpr RGB kField {21.f, 22.f, 25.f};
constexpr RGB kFieldEdge {13.f, 14.f, 16.f};
constexpr RGB kFieldLight {44.f, 45.f, 51.f};
constexpr RGB kHeader {33.f, 34.f, 39.f};
constexpr RGB kAmber {255.f, 160.f, 0.f};
constexpr RGB kTitle {214.f, 214.f, 218.f};

// Four edges and a corner radius, not a position with a size.
struct Box { float l, t, r, b, radius; };
// Fields behind the control groups, in editor pixels.
constexpr Box kFields[] = {
  {90.f, 50.f, 580.f, 304.f, 8.f},   // resonance, cutoff, analog
  {592.f, 50.f, 748.f, 220.f, 8.f},  // model buttons
  {11.f, 306.f, 789.f, 434.f, 6.f},  // spectrum display bezel
  {28.f, 440.f, 392.f, 568.f, 8.f},  // input, drive, mix, output
  {448.f, 440.f, 732.f, 522.f, 8.f}, // slope and bypass
};
constexpr float kHeaderBottom = 44.f;

// Signed distance to a rounded rectangle: negative inside.
float BoxDistance(const Box& b, float x, float y)
{
  // Folds the point into one quadrant around the centre and measures from the box shrunk by its
  // radius; subtracting the radius at the end rounds the corners. For the first field the centre
  // is (335, 177) and the shrunk half size 237 x 119. The point (335, 50) gives qy = 127 - 119 =
  // 8, so 8 - 8 = 0, on the edge; the centre gives -119 - 8 = -127.
  const float cx = 0.5f * (b.l + b.r), cy = 0.5f * (b.t + b.b);
  const float hx = 0.5f * (b.r - b.l) - b.radius, hy = 0.5f * (b.b - b.t) - b.radius;
  const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - b.radius;
}

RGB Mix(const RGB& a, const RGB& b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Deterministic hash noise in [-1, 1] per editor-pixel cell, so both scales show the same grain.
float Noise(int x, int y)
{
  // Unsigned arithmetic, so the overflow in these products wraps by definition. The low 16 bits
  // become the result: 0 maps to -1 and 65535 to 1.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.f;
}

// Pixels are stored row by row. px must hold w * h entries before At is used, and At does no
// bounds check, so callers clip.
struct Canvas {
  int w, h;
  float scale;
  std::vector<RGB> px;
  RGB& At(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
};

// Works out each pixel from nothing in layers: panel, header, then fields. It overwrites the whole
// canvas, so the title has to come after it.
void PaintPanel(Canvas& c)
{
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      // Sampled at the pixel's centre: at scale 2, device pixel 0 lies at 0.25 editor pixels.
      const float u = (static_cast<float>(x) + 0.5f) / c.scale, v = (static_cast<float>(y) + 0.5f) / c.scale;
      RGB col = kPanel;
      if (v < kHeaderBottom) {
        col = Mix(kHeader, kPanel, v / kHeaderBottom);
        // Darkens the last editor pixel of the header into a dividing line. At scale 1 that row
        // has v = 43.5, so the blend is 0.5 * 0.6 = 0.3.
        col = Mix(col, RGB {12.f, 12.f, 14.f}, std::clamp(v - (kHeaderBottom - 1.f), 0.f, 1.f) * 0.6f);
      }
      for (const Box& b : kFields) {
        const float d = BoxDistance(b, u, v) * c.scale; // in device pixels, for a one-pixel soft edge
        // Coverage is already 0 from half a device pixel outside, so this skips work without
        // changing the picture.
        if (d > 1.f)
          continue;
        const float inside = std::clamp(0.5f - d, 0.f, 1.f);
        const float depth = (v - b.t) / (b.b - b.t);
        RGB field = Mix(kField, Mix(kField, kPanel, 0.35f), depth); // shaded from the top edge down
        // Cells are half an editor pixel wide: at scale 2 each device pixel has its own, at scale
        // 4 a 2 x 2 square shares one. The same grain goes to all three channels, so it shifts
        // brightness and not hue.
        const float grain = 1.3f * Noise(static_cast<int>(u * 2.f), static_cast<int>(v * 2.f));
        field = {field.r + grain, field.g + grain, field.b + grain};
        const float edgeDist = -d / c.scale;                          // editor pixels from the edge, inside
        if (edgeDist < 1.5f) {
          const RGB edge = Mix(kFieldEdge, kFieldLight, std::clamp(depth, 0.f, 1.f)); // lit from below
          // The edge colour is full up to 0.5 editor pixels inside, half at 1.0 and gone at 1.5.
          field = Mix(field, edge, std::clamp(1.5f - edgeDist, 0.f, 1.f));
        }
        col = Mix(col, field, inside);
      }
      c.At(x, y) = col;
    }
  }
}

// Blends the name over what is already painted. An unusable font only costs the title: the
// function reports it and returns, and main still writes the picture.
void PaintTitle(Canvas& c, const std::string& fontPath)
{
  std::ifstream in(fontPath, std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo font;
  // The empty test comes first so that the font parser is not handed an empty buffer; it also
  // catches a file that did not open. ttf must outlive font, which keeps a pointer into it.
  if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    std::fprintf(stderr, "qv_background: cannot read font %s; picture without title\n", fontPath.c_str());
    return;
  }
  const float pxSize = 22.f * c.scale;
  const float fs = stbtt_ScaleForPixelHeight(&font, pxSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  const char* title = "QUILLOVAR";
  const float tracking = 3.f * c.scale;
  float penX = 20.f * c.scale;
  const int baseline = static_cast<int>(std::lround(10.f * c.scale + static_cast<float>(ascent) * fs));
  for (const char* p = title; *p; ++p) {
    int advance = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointHMetrics(&font, *p, &advance, &lsb);
    stbtt_GetCodepointBitmapBox(&font, *p, fs, fs, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    // A glyph without an outline, such as a space, has an empty box; nothing is drawn but the pen
    // still advances.
    if (gw > 0 && gh > 0) {
      std::vector<unsigned char> glyph(static_cast<size_t>(gw) * static_cast<size_t>(gh));
      stbtt_MakeCodepointBitmap(&font, glyph.data(), gw, gh, gw, fs, fs, *p);
      // Rounded only for placing; penX keeps its fraction, so rounding errors do not add up along
      // the word.
      const int ox = static_cast<int>(std::lround(penX)) + x0, oy = baseline + y0;
      for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx) {
          const int x = ox + gx, y = oy + gy;
          if (x < 0 || y < 0 || x >= c.w || y >= c.h)
            continue;
          c.At(x, y) = Mix(c.At(x, y), kTitle, static_cast<float>(glyph[static_cast<size_t>(gy) * static_cast<size_t>(gw) + static_cast<size_t>(gx)]) / 255.f);
        }
    }
    penX += static_cast<float>(advance) * fs + tracking;
  }
  // The amber accent under the name.
  const int lineT = static_cast<int>(std::lround(36.f * c.scale)), lineB = static_cast<int>(std::lround(38.f * c.scale));
  // At scale 2 this fills rows 72 to 75 and columns 40 to 127.
  for (int y = lineT; y < lineB; ++y)
    for (int x = static_cast<int>(20.f * c.scale); x < static_cast<int>(64.f * c.scale); ++x)
      c.At(x, y) = kAmber;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: qv_background <out.png> <scale> [font.ttf]\n");
    return 2;
  }
  const int scale = std::atoi(argv[2]);
  // atoi gives 0 for text that is no number, so that is rejected here too.
  if (scale < 1 || scale > 4) {
    std::fprintf(stderr, "qv_background: scale must be 1 to 4\n");
    return 2;
  }
  Canvas c {kEditorWidth * scale, kEditorHeight * scale, static_cast<float>(scale), {}};
  c.px.resize(static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
  PaintPanel(c);
  if (argc > 3)
    PaintTitle(c, argv[3]);
  std::vector<unsigned char> rgb(c.px.size() * 3u);
  for (size_t i = 0; i < c.px.size(); ++i) {
    // Rounded, then clamped, because a value outside 0..255 would wrap in the cast to a byte.
    rgb[i * 3 + 0] = static_cast<unsigned char>(std::clamp(std::lround(c.px[i].r), 0L, 255L));
    rgb[i * 3 + 1] = static_cast<unsigned char>(std::clamp(std::lround(c.px[i].g), 0L, 255L));
    rgb[i * 3 + 2] = static_cast<unsigned char>(std::clamp(std::lround(c.px[i].b), 0L, 255L));
  }
  if (!stbi_write_png(argv[1], c.w, c.h, 3, rgb.data(), c.w * 3)) {
    std::fprintf(stderr, "qv_background: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
