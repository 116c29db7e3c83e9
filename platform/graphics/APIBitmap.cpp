/*
 * Decodes an image file through stb_image, built privately into this source with only its PNG and
 * JPEG decoders, into a pixel buffer that the bitmap owns.
 */
#include "platform/graphics/APIBitmap.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace iplug::igraphics {

APIBitmap::APIBitmap(std::vector<uint8_t> rgba, int width, int height, int scale, std::string path)
  : mPixels(std::move(rgba)), mWidth(width), mHeight(height), mScale(scale < 1 ? 1 : scale), mPath(std::move(path))
{
}

std::shared_ptr<APIBitmap> APIBitmap::LoadFile(const std::string& path, int scale)
{
  int w = 0, h = 0, n = 0;
  // The final 4 forces four channels, so grey or RGB files also give w * h * 4 bytes.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data)
    return nullptr;
  std::vector<uint8_t> pixels(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
  stbi_image_free(data);
  if (w <= 0 || h <= 0)
    return nullptr;
  return std::make_shared<APIBitmap>(std::move(pixels), w, h, scale, path);
}

} // namespace iplug::igraphics
