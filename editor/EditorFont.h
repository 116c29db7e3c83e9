#pragma once
// The id under which the layout registers the editor's one font; every text style names it.
inline constexpr const char* kFontID = "Roboto-Regular";
