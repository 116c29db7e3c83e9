#pragma once
// Decoded image pixels (RGBA, 8 bits each, rows top to bottom) and the drawing layer's handle for them.
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

namespace iplug::igraphics {

class APIBitmap {
public:
  APIBitmap(std::vector<uint8_t> rgba, int width, int height, int scale, std::string path);

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int GetScale() const { return mScale; }
  const std::string& GetPath() const { return mPath; }
  const std::vector<uint8_t>& GetPixels() const { return mPixels; }

  // NanoVG image of this bitmap in one drawing context; created on first draw.
  int mImage = 0;
  const void* mImageContext = nullptr;

  // Decodes a PNG or JPEG file; null when the file cannot be read.
  static std::shared_ptr<APIBitmap> LoadFile(const std::string& path, int scale);

private:
  std::vector<uint8_t> mPixels;
  int mWidth = 0;
  int mHeight = 0;
  int mScale = 1;
  std::string mPath;
};

} // namespace iplug::igraphics
