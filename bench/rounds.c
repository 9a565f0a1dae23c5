/* Paired whole-process timing, the commands in turn: each round starts every
 * command once, one after the other, the order rotated by one every round,
 * and times each from its start to the end of its wait. A machine's speed
 * drifts by more than the differences measured within the seconds that all
 * runs of one command take; round by round, every command sees the same
 * drift, and time[i] of each command comes from the same round i.
 * Every command runs on the first processor this program may use (a start
 * on another one would add the wake-up of an idle processor, which varies
 * more than a short program's start-up), with standard input /dev/null and
 * standard output to OUTPUT (opened once, as a shell's redirection of a
 * whole loop does). A command is split at blanks (with the shell's quoting)
 * and found through PATH.
 * A command that cannot be started or exits with a status other than 0
 * ends the run. Writes the times in seconds, warm-up rounds left out, to
 * JSON as {"results":[{"command":NAME,"times":[...]},...]}.
 * Usage: rounds RUNS WARMUP OUTPUT JSON NAME COMMAND [NAME COMMAND]... */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* The words of a command, NULL after the last: split at blanks, with the
 * shell's quoting (a backslash, '...' and "...") so that a caller can pass
 * words that hold blanks or quotes, as printf %q writes them. */
static char** Words(const char* command) {
  size_t length = strlen(command);
  char* text = malloc(length + 1);
  char** words = calloc(length / 2 + 2, sizeof(char*));
  if (!text || !words) return NULL;
  size_t count = 0;
  char* to = text;
  const char* from = command;
  while (*from) {
    while (*from == ' ' || *from == '\t' || *from == '\n') ++from;
    if (!*from) break;
    words[count++] = to;
    for (char quote = 0; *from && (quote || (*from != ' ' && *from != '\t' && *from != '\n'));
         ++from) {
      if (quote == '\'' && *from == '\'')
        quote = 0;
      else if (quote == '\'')
        *to++ = *from;
      else if (*from == '\\' && from[1] && (!quote || strchr("\"\\$`", from[1])))
        *to++ = *++from;
      else if (*from == quote)
        quote = 0;
      else if (!quote && (*from == '\'' || *from == '"'))
        quote = *from;
      else
        *to++ = *from;
    }
    *to++ = 0;
  }
  return count ? words : NULL;
}

/* One run with standard input `in` and output `out`; its time in seconds,
 * or -1 when it did not start or did not exit 0. */
static double TimeOne(char** words, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  double start = Now();
  pid_t pid;
  int status;
  int failed = posix_spawnp(&pid, words[0], &actions, NULL, words, environ);
  if (!failed)
    failed = waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status);
  double end = Now();
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : end - start;
}

static void UseFirstProcessor(void) {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &cpus)) {
      CPU_ZERO(&cpus);
      CPU_SET(cpu, &cpus);
      sched_setaffinity(0, sizeof cpus, &cpus);
      return;
    }
}

/* A name as a JSON string. */
static void WriteName(FILE* json, const char* name) {
  fputc('"', json);
  for (const char* c = name; *c; ++c) {
    if (*c == '"' || *c == '\\')
      fprintf(json, "\\%c", *c);
    else if ((unsigned char)*c < 0x20)
      fprintf(json, "\\u%04x", *c);
    else
      fputc(*c, json);
  }
  fputc('"', json);
}

int main(int argc, char** argv) {
  if (argc < 7 || argc % 2 != 1) {
    fprintf(stderr, "usage: rounds RUNS WARMUP OUTPUT JSON NAME COMMAND [NAME COMMAND]...\n");
    return 2;
  }
  long runs = strtol(argv[1], NULL, 10), warmup = strtol(argv[2], NULL, 10);
  const char *output = argv[3], *json_file = argv[4];
  int count = (argc - 5) / 2;
  const char** names = calloc((size_t)count, sizeof(char*));
  char*** commands = calloc((size_t)count, sizeof(char**));
  double* times = calloc((size_t)(count * (runs > 0 ? runs : 1)), sizeof(double));
  if (runs < 1 || warmup < 0 || !names || !commands || !times) return 2;
  for (int k = 0; k < count; ++k) {
    names[k] = argv[5 + 2 * k];
    commands[k] = Words(argv[6 + 2 * k]);
    if (!commands[k]) {
      fprintf(stderr, "rounds: the command of %s is empty\n", names[k]);
      return 2;
    }
  }
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) {
    perror("rounds");
    return 2;
  }
  UseFirstProcessor();
  for (long round = -warmup; round < runs; ++round) {
    for (int i = 0; i < count; ++i) {
      int k = (int)((round + warmup + i) % count);
      double t = TimeOne(commands[k], in, out);
      if (t < 0) {
        fprintf(stderr, "rounds: %s (%s) did not run and exit 0\n", names[k], argv[6 + 2 * k]);
        return 1;
      }
      if (round >= 0) times[k * runs + round] = t;
    }
  }
  FILE* json = fopen(json_file, "w");
  if (!json) {
    perror(json_file);
    return 2;
  }
  fputs("{\"results\":[", json);
  for (int k = 0; k < count; ++k) {
    fputs(k ? ",{\"command\":" : "{\"command\":", json);
    WriteName(json, names[k]);
    fputs(",\"times\":[", json);
    for (long round = 0; round < runs; ++round)
      fprintf(json, "%s%.9f", round ? "," : "", times[k * runs + round]);
    fputs("]}", json);
  }
  fputs("]}\n", json);
  return fclose(json) == 0 ? 0 : 2;
}
