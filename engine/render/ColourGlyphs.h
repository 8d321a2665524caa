#pragma once
// The window's source of colour glyphs (Noto Color Emoji through FreeType) for the
// interface's icons. The window installs it before the interface's pictures are first
// made; a program without a window (headless play, the content checker) paints plain
// badges instead and never opens the 10 MB font.
namespace bw {
void UseColourEmoji();
}  // namespace bw
