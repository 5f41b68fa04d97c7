// RunWithVariable with posix_spawn.
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "support/ChildProcess.h"

// Starts the program with a copied environment in which one entry is replaced, then waits for that
// child and reduces the outcome to its exit status or -1. This process's own environment stays
// untouched.
extern char** environ;

namespace Tavix::Testing {

int RunWithVariable(const std::string& program, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  std::vector<std::string> environment{prefix + value};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind(prefix, 0) != 0) environment.emplace_back(*variable);
  }
  // These pointers refer into the strings of environment, so they are taken only once that vector
  // has stopped growing.
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string programPath(program);
  char* argv[] = {programPath.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace Tavix::Testing
