// Settings files (.CFG typed text, .MEM variables) fail at every create,
// write, flush and rename in turn, to the end of the save: each failure is
// reported and the old file stays whole until the new one is in place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/temp_dir.h"
#include "frame/mem_file.h"
#include "frame/register_values.h"
#include "frame/typed_file.h"
#include "frame/typed_text.h"
#include "platform/fault_fs.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"

namespace frame {
namespace {

using xb::Value;

std::string content(const std::string& path) {
  std::string out;
  return plat::read_file(path, out) ? out : "<missing>";
}

TEST(SettingsFaults, EveryFailedStepIsReportedAndKeepsTheOldFile) {
  zv_test::TempDir dir;
  plat::set_install_root(dir.path());
  xb::memvar::clear_all();
  register_frame_values();
  int asked = 0;
  xb::routines::define("MYALERT", [&](xb::Args) { return ++asked, Value(2); });  // "Zaniechaj"
  xb::routines::define("ZAPRZ", [](xb::Args) { return Value(); });

  struct Case {
    const char* name;
    std::string path;
    bool tells_user;       // the .MEM save asks the user whether to repeat
    size_t files_after;    // files in the folder once saved
    std::function<bool()> save_old, save_new;
  };
  const std::string cfg = dir.file("USTAW.CFG"), mem = dir.file("FKMEM.MEM");
  const Case cases[] = {
      {"typed text", cfg, false, 1, [&] { return WRITEARRAY(cfg, Value("old")); },
       [&] { return WRITEARRAY(cfg, Value::array({Value(std::string(70000, 'n')), Value(1)})); }},
      {"variables", mem, true, 2,
       [&] {
         xb::memvar::make_public("MEMA") = Value("old");
         return VARSAVE(mem, "MEM*");
       },
       [&] {
         xb::memvar::make_public("MEMA") = Value(std::string(200, 'n'));
         return VARSAVE(mem, "MEM*");
       }},
  };
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& path = c.path;
    ASSERT_TRUE(c.save_old());
    const std::string old_bytes = content(path);
    ASSERT_TRUE(c.save_new());
    const std::string new_bytes = content(path);
    ASSERT_NE(old_bytes, new_bytes);
    int kept_old = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("failing operation " + std::to_string(n));
      ASSERT_LT(n, 100);
      ASSERT_TRUE(c.save_old());
      asked = 0;
      faults.fail_nth(n, plat::FaultyFs::kAll);
      bool saved = c.save_new();
      const bool fired = faults.fired();
      faults.fail_nth(0);
      if (!fired) {
        EXPECT_TRUE(saved);
        EXPECT_EQ(content(path), new_bytes);
        break;
      }
      EXPECT_FALSE(saved);
      if (c.tells_user) { EXPECT_EQ(asked, 1); }
      std::string now = content(path);
      EXPECT_TRUE(now == old_bytes || now == new_bytes);
      kept_old += now == old_bytes;
      EXPECT_EQ(plat::directory(dir.path() + "/*").size(), c.files_after);  // no temporary
    }
    EXPECT_GE(kept_old, 4);
  }
  xb::memvar::clear_all();
}

}  // namespace
}  // namespace frame
