/*
 * Answers size questions about a shared image, giving zeros when there is none and at least one
 * frame otherwise.
 */
#include "platform/graphics/IBitmap.h"

#include "platform/graphics/APIBitmap.h"

namespace iplug::igraphics {

IBitmap::IBitmap(std::shared_ptr<APIBitmap> api, int nFrames, bool framesAreHorizontal, const char* name)
  : mAPIBitmap(std::move(api)), mNFrames(nFrames < 1 ? 1 : nFrames), mFramesAreHorizontal(framesAreHorizontal),
    mName(name ? name : "")
{
}

int IBitmap::W() const { return mAPIBitmap ? mAPIBitmap->Width() : 0; }
int IBitmap::H() const { return mAPIBitmap ? mAPIBitmap->Height() : 0; }
int IBitmap::GetScale() const { return mAPIBitmap ? mAPIBitmap->GetScale() : 0; }

float IBitmap::FW() const
{
  if (!mAPIBitmap)
    return 0.f;
  // A file 200 pixels wide at scale 2 is 100 editor pixels wide; with 4 horizontal frames each is
  // 25 wide, with vertical frames each is the full 100.
  const float w = static_cast<float>(W()) / static_cast<float>(GetScale());
  return mFramesAreHorizontal ? w / static_cast<float>(mNFrames) : w;
}

float IBitmap::FH() const
{
  if (!mAPIBitmap)
    return 0.f;
  const float h = static_cast<float>(H()) / static_cast<float>(GetScale());
  return mFramesAreHorizontal ? h : h / static_cast<float>(mNFrames);
}

} // namespace iplug::igraphics
