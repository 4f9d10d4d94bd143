// PowerLossFs: the power-loss variant of the fault-injecting file systems.
// In front of another file system it keeps, for every file written through
// it, what is on the disk for sure: the content the file had when it was
// last synced (or when it was first opened for writing; a new file: empty).
// cut() puts every such file back to that content, as a power loss leaves
// it: every write since the file's last sync is lost.  Names (creates,
// renames, removes) count as on the disk at once, the worst case for what a
// name promises: a file that is there with nothing synced in it.
//
// cut_at(n) makes the n-th change operation (write, sync, rename, remove,
// truncate, create) from now on the moment of the power loss: it is not
// done, cut() runs and the process ends at once with kPowerCutExitCode.
//
// One process's view: a file another process writes meanwhile is not kept
// (the harness cuts power in single-process runs).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/file.h"

namespace plat {

// The exit code of a process whose power was cut (that of the other
// crash injections).
inline constexpr int kPowerCutExitCode = 86;

class PowerLossFs final : public FileSystem {
 public:
  explicit PowerLossFs(FileSystem& base = posix_fs()) : base_(base) {}

  // The n-th change operation from now on cuts the power (0: never).
  void cut_at(int n) {
    target_ = n;
    seen_ = 0;
  }
  // Change operations seen since cut_at.
  int seen() const { return seen_; }
  // Puts every file written through here back to its synced content.
  void cut();

  // Called before each change operation: cuts the power when it is the one.
  void step();
  // The synced content of file `f` is now what it holds.
  void synced(File& f);

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override;
  Status scratch(const std::string& folder, std::string_view stem, std::string_view suffix,
                 std::unique_ptr<File>* out) override;
  Status unnamed(const std::string& folder, std::unique_ptr<File>* out) override;
  Status rename(const std::string& from, const std::string& to, bool replace) override;
  Status remove(const std::string& path) override;
  Status make_dir(const std::string& path) override;
  Status sync_dir(const std::string& folder) override;
  Status stat(const std::string& path, FileInfo* out) override { return base_.stat(path, out); }
  Status list(const std::string& folder, std::vector<std::string>* names) override {
    return base_.list(folder, names);
  }
  bool writable(const std::string& path) override { return base_.writable(path); }

 private:
  struct Durable {
    std::string path;     // its name now (renames follow it)
    std::string content;  // as last synced
  };
  // Starts keeping the synced content of the open file `f` (`fresh`: a
  // file just made, nothing of it synced).
  void track(File& f, bool fresh);
  std::unique_ptr<File> wrap(std::unique_ptr<File> f, bool fresh);

  FileSystem& base_;
  std::map<uint64_t, Durable> durable_;  // by the file's inode
  int target_ = 0;
  int seen_ = 0;
};

}  // namespace plat
