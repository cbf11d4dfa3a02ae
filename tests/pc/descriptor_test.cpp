// The owned descriptor and the retry after an interrupted system call.

#include "pc/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>
#include <utility>

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read = pc::OwnedDescriptor(fds[0]);
    write = pc::OwnedDescriptor(fds[1]);
  }
  pc::OwnedDescriptor read;
  pc::OwnedDescriptor write;
};

static_assert(!std::is_copy_constructible_v<pc::OwnedDescriptor>);
static_assert(std::is_nothrow_move_constructible_v<pc::OwnedDescriptor>);
static_assert(std::is_nothrow_move_assignable_v<pc::OwnedDescriptor>);
static_assert(std::is_nothrow_destructible_v<pc::OwnedDescriptor>);

TEST(OwnedDescriptor, ClosesWhatItHoldsWhenItGoesAndOnReset) {
  int fd = -1;
  {
    Pipe pipe;
    fd = pipe.read.get();
    EXPECT_TRUE(IsOpen(fd));
    const int other = pipe.write.get();
    pipe.write.Reset();
    EXPECT_FALSE(IsOpen(other));
    EXPECT_FALSE(pipe.write.valid());
  }
  EXPECT_FALSE(IsOpen(fd));
}

TEST(OwnedDescriptor, MoveHandsTheDescriptorOnAndClosesTheOneReplaced) {
  Pipe pipe;
  const int readFd = pipe.read.get();
  const int writeFd = pipe.write.get();
  pc::OwnedDescriptor moved(std::move(pipe.read));
  EXPECT_FALSE(pipe.read.valid());
  EXPECT_EQ(moved.get(), readFd);
  moved = std::move(pipe.write);
  EXPECT_FALSE(IsOpen(readFd));
  EXPECT_TRUE(IsOpen(writeFd));
  EXPECT_EQ(moved.get(), writeFd);
  pc::OwnedDescriptor& same = moved;
  moved = std::move(same);
  EXPECT_TRUE(IsOpen(writeFd)) << "a move onto itself keeps the descriptor";
}

TEST(OwnedDescriptor, ReleaseKeepsItOpenAndClosingLeavesErrnoAlone) {
  Pipe pipe;
  const int fd = pipe.read.Release();
  EXPECT_FALSE(pipe.read.valid());
  EXPECT_TRUE(IsOpen(fd));
  pipe.read.Reset(fd);
  errno = ENOSPC;
  pipe.read.Reset();
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(IsOpen(fd));
}

TEST(RetryOnInterrupt, CallsAgainOnlyAfterEintr) {
  int calls = 0;
  const int result = pc::RetryOnInterrupt([&] {
    errno = ++calls < 3 ? EINTR : 0;
    return calls < 3 ? -1 : 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(calls, 3);

  calls = 0;
  const ssize_t failed = pc::RetryOnInterrupt([&] {
    ++calls;
    errno = EBADF;
    return ssize_t{-1};
  });
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(calls, 1);
}

void NoteSignal(int) {}

// A blocking read that a signal interrupts (the handler installed without SA_RESTART, as the door's
// own are) is made again and gets the byte that comes after.
TEST(RetryOnInterrupt, ReadInterruptedBySignalGetsTheByteAfter) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  Pipe pipe;
  std::atomic<bool> interrupted = false;
  const pthread_t reader = pthread_self();
  std::thread signaller([&] {
    while (!interrupted) {
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const char byte = 'k';
    EXPECT_EQ(write(pipe.write.get(), &byte, 1), 1);
  });
  char got = 0;
  const ssize_t n = pc::RetryOnInterrupt([&] {
    const ssize_t result = read(pipe.read.get(), &got, 1);
    if (result == -1 && errno == EINTR) interrupted = true;
    return result;
  });
  signaller.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(got, 'k');
  EXPECT_TRUE(interrupted);
}

}  // namespace
