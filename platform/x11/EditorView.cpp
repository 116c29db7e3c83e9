// Placeholder until the X11 view lands: the plug-in offers no view.
#include "EditorView.h"
namespace iplug {
Steinberg::IPlugView* MakeEditorView(igraphics::IGEditorDelegate&, Steinberg::FUnknown*) { return nullptr; }
}
