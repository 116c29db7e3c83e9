// Placeholder until the editor lands.
#include "QuillovarLayout.h"
void layoutFunc(iplug::igraphics::IGraphics*) {}
