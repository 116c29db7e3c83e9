/*
 * Builds a fontconfig pattern from the family and the style bits, runs it through substitution and
 * matching, and returns the file path of the best face; when that yields no path, a second pass
 * asks for sans-serif in the same style.
 */
#include "platform/graphics/SystemFont.h"

#include <fontconfig/fontconfig.h>

namespace iplug::igraphics {

namespace {
std::string MatchFile(const char* family, int style)
{
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return {};
  if (family && *family)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // The style is read as bits, so 3 asks for bold and italic together.
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & 2) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    // file points into match, so the path is copied before match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}
} // namespace

std::string FindSystemFontFile(const char* family, int style)
{
  if (!FcInit())
    return {};
  std::string path = MatchFile(family, style);
  if (path.empty())
    path = MatchFile("sans-serif", style);
  return path;
}

} // namespace iplug::igraphics
