/* Start-up as whole processes, both sides interleaved: each round starts
 * one program and then the other (the order swapped every round), each with
 * standard output to FILE (opened once, as a shell's redirection of the
 * whole loop does), and times it from the start to the end of its
 * wait. A start-up takes half a millisecond, and a machine's speed drifts by
 * more than the difference between the two within the seconds that a run of
 * one program after the other takes; round by round, both see the same drift.
 * Prints each median with its quartiles and the ratio of the first to the
 * second, with the quartiles of the rounds' own ratios as the spread. All
 * run on the first processor this program may use: a start on another one
 * would add the wake-up of an idle processor, which varies more than the
 * start-up itself.
 * Usage: start_pairs RUNS FILE LABEL NAME1 PROGRAM1 NAME2 PROGRAM2 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static int Ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* One start, standard output to `out`; its time in seconds, or -1. */
static double TimeOne(const char* program, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  char* argv[] = {(char*)program, NULL};
  double start = Now();
  pid_t pid;
  int status;
  int failed = posix_spawn(&pid, program, &actions, NULL, argv, environ);
  if (!failed)
    failed = waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status);
  double end = Now();
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : end - start;
}

static double Quantile(double* sorted, long n, double q) {
  return sorted[(long)(q * (double)(n - 1) + 0.5)];
}

int main(int argc, char** argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: start_pairs RUNS FILE LABEL NAME1 PROGRAM1 NAME2 PROGRAM2\n");
    return 2;
  }
  long runs = strtol(argv[1], NULL, 10), warmup = 5;
  const char *file = argv[2], *label = argv[3], *names[2] = {argv[4], argv[6]};
  const char* programs[2] = {argv[5], argv[7]};
  double* times[2] = {calloc((size_t)runs, sizeof(double)), calloc((size_t)runs, sizeof(double))};
  double* ratios = calloc((size_t)runs, sizeof(double));
  if (runs < 1 || !times[0] || !times[1] || !ratios) return 2;
  int out = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return 2;
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &cpus)) {
        CPU_ZERO(&cpus);
        CPU_SET(cpu, &cpus);
        sched_setaffinity(0, sizeof cpus, &cpus);
        break;
      }
  for (long round = -warmup; round < runs; ++round) {
    double t[2];
    for (int k = 0; k < 2; ++k) {
      int side = (int)((round + warmup + k) % 2);
      t[side] = TimeOne(programs[side], out);
      if (t[side] < 0) {
        fprintf(stderr, "start_pairs: %s did not run and exit 0\n", programs[side]);
        return 1;
      }
    }
    if (round < 0) continue;
    times[0][round] = t[0];
    times[1][round] = t[1];
    ratios[round] = t[0] / t[1];
  }
  for (int side = 0; side < 2; ++side) qsort(times[side], (size_t)runs, sizeof(double), Ascending);
  qsort(ratios, (size_t)runs, sizeof(double), Ascending);
  double median[2];
  printf("%s:", label);
  for (int side = 0; side < 2; ++side) {
    median[side] = Quantile(times[side], runs, 0.5);
    printf("%s %s %.3f ms (quartiles %.3f-%.3f)", side ? "," : "", names[side], median[side] * 1e3,
           Quantile(times[side], runs, 0.25) * 1e3, Quantile(times[side], runs, 0.75) * 1e3);
  }
  printf("; %s/%s = %.3f (rounds' ratios, quartiles %.3f-%.3f)\n", names[0], names[1],
         median[0] / median[1], Quantile(ratios, runs, 0.25), Quantile(ratios, runs, 0.75));
  return 0;
}
