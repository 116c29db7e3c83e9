// The knob's and the model buttons' output lines keep the "C" number format under a locale with a
// decimal comma.
#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Builds a German locale into a folder of our own (no locale package needed) and switches to it.
class CommaLocale {
public:
  CommaLocale()
  {
    char tmpl[] = "/tmp/qv-editor-locale-XXXXXX";
    if (!mkdtemp(tmpl))
      return;
    mDir = tmpl;
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + mDir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) > 1) // localedef answers 1 for warnings only
      return;
    setenv("LOCPATH", mDir.c_str(), 1);
    mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    mActive = mActive && std::string(probe) == "1,5";
  }
  ~CommaLocale()
  {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!mDir.empty())
      std::filesystem::remove_all(mDir);
  }
  bool active() const { return mActive; }

private:
  std::string mDir;
  bool mActive = false;
};

TEST(DiagnosticLines, KeepTheDecimalPointUnderACommaLocale)
{
  CommaLocale locale;
  if (!locale.active())
    GTEST_SKIP() << "cannot build a de_DE locale here";
  EditorHarness h;
  testing::internal::CaptureStdout();
  h.press(255, 497);
  h.drag(255, 484.5f, -2.5f, -12.5f);
  h.release(255, 484.5f);
  h.wheel(150, 218, -0.5f);
  h.click(650.6f, 97.4f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[KNOB_DR] dX=-2.5 dY=-12.5 val=1.000\n[KNOB_WH] d=-0.5\n[MDL_DN] x=651 y=97\n");
}

} // namespace
