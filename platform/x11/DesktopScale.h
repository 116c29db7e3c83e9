#pragma once
// The Linux desktop's scale for windows whose host gives none: GDK_SCALE, else Xft.dpi / 96 from the
// X resource database of $DISPLAY; rounded to the nearest quarter within the editor's 0.75..2; 1 when
// neither is set. Main thread (opens a short X connection when GDK_SCALE is unset).
namespace iplug::x11 {

float DesktopScale();

} // namespace iplug::x11
