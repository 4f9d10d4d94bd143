// The set-up the FK benchmarks share: the work folder as installation root
// and current folder, a headless console, and every routine of the system
// registered by name.  Keep the returned object alive for the whole run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/headless_backend.h"
#include "fk/shell/register_all.h"
#include "platform/paths.h"

namespace bench {

class FkSession {
 public:
  explicit FkSession(const std::string& dir) {
    auto backend = std::make_unique<con::HeadlessBackend>();
    input_ = backend.get();
    console_ = std::make_unique<con::Console>(std::move(backend));
    std::filesystem::create_directories(dir + "/DANE");
    plat::set_install_root(dir);
    std::filesystem::current_path(dir);
    con::set_active_console(console_.get());
    fk::register_everything();
  }
  ~FkSession() { con::set_active_console(nullptr); }
  FkSession(const FkSession&) = delete;
  FkSession& operator=(const FkSession&) = delete;

  // The key script of the console.
  con::HeadlessBackend& input() { return *input_; }

 private:
  con::HeadlessBackend* input_ = nullptr;
  std::unique_ptr<con::Console> console_;
};

}  // namespace bench
