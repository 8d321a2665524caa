#pragma once
// The browser's WebGL 2 through emscripten's OpenGL ES 3.0 headers, where the desktop
// build loads its functions through libepoxy.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
