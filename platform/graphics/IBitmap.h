#pragma once
// A loaded image: decoded RGBA pixels shared by every copy, with its frame layout and the scale of
// the file it came from (1 for "back.png", 2 for "back@2x.png"). Main thread.
#include <memory>
#include <string>

namespace iplug::igraphics {

class APIBitmap; // the decoded pixels; defined in APIBitmap.h

class IBitmap {
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<APIBitmap> api, int nFrames, bool framesAreHorizontal, const char* name);

  // Null when no usable file was found.
  APIBitmap* GetAPIBitmap() const { return mAPIBitmap.get(); }
  bool IsValid() const { return mAPIBitmap != nullptr; }

  int W() const;          // whole image in pixels of the file
  int H() const;
  int GetScale() const;   // scale of the file found (1, 2, 3); 0 when empty
  int N() const { return mNFrames; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  // One frame in editor pixels (file pixels divided by the file's scale).
  float FW() const;
  float FH() const;
  const std::string& GetResourceName() const { return mName; }

private:
  std::shared_ptr<APIBitmap> mAPIBitmap;
  int mNFrames = 1;
  bool mFramesAreHorizontal = false;
  std::string mName;
};

} // namespace iplug::igraphics
