#pragma once
// The plug-in's identity and capabilities as the plug-in hands them to the platform; fixed at construction.
#include <cstdint>

namespace iplug {

// Plug-in type codes.
enum EPlugType { kPlugTypeEffect = 0, kPlugTypeInstrument = 1, kPlugTypeMIDIEffect = 2 };

// Aggregate in field order, so a plug-in can brace-initialise it positionally.
struct Config {
  int nParams = 0;
  int nPresets = 1;
  const char* channelIOStr = "";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0;     // major << 16 | minor << 8 | patch
  int uniqueID = 0;          // four-character code, big-endian
  int mfrID = 0;             // four-character code, big-endian
  int latency = 0;           // samples
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = kPlugTypeEffect;
  bool plugHasUI = false;
  int plugWidth = 0;         // editor size in pixels
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};

// Per-instance data handed to MakePlug by the entry point; the VST3 entry has none.
struct InstanceInfo {};

// A four-character code as a big-endian word, first character in the most significant byte.
constexpr int FourCC(const char (&c)[5])
{
  return static_cast<int>((static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
                          static_cast<uint32_t>(static_cast<unsigned char>(c[3])));
}

} // namespace iplug
