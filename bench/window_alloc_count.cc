// Counts the windowed game's heap allocations frame by frame, from outside the program:
// bench_window_frame.sh builds this into a library it preloads (LD_PRELOAD). A frame ends
// at each swap of the window's buffers (SDL_GL_SwapWindow, taken over here and passed
// on). Counted on the thread that swaps (the game's): every operator new, which is the
// game's own C++ allocations, and every malloc, calloc and realloc, which adds the C
// libraries' and the OpenGL driver's. At exit the counts go to BW_ALLOC_FILE as JSON:
// {"newPerFrame": [...], "mallocPerFrame": [...]}.
// BW_ALLOC_TRACE=N (with BW_ALLOC_FROM=frame, 600 by default) prints the call stacks of
// the first N operator new calls from that frame on to stderr; `addr2line -Cfe PROGRAM
// OFFSET` names the frames ("PROGRAM(+OFFSET)") of a build with symbols.
// The file is .cc so that the bench folder's *.cpp programs leave it out.
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {

constexpr int kMaxFrames = 200000;
// Static storage: the counter itself must not allocate.
long g_new[kMaxFrames];
long g_malloc[kMaxFrames];
int g_frame = 0;
long g_traceLeft = -1;  // -1: not read from the environment yet
long g_traceFrom = 600;
thread_local bool t_game = false;  // the thread that swaps
thread_local bool t_inside = false;

void Trace() {
  if (g_traceLeft < 0) {
    const char* n = std::getenv("BW_ALLOC_TRACE");
    const char* from = std::getenv("BW_ALLOC_FROM");
    g_traceLeft = n ? std::atol(n) : 0;
    if (from) g_traceFrom = std::atol(from);
  }
  if (g_traceLeft == 0 || g_frame < g_traceFrom || t_inside) return;
  --g_traceLeft;
  t_inside = true;
  void* stack[24];
  const int depth = backtrace(stack, 24);
  char line[64];
  const int len = std::snprintf(line, sizeof line, "-- frame %d\n", g_frame);
  if (write(2, line, static_cast<std::size_t>(len)) < 0) {
  }
  backtrace_symbols_fd(stack + 2, depth - 2, 2);
  t_inside = false;
}

void CountNew() {
  if (!t_game || g_frame >= kMaxFrames) return;
  ++g_new[g_frame];
  Trace();
}
void CountMalloc() {
  if (t_game && g_frame < kMaxFrames) ++g_malloc[g_frame];
}

void* New(std::size_t n) {
  CountNew();
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* NewAligned(std::size_t n, std::align_val_t a) {
  CountNew();
  void* p = nullptr;
  if (posix_memalign(&p, static_cast<std::size_t>(a), n ? n : 1) != 0) throw std::bad_alloc();
  return p;
}

struct Writer {
  ~Writer() {
    const char* file = std::getenv("BW_ALLOC_FILE");
    if (!file) return;
    std::FILE* out = std::fopen(file, "w");
    if (!out) return;
    const int frames = g_frame < kMaxFrames ? g_frame : kMaxFrames;
    std::fputs("{\"newPerFrame\": [", out);
    for (int i = 0; i < frames; ++i) std::fprintf(out, i ? ", %ld" : "%ld", g_new[i]);
    std::fputs("], \"mallocPerFrame\": [", out);
    for (int i = 0; i < frames; ++i) std::fprintf(out, i ? ", %ld" : "%ld", g_malloc[i]);
    std::fputs("]}\n", out);
    std::fclose(out);
  }
} g_writer;

}  // namespace

extern "C" {

void* malloc(std::size_t n) {
  CountMalloc();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  CountMalloc();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  CountMalloc();
  return __libc_realloc(p, n);
}

// The frame's end: the counts move on to the next frame.
void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  t_game = true;
  real(window);
  if (g_frame < kMaxFrames) ++g_frame;
}

}  // extern "C"

void* operator new(std::size_t n) { return New(n); }
void* operator new[](std::size_t n) { return New(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return New(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void* operator new(std::size_t n, std::align_val_t a) { return NewAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return NewAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
