/*
 * Implements fixtures that change the file system or the environment in their constructors and
 * undo it in their destructors, so a test that returns early still cleans up. The PNG writer is
 * compiled in here with static linkage.
 */
#include "GraphicsTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace qvtest {

TempDir::TempDir()
{
  std::random_device rd;
  mPath = std::filesystem::temp_directory_path() / ("qv-gfx-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(mPath);
}

TempDir::~TempDir()
{
  // With an error code, a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& content) const
{
  const auto p = mPath / relative;
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the content is flushed before the
  // path is returned.
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::filesystem::path TempDir::WritePng(const std::string& relative, int w, int h, unsigned char r, unsigned char g, unsigned char b) const
{
  const auto p = mPath / relative;
  std::filesystem::create_directories(p.parent_path());
  std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r; px[i + 1] = g; px[i + 2] = b; px[i + 3] = 255;
  }
  stbi_write_png(p.c_str(), w, h, 4, px.data(), w * 4);
  return p;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : mName(name)
{
  const char* old = std::getenv(name);
  mHadOld = old != nullptr;
  // Copied before the change, which may invalidate getenv's pointer; mHadOld tells an empty old
  // value from an unset one.
  mOld = old ? old : "";
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
  if (mHadOld)
    ::setenv(mName.c_str(), mOld.c_str(), 1);
  else
    ::unsetenv(mName.c_str());
}

} // namespace qvtest
