/*
 * Runs a command in a forked child with its output and error merged into one pipe, reads
 * everything, then reaps the child.
 */
#include "support/ProcessRunner.h"

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

std::pair<int, std::string> runCommand(const std::vector<std::string>& command) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    // 127 is the status the caller sees when execvp itself fails.
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  // Draining to end of file before waitpid keeps a child with large output from blocking on a full
  // pipe.
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}
