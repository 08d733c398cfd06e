// SPDX-License-Identifier: MIT
// The utility the launch benchmark starts: statically linked, its first and
// only work is one byte on descriptor 9, which the benchmark holds open on a
// FIFO for every process it starts. So the launch is what is measured.
#include <unistd.h>

int main() { return ::write(9, "s", 1) == 1 ? 0 : 1; }
