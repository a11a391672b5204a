// Running a built program of ours as a child process, for end-to-end tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"

namespace tolvenek {

// Starts `argv` (argv[0] is the program's path) with standard output and error
// going to the files `out` and `err`, in `folder` unless it is empty, with each
// variable of `env` set. Returns the child's pid, or -1 when none could start.
inline pid_t StartProgram(std::vector<std::string> argv, const std::filesystem::path& folder,
                          const std::filesystem::path& out, const std::filesystem::path& err,
                          const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

// What WaitForProgram gives for a child that outlived its time: it was killed.
constexpr int kProgramTimedOut = -2;

// The child's exit code, or 128 plus the signal that ended it; -1 for no child.
// A child still running after `timeout` is killed (kProgramTimedOut), so a
// program that hangs fails its test instead of holding the suite.
inline int WaitForProgram(pid_t pid,
                          std::chrono::milliseconds timeout = std::chrono::minutes(5)) {
  if (pid < 0) return -1;
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return kProgramTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct ProgramRun {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `argv` as StartProgram does and waits for it, its output captured.
inline ProgramRun RunProgram(const std::vector<std::string>& argv,
                             const std::filesystem::path& folder = {},
                             const std::vector<std::pair<std::string, std::string>>& env = {},
                             std::chrono::milliseconds timeout = std::chrono::minutes(5)) {
  const TempFolder capture("tolvenek-capture");
  const std::filesystem::path out = capture / "out";
  const std::filesystem::path err = capture / "err";
  ProgramRun run;
  run.exit_code = WaitForProgram(StartProgram(argv, folder, out, err, env), timeout);
  run.out = ReadBytes(out);
  run.err = ReadBytes(err);
  return run;
}

}  // namespace tolvenek
