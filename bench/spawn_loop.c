/* The reference launcher: starts a program N times with posix_spawn and
 * waits for each, as a plain C program does. Usage: spawn_loop N PROGRAM */
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: spawn_loop N PROGRAM\n");
    return 2;
  }
  long n = strtol(argv[1], NULL, 10);
  char* child[] = {argv[2], NULL};
  for (long i = 0; i < n; ++i) {
    pid_t pid;
    int status;
    if (posix_spawn(&pid, argv[2], NULL, NULL, child, environ) != 0) return 1;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}
