#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Thrown in place of the process's end while a guarded body runs.
struct RunEnded {
  int status;
};

bool g_guarded = false;

}  // namespace

// The record layer's _exit calls land here (linked with --wrap=_exit).
extern "C" [[noreturn]] void __real__exit(int status);
extern "C" [[noreturn]] void __wrap__exit(int status) {
  if (g_guarded) {
    g_guarded = false;
    throw RunEnded{status};
  }
  __real__exit(status);
}

namespace fuzz {

void start() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string dir = "/tmp/suite-fuzz-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr || ::chdir(dir.c_str()) != 0) {
    std::perror("fuzz working directory");
    std::abort();
  }
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, 1) < 0) std::abort();
  ::close(null);
  // No rec::init(): the fuzzer keeps its own interrupt handling.
}

void put_file(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t w = ::write(fd, data, size);
    if (w <= 0) std::abort();
    data += w;
    size -= static_cast<std::size_t>(w);
  }
  ::close(fd);
}

void run_guarded(const std::function<void()>& body) {
  g_guarded = true;
  try {
    body();
  } catch (const RunEnded& end) {
    if (end.status != 2) {
      std::fprintf(stderr, "the run ended with status %d\n", end.status);
      std::abort();
    }
  }
  g_guarded = false;
}

}  // namespace fuzz
