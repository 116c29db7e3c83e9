#pragma once
// An image in memory shared with a local X server (MIT-SHM): a frame put from it reaches the window
// without passing its pixels through the connection. Main thread only.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>

namespace iplug::x11 {

class SharedImage {
public:
  // Null where the server shares no memory with us or the visual is not 32-bit 0x..RRGGBB in the
  // byte order we write. An attach the server refuses may also come back as an X error, which has
  // arrived when this returns: the caller traps errors around this call and drops the image then.
  static std::unique_ptr<SharedImage> Create(Display* display, Visual* visual, int depth, int width, int height);
  ~SharedImage(); // detaches; the display must still be open
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  int Width() const { return mImage->width; }
  int Height() const { return mImage->height; }
  // 0xAARRGGBB pixels, rows from the top, Stride() pixels apart.
  std::uint32_t* Pixels() { return reinterpret_cast<std::uint32_t*>(mImage->data); }
  int Stride() const { return mImage->bytes_per_line / 4; }
  // Puts the part (x, y, width, height), from the top-left, at the same place of the drawable.
  void Put(Drawable drawable, GC gc, int x, int y, int width, int height);

private:
  explicit SharedImage(Display* display) : mDisplay(display) {}
  Display* mDisplay;
  XImage* mImage = nullptr;
  XShmSegmentInfo mSegment{};
  bool mAttached = false; // the server knows the segment
};

} // namespace iplug::x11
