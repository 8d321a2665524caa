#pragma once
// The browser's WebGL 2 through emscripten's OpenGL ES 3.0 headers, where the desktop
// build loads its functions through libepoxy.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
// Desktop OpenGL's switch for multisampling, named by code that only sets it when the context
// is not OpenGL ES (WebGL multisamples whenever the canvas asks for it).
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
