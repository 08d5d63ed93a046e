#include "tessview/platform/driver_crash_guard.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ucontext.h>
#include <unistd.h>

// The linker's bounds of the code of the program or module this is linked
// into (from its ELF header to the end of its text): tessview's own, with
// its static libraries. Drivers, libc and JIT-compiled shaders lie outside.
extern "C" const char __ehdr_start[];
extern "C" const char etext[];

namespace tessview {

const char kDriverCrashLine[] =
    "tessview: the driver crashed (signal %d) while drawing your stages";

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction previous[kSignalCount];
int depth = 0;

// The faulting instruction's address; 0 where this machine's context is not
// known here (then the fault counts as the driver's).
uintptr_t faultAddress(void* context) {
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

bool inOwnCode(uintptr_t at) {
  return at >= reinterpret_cast<uintptr_t>(__ehdr_start) && at < reinterpret_cast<uintptr_t>(etext);
}

// Only write(2), sigaction, raise and _exit: all async-signal-safe.
void onFault(int signal, siginfo_t* info, void* context) {
  const bool sent = info->si_code <= 0; // by kill, raise or sigqueue
  if (sent || inOwnCode(faultAddress(context))) {
    for (int i = 0; i < kSignalCount; ++i)
      if (kSignals[i] == signal)
        sigaction(signal, &previous[i], nullptr);
    // A fault repeats on return, now to the handler before; a sent signal
    // is sent again.
    if (sent)
      raise(signal);
    return;
  }
  char line[sizeof kDriverCrashLine + 8];
  size_t n = 0;
  for (const char* c = kDriverCrashLine; *c; ++c) {
    if (c[0] == '%' && c[1] == 'd') {
      char digits[12];
      int count = 0;
      for (int value = signal; value > 0 && count < 12; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
      while (count > 0)
        line[n++] = digits[--count];
      ++c;
    } else {
      line[n++] = *c;
    }
  }
  line[n++] = '\n';
  ssize_t ignored = write(STDERR_FILENO, line, n);
  (void)ignored;
  _exit(1);
}

} // namespace

DriverCrashGuard::DriverCrashGuard() {
  if (depth++ > 0)
    return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &action, &previous[i]);
}

DriverCrashGuard::~DriverCrashGuard() {
  if (--depth > 0)
    return;
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &previous[i], nullptr);
}

} // namespace tessview
