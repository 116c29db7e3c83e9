/*
 * Forks and execs an X server, reads its display number from a pipe, then exports it in DISPLAY.
 * Construction blocks until that number arrives or startup fails. Destruction ends the child
 * before restoring the saved variable.
 */
#include "XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

namespace {
constexpr int kStartTimeoutMs = 10000;
}

XvfbServer::XvfbServer()
{
  if (const char* old = std::getenv("DISPLAY")) {
    mHadDisplay = true;
    mOldDisplay = old;
  }
  int fds[2];
  if (pipe(fds) != 0) return;
  mPid = fork();
  if (mPid == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    // -displayfd: the server picks the first free display number and writes it to fd.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers and stdio buffers inherited from
    // the parent.
    _exit(127);
  }
  // With this copy open, read() would not see end of file when the child dies early.
  close(fds[1]);
  if (mPid < 0) {
    close(fds[0]);
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The timeout restarts for each byte; "99\n" gives "99".
  while (poll(&p, 1, kStartTimeoutMs) > 0) {
    char c = 0;
    const ssize_t n = read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    // Keeps the destructor from signalling a pid already reaped.
    mPid = -1;
    return;
  }
  mDisplay = ":" + number;
  setenv("DISPLAY", mDisplay.c_str(), 1);
}

XvfbServer::~XvfbServer()
{
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (mHadDisplay)
    setenv("DISPLAY", mOldDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

} // namespace qvtest
