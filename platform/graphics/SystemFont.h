#pragma once
// Resolves a font family and style to an installed font file through fontconfig. Main thread.
#include <string>

namespace iplug::igraphics {

// The file of the installed face that best matches family in style (0 regular, 1 bold, 2 italic);
// an unknown family gets the closest installed face (fontconfig's substitutes, then "sans-serif").
// "" only when no font is installed at all.
std::string FindSystemFontFile(const char* family, int style);

} // namespace iplug::igraphics
