#pragma once
// The plug-in's identity, its parameters' state serialisation and its presets. Main thread.
#include "platform/graphics/IGEditorDelegate.h"
#include "platform/plug/Config.h"
#include "platform/plug/IByteChunk.h"

#include <string>
#include <vector>

namespace iplug {

class IPluginBase : public igraphics::IGEditorDelegate {
public:
  IPluginBase(int nParams, const Config& config);
  ~IPluginBase() override;

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  int GetPluginVersion() const { return mVersion; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int GetPluginType() const { return mPlugType; }
  bool HasUI() const { return mHasUI; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool DoesMIDIIn() const { return mDoesMIDIIn; }
  bool DoesMIDIOut() const { return mDoesMIDIOut; }
  const Config& GetConfig() const { return mConfig; }

  // Each parameter's value, read once atomically, as a native-order double, in index order.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads NParams() doubles from startPos; non-finite values leave their parameter as it is.
  // Returns the position after them, or -1 (nothing stored) when the chunk is too short.
  int UnserializeParams(const IByteChunk& chunk, int startPos);
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  // Returns the position after the state read, or a negative value when refused.
  virtual int UnserializeState(const IByteChunk& chunk, int startPos);

  int NPresets() const { return static_cast<int>(mPresets.size()); }
  // Loads preset slot idx through UnserializeState; false for a missing or empty slot.
  bool RestorePreset(int idx);

private:
  Config mConfig;
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  int mVersion;
  int mUniqueID;
  int mMfrID;
  int mPlugType;
  bool mHasUI;
  bool mStateChunks;
  bool mDoesMIDIIn;
  bool mDoesMIDIOut;
  std::vector<IByteChunk> mPresets;
};

} // namespace iplug
