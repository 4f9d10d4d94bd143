// The process table of the machine, read from /proc.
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

}  // namespace plat
