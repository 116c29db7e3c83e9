#pragma once
// The host's VST3 view of the editor on Linux: embeds in the host's X11 window ("X11EmbedWindowID")
// and runs its timer and events through the host's run loop. Main thread.
#include <functional>

namespace Steinberg { class IPlugView; class FUnknown; }
namespace iplug::igraphics { class IGEditorDelegate; }

namespace iplug {
// owner is kept alive (addRef) while the view exists; onDestroyed (if any) runs when the view goes,
// before it lets go of owner.
Steinberg::IPlugView* MakeEditorView(igraphics::IGEditorDelegate& delegate, Steinberg::FUnknown* owner,
                                     std::function<void()> onDestroyed = {});
}
