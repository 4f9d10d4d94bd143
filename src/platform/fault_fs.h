// FaultyFs: a file system in front of another that makes the n-th
// operation of the chosen kinds fail with EIO (once), for tests that prove
// every step of a write survives a failure.
//
// A fault loop runs an operation with n = 1, 2, ... until `fired()` is
// false: the operation then ran to its end without meeting the fault, so
// every step that could fail has failed once.
//
// Its power-loss variant, PowerLossFs (power_loss_fs.h), keeps only what
// was synced and cuts the power at a chosen operation.
//
//   plat::FaultyFs faults;
//   plat::ScopedFs use(faults);     // before the files are opened
//   for (int n = 1;; ++n) {
//     faults.fail_nth(n);
//     Status s = operation();
//     if (!faults.fired()) break;   // ran to the end
//     ... check the old state survived and `s` reports the failure ...
//   }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace plat {

class FaultyFs final : public FileSystem {
 public:
  enum Op : unsigned {
    kWrite = 1,      // write_at
    kSync = 2,       // sync of a file or a folder
    kRename = 4,
    kRemove = 8,
    kTruncate = 16,
    kLock = 32,      // lock (not unlock)
    kCreate = 64,    // open that may create, scratch, unnamed, make_dir
    kChanges = kWrite | kSync | kRename | kRemove | kTruncate,
    kAll = kChanges | kLock | kCreate,
  };

  explicit FaultyFs(FileSystem& base = posix_fs()) : base_(base) {}

  // The `n`-th operation of the kinds in `ops` from now on fails with EIO;
  // 0 switches it off.  Counting restarts.
  void fail_nth(int n, unsigned ops = kChanges);
  // Only the operations on files of this name (the last part of the path,
  // in any case) count; "" (the default) counts every file.
  void only_file(std::string name) { only_ = std::move(name); }
  // Whether the chosen operation came (and failed) since `fail_nth`.
  bool fired() const { return fired_; }
  // Operations of the chosen kinds seen since `fail_nth`.
  int seen() const { return seen_; }

  // Every write that reached the file system below since this one was
  // made: where it began and how many bytes it held.
  struct Write {
    int64_t at = 0;
    size_t bytes = 0;
  };
  const std::vector<Write>& writes() const { return writes_; }
  void wrote(int64_t at, size_t bytes) { writes_.push_back({at, bytes}); }

  // True when this operation (on `path`) is the one to fail.
  bool hit(Op op, const std::string& path);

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
  std::unique_ptr<File> wrap(std::unique_ptr<File> f);

  FileSystem& base_;
  unsigned ops_ = 0;
  int target_ = 0;
  int seen_ = 0;
  bool fired_ = false;
  std::string only_;
  std::vector<Write> writes_;
};

}  // namespace plat
