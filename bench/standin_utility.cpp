// The utility the launch benchmark starts: it reports its start on the FIFO
// named by KX_BENCH_FIFO and ends. Small, so the launch is what is measured.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

int main() {
  const char* fifo = std::getenv("KX_BENCH_FIFO");
  if (!fifo) return 1;
  const int fd = ::open(fifo, O_WRONLY);
  return ::write(fd, "s", 1) == 1 ? 0 : 1;
}
