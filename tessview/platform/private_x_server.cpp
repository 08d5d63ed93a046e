#include "tessview/platform/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace tessview {

namespace {

// A close-on-exec pipe whose ends are both 3 or above: with standard input
// and output closed, pipe() hands out 0 and 1, and the child's /dev/null on
// them would replace the end Xvfb writes to.
bool makePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return false;
  for (int i = 0; i < 2; ++i)
    if (fds[i] < 3) {
      const int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
      ::close(fds[i]);
      fds[i] = moved;
    }
  if (fds[0] >= 0 && fds[1] >= 0)
    return true;
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0)
      ::close(fds[i]);
  return false;
}

// A field of an Xauthority entry: its length in two bytes, high byte first,
// then its bytes.
void appendField(std::string& entry, const std::string& bytes) {
  entry += static_cast<char>(bytes.size() >> 8);
  entry += static_cast<char>(bytes.size() & 0xff);
  entry += bytes;
}

} // namespace

bool PrivateXServer::writeCookie(std::string& error) {
  char cookie[16];
  ssize_t got = -1;
  do
    got = ::getrandom(cookie, sizeof cookie, 0);
  while (got < 0 && errno == EINTR);
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessview-x.XXXXXX";
  if (got != static_cast<ssize_t>(sizeof cookie) || !::mkdtemp(&path[0])) {
    error = "cannot make a cookie for a private X server";
    return false;
  }
  folder = path; // mkdtemp makes it 0700
  cookieFile = folder + "/Xauthority";
  // One entry: family FamilyWild (0xffff) with no address and no display
  // number, so it serves whatever number Xvfb picks.
  std::string entry = "\xff\xff";
  appendField(entry, "");
  appendField(entry, "");
  appendField(entry, "MIT-MAGIC-COOKIE-1");
  appendField(entry, std::string(cookie, sizeof cookie));
  const int fd = ::open(cookieFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written =
      fd >= 0 && ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  if (fd >= 0 && ::close(fd) != 0)
    written = false;
  if (!written)
    error = "cannot write the cookie file " + cookieFile;
  return written;
}

void PrivateXServer::removeCookie() {
  if (!cookieFile.empty())
    ::unlink(cookieFile.c_str());
  if (!folder.empty())
    ::rmdir(folder.c_str());
  cookieFile.clear();
  folder.clear();
}

bool PrivateXServer::start(int timeoutMs, std::string& error,
                           const std::vector<std::string>& arguments) {
  stop();
  if (!writeCookie(error)) {
    removeCookie();
    return false;
  }
  int fds[2];
  if (!makePipe(fds)) {
    removeCookie();
    error = "cannot make a pipe for Xvfb";
    return false;
  }
  std::vector<std::string> words = {"Xvfb",    "-displayfd", std::to_string(fds[1]),
                                    "-auth",   cookieFile,   "-nolisten",
                                    "tcp",     "-screen",    "0",
                                    "64x64x24"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(&word[0]);
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    removeCookie();
    error = "cannot start Xvfb";
    return false;
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
      ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (null > 2)
      ::close(null);
    ::fcntl(fds[1], F_SETFD, 0); // Xvfb's end stays open across exec
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);

  // Xvfb writes its display number and a line feed once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool done = false;
  while (!done) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p = {fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      break;
    char c;
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n <= 0)
      break; // Xvfb ended (or was never found)
    if (c == '\n')
      done = !number.empty();
    else if (c >= '0' && c <= '9')
      number += c;
  }
  ::close(fds[0]);
  if (!done) {
    stop();
    error = "could not start a private X server (is Xvfb installed?)";
    return false;
  }
  name = ":" + number;
  return true;
}

void PrivateXServer::stop() {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  pid = -1;
  name.clear();
  removeCookie();
}

} // namespace tessview
