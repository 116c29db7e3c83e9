/*
 * Finds one scale factor by trying the environment first and the X resource database second, with
 * both texts held to the same number check. A GDK_SCALE that fails the check counts as unset, so
 * the search moves on to the database. Nothing is cached, so each call looks the values up again.
 */
#include "platform/x11/DesktopScale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace iplug::x11 {

namespace {

constexpr float kMinScale = 0.75f, kMaxScale = 2.f; // the editor's draw-scale limits
constexpr double kReferenceDpi = 96.0;               // Xft.dpi at scale 1

// A positive finite number filling the whole text (locale-independent), else none.
std::optional<double> PositiveNumber(const char* text)
{
  if (!text) return std::nullopt;
  // from_chars does not skip blanks, so they are trimmed first; a text of blanks becomes empty and
  // fails below.
  const char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) --end;
  while (text < end && (*text == ' ' || *text == '\t')) ++text;
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(text, end, value);
  // The end test rejects trailing text such as "2x", and isfinite is needed because from_chars
  // accepts "inf" and "nan".
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0.0) return std::nullopt;
  return value;
}

std::optional<double> XftDpi()
{
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  std::optional<double> dpi;
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      // value.addr points into the database, so the number is parsed before that is destroyed.
      if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = PositiveNumber(value.addr);
      XrmDestroyDatabase(db);
    }
  }
  XCloseDisplay(display);
  return dpi;
}

} // namespace

float DesktopScale()
{
  std::optional<double> scale = PositiveNumber(std::getenv("GDK_SCALE"));
  if (!scale)
    if (const std::optional<double> dpi = XftDpi()) scale = *dpi / kReferenceDpi;
  if (!scale) return 1.f;
  // 110 dpi gives about 1.146, times 4 is 4.58, which rounds to 5 and so to 1.25.
  const float quarters = static_cast<float>(std::round(*scale * 4.0) / 4.0);
  // Clamping comes after rounding, so 0.1, which rounds to 0, still ends at 0.75.
  return std::clamp(quarters, kMinScale, kMaxScale);
}

} // namespace iplug::x11
