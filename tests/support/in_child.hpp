#pragma once
// POSIX only: a piece of a test run in a child process under a time limit, for calls that, when
// they go wrong, wait forever or read without end. The test then fails with the reason instead
// of hanging until the suite's limit (or filling memory meanwhile).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace velmora::testing_support {

// The text `body` returns in a child process that the system ends after `seconds`; where the
// child did not end that way, a text in angle brackets that says why.
inline std::string in_child_within(unsigned seconds, const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "<no pipe: " + std::string(std::strerror(errno)) + ">";
  const pid_t child = ::fork();
  if (child < 0) return "<no child: " + std::string(std::strerror(errno)) + ">";
  if (child == 0) {
    ::close(out[0]);
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(seconds);
    const std::string text = body();
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(3);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return "<did not end within " + std::to_string(seconds) + " s>";
  if (WIFSIGNALED(status)) return "<ended by signal " + std::to_string(WTERMSIG(status)) + ">";
  if (WEXITSTATUS(status) != 0) return "<exit status " + std::to_string(WEXITSTATUS(status)) + ">";
  return text;
}

}  // namespace velmora::testing_support
