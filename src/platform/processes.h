// The process table of the machine, read from /proc, and the kernel's
// version.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plat {

struct ProcessInfo {
  int pid = 0;
  std::string exe;   // executable path, "" when it cannot be read
  std::string name;  // short command name
};

// Every process, in id order.
std::vector<ProcessInfo> list_processes();
// The executable path of a process, nullopt when it is gone or unreadable.
std::optional<std::string> process_exe(int pid);
// The parent's id, nullopt when the process is not found.
std::optional<int> parent_pid(int pid);
bool process_alive(int pid);

// Runs `program` with the arguments `args`, each handed over as it is (no
// shell reads them), and waits for it.  A program without "/" is searched
// on PATH.  Standard input and output are /dev/null, so the program never
// writes over the screen.  Answers its exit code (128 + signal when a
// signal ended it), nullopt when it could not be started.
std::optional<int> run_program(const std::string& program, const std::vector<std::string>& args);
// The running kernel: its name ("Linux"), release text and the first two
// numbers of the release.
struct KernelVersion {
  std::string name, release;
  int major = 0, minor = 0;
};
KernelVersion kernel_version();

}  // namespace plat
