#pragma once
// A private Xvfb for one test process: picks a free display itself and points DISPLAY at it.
#include <string>
#include <sys/types.h>

namespace qvtest {

class XvfbServer {
public:
  XvfbServer();  // starts the server; Running() tells whether it came up
  ~XvfbServer(); // stops it and restores DISPLAY
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return mPid > 0 && !mDisplay.empty(); }
  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = -1;
  std::string mDisplay;
  std::string mOldDisplay;
  bool mHadDisplay = false;
};

} // namespace qvtest
