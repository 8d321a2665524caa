// The browser's window installs no colour glyph source: the colour emoji font alone is 10 MB,
// more than the rest of the download. With no source the interface paints its icons as badges,
// the same rule a program without a window follows.
#include "engine/render/ColourGlyphs.h"

namespace bw {
void UseColourEmoji() {}
}  // namespace bw
