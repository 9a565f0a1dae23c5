// Program execution on the host, called directly: the exit-code word, the
// DOS error codes of failed starts, and the signal exchange around a child.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_platform.h"
#include "tests/support/batrun_process.h"

namespace {

// Starts real shell children through a HostPlatform and checks what Execute returns against the
// word ChildReturnCode reports afterwards. Host owns one platform for a test, and its Execute
// packs a path and a command tail into the form the platform takes. The signal test also puts
// ExchangeVectors on both sides of each child. The last test does its starts in a forked process,
// because the system call filter it installs cannot be taken off again. Signal actions and the
// mask belong to the whole process, so the test that changes them restores them.
struct Host {
  HostPlatform* platform;
  Host() {
    setenv("BATRUN_CONSOLE", "headless", 1);
    platform = new HostPlatform({}, "/tmp/prog");
  }
  ~Host() { delete platform; }
  uint16_t Execute(const std::string& program, const std::string& tail) {
    // A DOS command tail is a length byte, the characters, and a carriage return that the length
    // leaves out: "/C exit 3" becomes 9, its nine characters, 0x0D. The length must fit in one
    // byte.
    std::vector<uint8_t> commandTail{static_cast<uint8_t>(tail.size())};
    commandTail.insert(commandTail.end(), tail.begin(), tail.end());
    commandTail.push_back('\r');
    ByteView path{reinterpret_cast<const uint8_t*>(program.data()),
                  static_cast<uint16_t>(program.size())};
    return platform->Execute(path, commandTail.data(), platform->memory.interpreterEnvironment);
  }
};

TEST(HostExecute, ExitCodeWordFromTheWaitStatus) {
  struct WordCase {
    const char* command;
    uint16_t word;
  };
  // A normal exit leaves the low eight bits of its code, so 300 (0x12C) gives 0x2C. INT and QUIT
  // both give 0x0100; the other signals here give 0x0200 plus their number, so KILL, 9, gives
  // 0x0209.
  const WordCase cases[] = {
      {"/C exit 3", 3},
      {"/c exit 300", 300 & 0xFF},
      {"/C kill -INT $$", 0x0100},
      {"/C kill -QUIT $$", 0x0100},
      {"/C kill -KILL $$", 0x0209},
      {"/C kill -TERM $$", 0x020F},
  };
  Host host;
  for (const WordCase& c : cases) {
    EXPECT_EQ(host.Execute("/bin/sh", c.command), kDosOk) << c.command;
    EXPECT_EQ(host.platform->ChildReturnCode(), c.word) << c.command;
  }
}

// Each child gets the environment as it is at its start: a host variable
// that did not fit the block reaches it until the script removes it.
TEST(HostExecute, EachChildGetsTheEnvironmentOfItsStart) {
  Host host;
  host.platform->memory.overflow.push_back("KEPT_ASIDE=1");
  // The quotes matter: with the variable gone, test still gets an empty string to compare and
  // exits 1, where a missing operand would be a usage error.
  const char* check = "/C test \"$KEPT_ASIDE\" = 1";
  EXPECT_EQ(host.Execute("/bin/sh", check), kDosOk);
  EXPECT_EQ(host.platform->ChildReturnCode(), 0);
  const char name[] = "KEPT_ASIDE";
  host.platform->MasterVariableRemoved(ByteView{reinterpret_cast<const uint8_t*>(name), 10});
  EXPECT_EQ(host.Execute("/bin/sh", check), kDosOk);
  EXPECT_EQ(host.platform->ChildReturnCode(), 1);
}

// The block's entries a child gets are those of the block now, whatever
// edited it: here the block rewritten in place, its entries moved, with
// nothing told to the platform.
TEST(HostExecute, AChildSeesTheBlockAsItIsNow) {
  setenv("EDITED_IN_PLACE", "a", 1);
  setenv("AFTER_IT", "1", 1);
  Host host;
  unsetenv("EDITED_IN_PLACE");
  unsetenv("AFTER_IT");
  EXPECT_EQ(host.Execute("/bin/sh", "/C test \"$EDITED_IN_PLACE$AFTER_IT\" = a1"), kDosOk);
  EXPECT_EQ(host.platform->ChildReturnCode(), 0);
  uint32_t size = 0;
  uint8_t* block =
      EnvironmentBlockAt(host.platform->memory, host.platform->memory.interpreterEnvironment, size);
  ASSERT_NE(block, nullptr);
  const std::string entries("EDITED_IN_PLACE=ab\0AFTER_IT=1\0", 31);
  ASSERT_GT(size, entries.size());
  std::memset(block, 0, size);
  std::memcpy(block, entries.data(), entries.size());
  EXPECT_EQ(host.Execute("/bin/sh", "/C test \"$EDITED_IN_PLACE$AFTER_IT\" = ab1"), kDosOk);
  EXPECT_EQ(host.platform->ChildReturnCode(), 0);
}

TEST(HostExecute, FailedStartsGiveDosErrorCodes) {
  TempDirectory directory;
  std::string plain = directory.work + "/plain", garbage = directory.work + "/garbage";
  directory.File("plain", "#!/bin/sh\n");
  directory.File("garbage", std::string("\x7f\x01\x02\x03", 4));
  // With the execute bit set, permission is no obstacle and the start fails on the file's
  // contents. The plain file gets no such bit here and stands for the denied case.
  chmod(garbage.c_str(), 0755);
  struct FailCase {
    std::string program;
    uint16_t error;
  };
  const FailCase cases[] = {
      {"", kDosFileNotFound},
      {directory.work + "/missing", kDosFileNotFound},
      {plain + "/below", kDosPathNotFound},
      {plain, kDosAccessDenied},
      {directory.work, kDosAccessDenied},
      {garbage, kDosBadFormat},
  };
  Host host;
  // Leaves a known 9 behind, so the loop can tell that a failed start does not touch the word of
  // the last child that ran.
  EXPECT_EQ(host.Execute("/bin/sh", "/C exit 9"), kDosOk);
  for (const FailCase& c : cases) {
    EXPECT_EQ(host.Execute(c.program, ""), c.error) << c.program;
    EXPECT_EQ(host.platform->ChildReturnCode(), 9) << "no child ran: " << c.program;
  }
}

void Handler(int) {}

TEST(HostExecute, ChildrenGetTheStartDispositionsAndBatrunKeepsItsOwn) {
  Host host;
  struct sigaction handled {
  }, ignored{}, previousTerm, previousPipe, seen;
  handled.sa_handler = Handler;
  ignored.sa_handler = SIG_IGN;
  // Installed as batrun installs its own: the start noted first.
  sigaction(SIGTERM, &handled, &previousTerm);  // caught by batrun
  // The action sigaction handed back is the one in force before the test's own, which is what a
  // child must get.
  NoteStartAction(SIGTERM, previousTerm);
  sigaction(SIGPIPE, &ignored, &previousPipe);  // ignored by batrun, not at its start
  NoteStartAction(SIGPIPE, previousPipe);
  struct Case {
    const char* command;
    uint16_t word;
  };
  // A child that inherited SIGPIPE ignored, or SIGUSR1 blocked, would
  // survive its own kill.
  sigset_t usr1, previousMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // With a null set this only reads the mask. It has to come before the blocking below, or the
  // mask restored at the end would still hold SIGUSR1.
  sigprocmask(SIG_BLOCK, nullptr, &previousMask);
  BlockSignalsKeepingStartMask(&usr1);  // blocked as batrun blocks its own
  const Case cases[] = {
      {"/C kill -TERM $$", 0x020F}, {"/C kill -PIPE $$", 0x020D}, {"/C kill -USR1 $$", 0x020A}};
  for (const Case& c : cases) {
    // The same call swaps both ways: this one puts the start's actions in place for the child, the
    // one after Execute brings batrun's back. An unpaired call would leave the next round
    // reversed.
    host.platform->ExchangeVectors();
    sigaction(SIGTERM, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, previousTerm.sa_handler);
    EXPECT_EQ(host.Execute("/bin/sh", c.command), kDosOk);
    EXPECT_EQ(host.platform->ChildReturnCode(), c.word) << c.command;
    host.platform->ExchangeVectors();
    sigaction(SIGTERM, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, Handler);
    sigaction(SIGPIPE, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, SIG_IGN);
  }
  sigaction(SIGTERM, &previousTerm, nullptr);
  sigaction(SIGPIPE, &previousPipe, nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

// From now on, a clone that shares memory without vfork's wait fails with
// EINVAL, as qemu's user mode makes it fail.
bool RefuseSharedChildrenWithoutTheWait() {
  constexpr uint32_t kFlagsTested = CLONE_VM | CLONE_VFORK;
  // Any call but clone jumps three ahead to the allow. For clone, the flags are masked to the two
  // tested: CLONE_VM alone skips the allow and gets EINVAL, while both together, or neither, pass.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kFlagsTested),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, CLONE_VM, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  // Without privileges, the kernel accepts a filter only after no-new-privileges is set, so the
  // order counts.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST(HostExecute, ProgramsStartWhereASharedChildWithoutTheWaitIsRefused) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!RefuseSharedChildrenWithoutTheWait()) _exit(77);
    Host host;
    // Two different exit codes in a row show that the second word is not left over from the first,
    // and a missing program must still report its own error.
    bool started =
        host.Execute("/bin/sh", "/C exit 3") == kDosOk && host.platform->ChildReturnCode() == 3 &&
        host.Execute("/bin/sh", "/C exit 4") == kDosOk && host.platform->ChildReturnCode() == 4 &&
        host.Execute("/no/such/program", "") == kDosFileNotFound;
    // Leaves without running the exit handlers or flushing the buffers copied from the test
    // process by fork.
    _exit(started ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Must be tested before the comparison below, which would count 77 as a failure.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
