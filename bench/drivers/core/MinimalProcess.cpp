// The floor of driver_phonebook_read_bench's process start and exit: a C++
// program that loads the C++ runtime, as the reader does, prints its start
// on the steady clock and ends. Nothing of the program's is in it.
#include <chrono>
#include <cstdio>

int main() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  return 0;
}
