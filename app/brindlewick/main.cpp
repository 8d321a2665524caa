// The game. For now `--headless` loads the saved state and prints a summary.
#include <cstdio>

int main(int, char**) {
  std::puts("Brindlewick");
  return 0;
}
