#include "platform/x11/SharedImage.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace iplug::x11 {

std::unique_ptr<SharedImage> SharedImage::Create(Display* display, Visual* visual, int depth, int width, int height)
{
  if (width <= 0 || height <= 0 || !XShmQueryExtension(display)) return nullptr;
  if (visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) return nullptr;
  std::unique_ptr<SharedImage> shared(new SharedImage(display));
  // The image keeps a pointer to the segment's description, which puts read.
  XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shared->mSegment,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image) return nullptr;
  shared->mImage = image;
  // Pixels are written as host-order 32-bit words: the server must read them so.
  const std::uint32_t one = 1;
  const bool littleEndian = *reinterpret_cast<const unsigned char*>(&one) == 1;
  if (image->bits_per_pixel != 32 || image->byte_order != (littleEndian ? LSBFirst : MSBFirst)) return nullptr;
  XShmSegmentInfo& segment = shared->mSegment;
  segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height), IPC_CREAT | 0600);
  if (segment.shmid < 0) return nullptr;
  void* address = shmat(segment.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  segment.shmaddr = image->data = static_cast<char*>(address);
  segment.readOnly = False;
  shared->mAttached = XShmAttach(display, &segment) != 0;
  XSync(display, False);                     // the server has attached, or refused
  shmctl(segment.shmid, IPC_RMID, nullptr); // gone once both sides have let go, whatever happens to us
  if (!shared->mAttached) return nullptr;
  return shared;
}

SharedImage::~SharedImage()
{
  if (mAttached) {
    XShmDetach(mDisplay, &mSegment);
    XSync(mDisplay, False); // the server lets go before we do
  }
  if (mSegment.shmaddr) shmdt(mSegment.shmaddr);
  if (!mImage) return;
  mImage->data = nullptr; // not Xlib's to free
  XDestroyImage(mImage);
}

void SharedImage::Put(Drawable drawable, GC gc, int x, int y, int width, int height)
{
  XShmPutImage(mDisplay, drawable, gc, mImage, x, y, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), False);
}

} // namespace iplug::x11
