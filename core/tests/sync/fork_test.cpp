#include "sync/fork.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace talix::sync {
namespace {

// Runs child() in a forked child and returns its exit status (child() returns it).
template <class Child>
int status_of_forked(Child child) {
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ForkSafeMutex, ExcludesWhileHeldInOneProcess) {
  ForkSafeMutex mutex;
  ASSERT_TRUE(mutex.try_lock());
  EXPECT_FALSE(mutex.try_lock());
  mutex.unlock();
  const std::lock_guard lock(mutex);
  std::thread other([&] { EXPECT_FALSE(mutex.try_lock()); });
  other.join();
}

TEST(ForkSafeMutex, AHolderCutOffByAForkDoesNotHoldItInTheChild) {
  ForkSafeMutex mutex;
  std::mutex step;
  step.lock();
  std::thread holder([&] {
    const std::lock_guard lock(mutex);
    const std::lock_guard wait_for_the_fork(step);
  });
  while (mutex.try_lock()) mutex.unlock();  // until the holder has it
  const std::uint64_t forks = fork_count();
  EXPECT_EQ(status_of_forked([&] {
              if (fork_count() != forks + 1) return 1;
              mutex.lock();
              mutex.unlock();
              return mutex.try_lock() ? 0 : 2;
            }),
            0);
  EXPECT_FALSE(mutex.try_lock());  // the parent's holder still has it
  EXPECT_EQ(fork_count(), forks);
  step.unlock();
  holder.join();
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
}  // namespace talix::sync
