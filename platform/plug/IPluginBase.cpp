/*
 * Keeps the plug-in's identity in strings of its own and moves parameter values to and from byte
 * chunks. A preset is loaded by the same path as saved state: RestorePreset calls
 * UnserializeState, which reads the parameters and then reports the restore. Values are stored by
 * index, so reordering parameters changes the meaning of existing state.
 */
#include "platform/plug/IPluginBase.h"

#include "platform/plug/IParam.h"

#include <algorithm>
#include <cmath>

namespace iplug {

namespace {
// Building a std::string from a null pointer is undefined, so null becomes an empty string.
std::string Text(const char* s) { return s ? s : ""; }
} // namespace

IPluginBase::IPluginBase(int nParams, const Config& config)
  : IGEditorDelegate(nParams)
  , mConfig(config)
  , mPluginName(Text(config.pluginName))
  , mProductName(Text(config.productName))
  , mMfrName(Text(config.mfrName))
  , mVersion(config.vendorVersion)
  , mUniqueID(config.uniqueID)
  , mMfrID(config.mfrID)
  , mPlugType(config.plugType)
  , mHasUI(config.plugHasUI)
  , mStateChunks(config.plugDoesChunks)
  , mDoesMIDIIn(config.plugDoesMidiIn)
  , mDoesMIDIOut(config.plugDoesMidiOut)
  , mPresets(static_cast<size_t>(std::max(0, config.nPresets)))
{
  mBundleID = Text(config.bundleID);
  mAppGroupID = Text(config.appGroupID);
  // The configuration's text pointers need not outlive the constructor.
  mConfig.pluginName = mConfig.productName = mConfig.mfrName = "";
  mConfig.channelIOStr = mConfig.bundleID = mConfig.appGroupID = "";
  SetEditorSize(config.plugWidth, config.plugHeight);
  SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
  SetHostResizeEnabled(config.plugHostResize);
}

IPluginBase::~IPluginBase() = default;

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i) {
    const double v = GetParam(i)->Value();
    chunk.Put(&v);
  }
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  // The full length is checked before anything is stored, so a short chunk changes no parameter.
  // Three parameters need 24 bytes after startPos; the sum is done in 64 bits so it cannot
  // overflow an int.
  if (startPos < 0 || static_cast<long long>(startPos) + 8LL * NParams() > chunk.Size())
    return -1;
  int pos = startPos;
  for (int i = 0; i < NParams(); ++i) {
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    GetParam(i)->Set(v); // ignores non-finite values
  }
  // Notification waits for a second loop, so a handler that reads other parameters sees the
  // restored set and not a mixture.
  for (int i = 0; i < NParams(); ++i) {
    OnParamChange(i, kPresetRecall, -1);
    OnParamChangeUI(i, kPresetRecall);
  }
  return pos;
}

int IPluginBase::UnserializeState(const IByteChunk& chunk, int startPos)
{
  const int pos = UnserializeParams(chunk, startPos);
  if (pos >= 0)
    OnRestoreState();
  return pos;
}

bool IPluginBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets() || mPresets[static_cast<size_t>(idx)].Size() == 0)
    return false;
  // UnserializeState is virtual, so an override that reads further state also runs for presets.
  return UnserializeState(mPresets[static_cast<size_t>(idx)], 0) >= 0;
}

} // namespace iplug
