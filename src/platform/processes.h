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
// The moment the process started, in clock ticks since the boot (the 22nd
// field of /proc/<pid>/stat); with the id it names one process for good,
// as an id alone may be given to another process later.
std::optional<unsigned long long> process_start_time(int pid);

// A child started with a pipe on its standard input.
struct Child {
  int pid = 0;
  int input = -1;  // the write end of the pipe, closed on exec in the child
};
struct ChildSetup {
  std::string folder;    // the child's current folder, "" the parent's
  std::string terminal;  // device for standard output, "" the parent's
};
// Starts `argv` (argv[0] searched on PATH when it has no "/"), no shell
// reading the arguments; standard error goes to /dev/null.  nullopt when it
// could not be started (errno set).
std::optional<Child> start_child(const std::vector<std::string>& argv, const ChildSetup& setup = {});
// The exit code of a child that ended (128 + signal when a signal ended
// it), reaped; nullopt while it runs.  `wait` blocks until it ends.
std::optional<int> child_ended(int pid, bool wait = false);

// Runs `program` with the arguments `args`, each handed over as it is (no
// shell reads them), and waits for it.  A program without "/" is searched
// on PATH.  Standard input and output are /dev/null, so the program never
// writes over the screen.  Answers its exit code (128 + signal when a
// signal ended it), nullopt when it could not be started.
std::optional<int> run_program(const std::string& program, const std::vector<std::string>& args);
// The same, answering what the program wrote on its standard output
// (standard error discarded); nullopt when it could not be started or
// ended with another code than 0.
std::optional<std::string> program_output(const std::vector<std::string>& argv);

// Starts `program` with the arguments `args` (as run_program, no shell)
// and does not wait for it: the program runs on in a session of its own
// and is never left a zombie.  Answers 0 when it was started, else the
// errno of the failed start (a program not found: ENOENT).
int start_program(const std::string& program, const std::vector<std::string>& args);
// The running kernel: its name ("Linux"), release text and the first two
// numbers of the release.
struct KernelVersion {
  std::string name, release;
  int major = 0, minor = 0;
};
KernelVersion kernel_version();

// The processors this process may run on (its affinity, which a `taskset`
// or a container narrows), at least 1.
unsigned usable_cores();

}  // namespace plat
