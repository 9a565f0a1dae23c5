/* The reference writer of bench/echo_file.sh: COUNT lines "a line of text\r\n",
 * each with one write(2) to standard output, or with
 * FILE: each line opened for appending, written and closed, as a C program
 * appends to a log. Usage: write_lines COUNT [FILE] */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: write_lines COUNT [FILE]\n");
    return 2;
  }
  long count = strtol(argv[1], NULL, 10);
  static const char line[] = "a line of text\r\n";
  const size_t length = sizeof line - 1;
  for (long n = 1; n <= count; ++n) {
    int fd = 1;
    if (argc == 3 && (fd = open(argv[2], O_WRONLY | O_APPEND | O_CLOEXEC)) < 0) return 1;
    if (write(fd, line, length) != (ssize_t)length) return 1;
    if (argc == 3) close(fd);
  }
  return 0;
}
