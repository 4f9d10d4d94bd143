/*
 * Stress-tests a DBF table with three NTX indexes and a memo file by running operations in forked
 * child processes and interrupting them. Each trial restores the table from a template and forks
 * one or two children. The children report over one pipe and are released together through
 * another. The parent then kills child 0 after a random delay, or lets a crash point or a
 * simulated power cut stop it. After the children end, the parent reads the reports and reopens
 * the table to check that committed and original records survive, that no record appears twice,
 * that every index verifies and that no stray file is left. random_kill and power_cut first make
 * one uninterrupted run per op to measure its time or count its file operations.
 */
#include "harness.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "console/console.h"
#include "console/headless_backend.h"
#include "dbf/intent.h"
#include "dbf/ntx/ntx_file.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "platform/paths.h"
#include "platform/power_loss_fs.h"
#include "tables/alias_dict.h"
#include "tables/catalogue.h"
#include "tables/dbfopen.h"
#include "tables/register_tables.h"
#include "tables/table_open.h"
#include "tables/ui_bridge.h"
#include "xbase/builtins.h"
#include "xbase/cp852.h"
#include "xbase/eval/eval_builtins.h"
#include "xbase/memvar.h"
#include "xbase/routines.h"
#include "xbase/settings.h"

namespace crash_harness {

namespace fs = std::filesystem;

namespace {

// The work area number set in the descriptor and used for every areas->area lookup of the table
// under test.
constexpr int kArea = 502;
constexpr int kWork = 300;        // appends or updates of one child
constexpr int kCommitEvery = 25;  // exclusive children
// A child's ids are (who + 1) * kChildIds + i; for example, child 1's 25th append is 2,000,025.
// This keeps them apart from the template's ids 1..records.
constexpr uint32_t kChildIds = 1'000'000;
const char* const kData = "\\DANE\\";
// The files that make up the table. They are copied between the template and data folders, and any
// other file found in the data folder after a trial is a failure.
const std::set<std::string> kFamily = {"ROB.DBF", "ROB.DBT", "ROB1.NTX", "ROB2.NTX", "ROB3.NTX"};

// name_width 20 matches the template; regeneration uses width 24, so it has to change the file's
// structure.
tables::TableDesc descriptor(int name_width) {
  tables::TableDesc d;
  d.number = kArea;
  d.alias = "ROB";
  d.file = "ROB.DBF";
  d.fields = {tables::N("ID", 8), tables::C("NAME", name_width), tables::N("AMOUNT", 10, 2), tables::M("NOTE")};
  d.indexes = {{"ROB1.NTX", "ID"}, {"ROB2.NTX", "NAME+STR(ID,8)"}, {"ROB3.NTX", "STR(AMOUNT,10,2)", false, "AMOUNT>0"}};
  tables::ZEVAPREPARE(d, {}, nullptr, kData);
  return d;
}

// Gives the same name for the same id and salt, so runs repeat exactly; a different salt changes
// the NAME key. For example, id 3 with salt 0 gets the number 23757 % 1000 = 757.
std::string name_for(uint32_t id, uint32_t salt) {
  static const char* const kNames[] = {"Kowalski", "Nowak", "Wiśniewski", "Zając", "Łukasik", "Ąbel", "Adamczyk"};
  return xb::pl(kNames[(id + salt) % 7]) + " " + std::to_string((id * 7919u + salt) % 1000);
}

// Sends n bytes to fd with a single write call and discards the result.
void write_all(int fd, const void* p, size_t n) { (void)!::write(fd, p, n); }

// Every op except the two shared ones and the shared seek opens the table exclusively.
bool is_exclusive(Op op) { return op != Op::kAppendShared && op != Op::kUpdateShared && op != Op::kSharedSeek; }

// Sent through the report pipe before the count of seeks a child made.
constexpr uint32_t kSeekTag = 0xFFFFFFFFu;
// Sent before the count of change operations a child's run made (power mode).
constexpr uint32_t kOpsTag = 0xFFFFFFFEu;
// Exit code of a child that was answered "not found" for a record that exists.
constexpr int kSilentMiss = 5;
// Exit code of a later open that was refused.
constexpr int kRefused = 6;
// Exit code of a process told of a damaged index (general code 32).
constexpr int kDamage = 4;
// Shared ops run two children against the same table at once, exclusive ops one; in power mode run
// uses one child for every op.
bool two_children(Op op) { return !is_exclusive(op); }

}  // namespace

const std::vector<Op>& all_ops() {
  static const std::vector<Op> ops = {Op::kAppendExclusive, Op::kAppendShared, Op::kUpdateExclusive,
                                      Op::kUpdateShared,    Op::kZap,          Op::kPack,
                                      Op::kRegenerate,      Op::kReindex,      Op::kSharedSeek};
  return ops;
}

const char* op_name(Op op) {
  switch (op) {
    case Op::kAppendExclusive: return "append, exclusive";
    case Op::kAppendShared: return "append, shared";
    case Op::kUpdateExclusive: return "key update, exclusive";
    case Op::kUpdateShared: return "key update, shared";
    case Op::kZap: return "ZAP";
    case Op::kPack: return "PACK";
    case Op::kRegenerate: return "regeneration";
    case Op::kReindex: return "index rebuild";
    case Op::kSharedSeek: return "append and seek, shared";
  }
  return "?";
}

bool has_steps(Op op) {
  return op == Op::kZap || op == Op::kPack || op == Op::kRegenerate || op == Op::kReindex;
}

// Holds the folders, the two descriptors, the sets of template ids that are live and deleted, and
// per-op measurements. Fork copies all of this into every child.
struct Harness::Impl {
  std::string root, data, tmpl;
  int records = 0;
  std::unique_ptr<dbf::WorkAreas> areas;
  std::unique_ptr<con::Console> console;
  con::Console* prev_console = nullptr;
  std::vector<std::string> alerts;
  tables::TableDesc desc, wide;
  std::set<uint32_t> base_live, base_deleted;
  // The length of each op's uninterrupted run; the delay before a random kill is drawn from up to
  // 90% of it.
  std::map<Op, std::chrono::microseconds> duration;
  // Counts the trial folders copied out under ZV_CRASH_KEEP and gives each copy its number.
  int kept_ = 0;
  int power_target_ = 0;  // the child's cut (copied into it by fork)

  void setup_runtime();
  void make_template();
  void fresh_copy();
  int child(Op op, int who, int report_fd, int go_fd, int step, int page_write, int power);
  int child_work(Op op, int who, int report_fd, int go_fd, int step, int page_write, plat::PowerLossFs* power);
  // A station that opens the table shared after the kill, while the other
  // one may still work, and seeks records that exist.
  int late_open();
  // `power`: 0 the real file system; -1 the power-loss one, no cut (the
  // op's operations counted); n > 0 the power cut at the n-th operation.
  Outcome run(Op op, std::mt19937_64* rng, int step, int page_write = 0, int power = 0);
  // The file-system operations each op made in its counting run; power_cut draws its cut point
  // from 1 to this count.
  std::map<Op, int> power_ops_count;
  std::string check(Op op, const std::set<uint32_t>& committed);
};

// Resets global runtime state and registers the builtins, table routines and NTX driver before
// creating the work areas. A headless console is made active, and its predecessor is kept so the
// destructor can restore it.
void Harness::Impl::setup_runtime() {
  plat::set_install_root(root);
  xb::memvar::clear_all();
  xb::settings() = xb::Settings{};
  xb::register_builtins();
  xb::eval::register_eval_builtins();
  tables::register_tables_routines();
  ntx::install_ntx();
  areas = std::make_unique<dbf::WorkAreas>();
  areas->install();
  console = std::make_unique<con::Console>(std::make_unique<con::HeadlessBackend>());
  prev_console = con::set_active_console(console.get());
  // Each alert is recorded in alerts as UTF-8 and answered with 1, so child and check failures can
  // print the texts.
  xb::routines::define("MYALERT", [this](xb::Args a) -> xb::Value {
    alerts.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
    return 1;
  });
  xb::routines::define("SETDRVRPATH", [](xb::Args) -> xb::Value { return ""; });
  tables::ERASECHECKED();
  tables::SELDICTINIT();
  tables::OPUM(false);
  tables::GETOPENMODE(false);
  // Pauses asked for by the table routines become real sleeps of that many seconds.
  tables::set_pause([](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return 0;
  });
  desc = descriptor(20);
  wide = descriptor(24);
}

// The table every trial starts from: `records` records, every seventh
// deleted, every fifth with a memo, its three indexes built.
void Harness::Impl::make_template() {
  // The same fields and widths as descriptor(20), so the template opens with desc without
  // regeneration.
  std::vector<dbf::FieldDef> fields = {{"ID", 'N', 8, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"NOTE", 'M', 10, 0}};
  // Any failure while building the template aborts the whole process, because no trial can run
  // without it.
  if (!dbf::Table::create(data + "/ROB.DBF", fields)) std::abort();
  if (!areas->use(900, data + "/ROB.DBF", "MAKE", dbf::OpenMode{false, false})) std::abort();
  dbf::WorkArea& a = *areas->area(900);
  // With records = 100, ids 7, 14 up to 98 are deleted (14 records), and ids 5, 10 and so on get a
  // memo.
  for (uint32_t id = 1; id <= uint32_t(records); ++id) {
    bool ok = a.append_blank().is_ok() && a.put("ID", xb::Value(double(id))).is_ok() &&
              a.put("NAME", xb::Value(name_for(id, 0))).is_ok() &&
              a.put("AMOUNT", xb::Value(double(int(id % 11) - 5) * 1.25)).is_ok();
    if (ok && id % 5 == 0) ok = a.put("NOTE", xb::Value("Notatka " + std::to_string(id))).is_ok();
    if (ok && id % 7 == 0) ok = a.delete_record().is_ok();
    if (!ok) std::abort();
    (id % 7 == 0 ? base_deleted : base_live).insert(id);
  }
  if (!a.commit() || !areas->close(900)) std::abort();
  // The first DBFOPEN with the descriptor creates the three NTX files beside the DBF; then all
  // five files are copied into the template folder.
  if (!tables::DBFOPEN(desc, "X")) std::abort();
  tables::ZEVACLOSE(kArea);
  for (const std::string& n : kFamily) fs::copy_file(data + "/" + n, tmpl + "/" + n);
}

// Removes whatever a previous trial left in the data folder and clears the per-trial alert and
// ERASECHECKED state.
void Harness::Impl::fresh_copy() {
  fs::remove_all(data);
  fs::create_directory(data);
  for (const std::string& n : kFamily) fs::copy_file(tmpl + "/" + n, data + "/" + n);
  tables::ERASECHECKED();
  alerts.clear();
}

// The work of one child process; reports each committed record number to
// `report_fd` (0 first: the work begins).
int Harness::Impl::child(Op op, int who, int report_fd, int go_fd, int step, int page_write, int power) {
  // power 0 runs on the real file system. Otherwise a PowerLossFs is made current for the whole
  // child, and the number of operations it saw is sent afterwards, tagged with kOpsTag.
  if (power == 0) return child_work(op, who, report_fd, go_fd, step, page_write, nullptr);
  plat::PowerLossFs fs;
  plat::ScopedFs use(fs);
  const int code = child_work(op, who, report_fd, go_fd, step, page_write, &fs);
  const uint32_t tagged[2] = {kOpsTag, uint32_t(fs.seen())};
  write_all(report_fd, tagged, sizeof tagged);
  return code;
}

int Harness::Impl::child_work(Op op, int who, int report_fd, int go_fd, int step, int page_write,
                              plat::PowerLossFs* power) {
  const uint32_t zero = 0;
  // Sends the zero start marker, blocks until the parent writes to the go pipe, and only then arms
  // the crash point or power cut. For the ops that open first, the open itself is never
  // interrupted.
  auto begin = [&] {
    write_all(report_fd, &zero, sizeof zero);
    // Both children have the table open before either changes it.
    char go = 0;
    (void)!::read(go_fd, &go, 1);
    if (step > 0) dbf::crash_at_step_for_test(step);
    if (page_write > 0) ntx::crash_after_page_write_for_test(page_write);
    // power_target_ was set in the parent before fork, so this child holds the trial's cut point.
    if (power) power->cut_at(power_target_);
  };
  // Regeneration and index rebuild happen inside DBFOPEN, so here begin runs before the open and
  // the crash point covers it.
  if (op == Op::kRegenerate || op == Op::kReindex) {
    begin();
    bool ok = op == Op::kRegenerate ? tables::DBFOPEN(wide, "XP") : tables::DBFOPEN(desc, "XI");
    tables::ZEVACLOSE(kArea);
    return ok ? 0 : 3;
  }
  if (!tables::DBFOPEN(desc, is_exclusive(op) ? "X" : "H")) {
    for (const std::string& t : alerts) std::fprintf(stderr, "child %d: %s\n", who, t.c_str());
    write_all(report_fd, &zero, sizeof zero);  // the parent waits for every child's start
    // run reports exit code 2 as a child failure.
    return 2;
  }
  dbf::WorkArea& a = *areas->area(kArea);
  begin();
  std::vector<uint32_t> batch;
  auto report = [&] {
    for (uint32_t id : batch) write_all(report_fd, &id, sizeof id);
    batch.clear();
  };
  // The seed differs by child number and process id, so two children pick different records.
  std::mt19937 rng(unsigned(who * 7919 + ::getpid()));
  // Each loop below goes on only while s is ok, so the first failure ends the work and is handled
  // after the close.
  dbf::Status s;
  switch (op) {
    case Op::kZap: s = a.zap(); break;
    case Op::kPack: s = a.pack(); break;
    case Op::kSharedSeek: {
      // Each append is followed by seeks through the ID index of records
      // that exist for sure: two of the table as it was and one of this
      // child's own.  A seek must find its record or answer an error.
      const std::vector<uint32_t> base(base_live.begin(), base_live.end());
      std::vector<uint32_t> own;
      uint32_t seeks = 0;
      auto seek = [&](uint32_t id) {
        // A failed seek is returned and ends the loop. A seek that succeeds but lands on no record
        // or a different one exits at once with kSilentMiss.
        dbf::Status k = a.seek(xb::Value(double(id)), false, false);
        if (!k) return k;
        ++seeks;
        xb::Value got;
        if (!a.found() || !a.get("ID", got) || uint32_t(got.num()) != id) {
          std::fprintf(stderr, "child %d: record %u not found\n", who, id);
          ::_exit(kSilentMiss);
        }
        return k;
      };
      for (int i = 1; i <= kWork && s; ++i) {
        const uint32_t id = uint32_t(who + 1) * kChildIds + uint32_t(i);
        s = a.append_blank();
        if (s) s = a.put("ID", xb::Value(double(id)));
        if (s) s = a.put("NAME", xb::Value(name_for(id, 1)));
        if (s) s = a.put("AMOUNT", xb::Value(double(int(i % 9) - 4)));
        // The id is queued before the unlock and sent only if the unlock succeeds.
        batch.push_back(id);
        if (s) s = a.unlock(0);
        if (s) report();
        if (s) own.push_back(id);
        for (int k = 0; k < 2 && s; ++k) s = seek(base[rng() % base.size()]);
        // own is never empty here, since the record just appended was pushed first.
        if (s) s = seek(own[rng() % own.size()]);
        const uint32_t tagged[2] = {kSeekTag, seeks};  // one write: the other child's cannot come between
        write_all(report_fd, tagged, sizeof tagged);
        seeks = 0;
      }
      break;
    }
    case Op::kAppendExclusive:
    case Op::kAppendShared:
      for (int i = 1; i <= kWork && s; ++i) {
        const uint32_t id = uint32_t(who + 1) * kChildIds + uint32_t(i);
        s = a.append_blank();
        if (s) s = a.put("ID", xb::Value(double(id)));
        if (s) s = a.put("NAME", xb::Value(name_for(id, 1)));
        if (s) s = a.put("AMOUNT", xb::Value(double(int(i % 9) - 4)));
        if (s && i % 10 == 0) s = a.put("NOTE", xb::Value("Dopisany " + std::to_string(id)));
        batch.push_back(id);
        if (s && op == Op::kAppendShared) s = a.unlock(0);  // written through
        // Exclusive appends commit and report every 25 records; for example, at i = 50 they commit
        // and send ids 26 to 50. Shared appends report after each unlock. In power mode every op
        // reports only after a commit.
        const bool commit_now = i % kCommitEvery == 0;
        if (s && commit_now && (op == Op::kAppendExclusive || power)) s = a.commit();
        if (s && (power ? commit_now : op == Op::kAppendShared || commit_now)) report();
      }
      break;
    case Op::kUpdateExclusive:
    case Op::kUpdateShared:
      for (int i = 1; i <= kWork && s; ++i) {
        const uint32_t r = 1 + rng() % a.reccount();
        // A record the other child holds is skipped without failing the run.
        if (op == Op::kUpdateShared && !a.lock_record(r).is_ok()) continue;  // the other one has it
        s = a.go_to(r);
        xb::Value id;
        if (s) s = a.get("ID", id);
        if (s) s = a.put("NAME", xb::Value(name_for(uint32_t(id.num()), uint32_t(i + who * kWork))));
        if (s) s = a.put("AMOUNT", xb::Value(double(int(rng() % 21) - 10)));
        if (s && op == Op::kUpdateShared) s = a.unlock(0);
        // Update ops never queue ids, so their check rests on the template records and index
        // verification.
        if (s && (op == Op::kUpdateExclusive || power) && i % kCommitEvery == 0) s = a.commit();
      }
      break;
    default: break;
  }
  if (s && !power) report();  // written; committed only by the close below
  dbf::Status c = areas->close(kArea);
  // In power mode, appends made since the last commit are reported only once the close has
  // succeeded.
  if (s && c) report();
  if (s && c) return 0;
  // Takes the work's failure if there was one, else the close's.
  const dbf::Status& e = s ? c : s;
  // A corruption code becomes kDamage, so run can tell a damaged index from other failures.
  if (e.gen_code() == xb::kGenCorruption) {
    std::fprintf(stderr, "child %d: %s\n", who, xb::cp852_to_utf8(e.to_string()).c_str());
    return kDamage;
  }
  std::fprintf(stderr, "child %d: %s\n", who, xb::cp852_to_utf8(e.to_string()).c_str());
  return 3;
}

// Runs in a forked process. Exit codes are 0 when all is right, kRefused when the open is refused,
// kSilentMiss for a record not found, kDamage for corruption and 3 for any other error.
int Harness::Impl::late_open() {
  alerts.clear();
  tables::ERASECHECKED();
  xb::memvar::make_public("PRNTF") = xb::Value(0.0);  // an open that has to wait is refused
  if (!tables::DBFOPEN(desc, "H")) {
    for (const std::string& t : alerts) std::fprintf(stderr, "later open: %s\n", t.c_str());
    return kRefused;
  }
  dbf::WorkArea& a = *areas->area(kArea);
  const std::vector<uint32_t> base(base_live.begin(), base_live.end());
  std::mt19937 rng(unsigned(::getpid()));
  // Twenty seeks for template records that were live; no op in a shared-seek trial removes them.
  for (int i = 0; i < 20; ++i) {
    const uint32_t id = base[rng() % base.size()];
    dbf::Status k = a.seek(xb::Value(double(id)), false, false);
    xb::Value got;
    if (!k) {
      std::fprintf(stderr, "later open: %s\n", xb::cp852_to_utf8(k.to_string()).c_str());
      return k.gen_code() == xb::kGenCorruption ? kDamage : 3;
    }
    if (!a.found() || !a.get("ID", got) || uint32_t(got.num()) != id) {
      std::fprintf(stderr, "later open: record %u not found\n", id);
      return kSilentMiss;
    }
  }
  dbf::Status c = areas->close(kArea);
  if (!c) return c.gen_code() == xb::kGenCorruption ? kDamage : 3;
  return 0;
}

// The next open after the children ended; "" when all is right.
std::string Harness::Impl::check(Op op, const std::set<uint32_t>& committed) {
  std::string failures;
  auto fail = [&](const std::string& what) {
    // The text is capped near 400 characters; later failures are dropped.
    if (failures.size() < 400) failures += what + "; ";
  };
  // After regeneration the file has the wider NAME field, so it is checked with the wide
  // descriptor.
  const tables::TableDesc& d = op == Op::kRegenerate ? wide : desc;
  alerts.clear();
  tables::ERASECHECKED();
  if (!tables::DBFOPEN(d, "XAP")) {
    fail("the next open failed" + (alerts.empty() ? std::string() : ": " + alerts[0]));
    return failures;
  }
  // An alert raised during a successful open still counts as a failure.
  if (!alerts.empty()) fail("the open asked: " + alerts[0]);
  dbf::WorkArea& a = *areas->area(kArea);
  std::map<uint32_t, int> seen;
  for (uint32_t r = 1; r <= a.reccount(); ++r) {
    xb::Value id;
    if (!a.go_to(r) || !a.get("ID", id)) {
      fail("record " + std::to_string(r) + " unreadable");
      break;
    }
    ++seen[uint32_t(id.num())];
  }
  // Id 0: blank records of appends ended before their fields were written
  // (the killed one's, and a survivor's whose index update was refused).
  for (const auto& [id, n] : seen)
    if (n > 1 && id != 0) fail("record " + std::to_string(id) + " twice");
  // Only a ZAP that finished, leaving the table empty, excuses missing records; an interrupted ZAP
  // must keep them all.
  const bool zapped = op == Op::kZap && a.reccount() == 0;
  if (!zapped) {
    for (uint32_t id : base_live)
      if (!seen.count(id)) fail("record " + std::to_string(id) + " lost");
    for (uint32_t id : committed)
      if (!seen.count(id)) fail("committed record " + std::to_string(id) + " lost");
  }
  // Every open order must be an NTX order and must pass verification against the table; any other
  // kind fails with code 32.
  for (int n = 1; n <= a.order_count(); ++n) {
    auto* o = dynamic_cast<ntx::NtxOrder*>(a.order(n));
    dbf::Status v = o ? o->verify_against_table() : dbf::Status::error(32, "no NTX order");
    if (!v) fail(xb::cp852_to_utf8(v.to_string()));
  }
  if (a.order_count() != 3) fail("orders open: " + std::to_string(a.order_count()));
  tables::ZEVACLOSE(kArea);
  // Any file other than the table's five, left in the data folder after the close, is reported.
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string n = e.path().filename().string();
    if (!kFamily.count(n)) fail("left behind: " + n);
  }
  return failures;
}

Outcome Harness::Impl::run(Op op, std::mt19937_64* rng, int step, int page_write, int power) {
  fresh_copy();
  // Set before fork, so each child's copy holds the cut point.
  power_target_ = power > 0 ? power : 0;
  int fds[2], go[2];
  if (::pipe(fds) != 0 || ::pipe(go) != 0) std::abort();
  // Power mode always uses one child, even for shared ops.
  const int children = two_children(op) && power == 0 ? 2 : 1;
  std::vector<pid_t> pids;
  for (int who = 0; who < children; ++who) {
    pid_t pid = ::fork();
    // The child closes the pipe ends it does not use and leaves through _exit, so the parent's
    // atexit handlers and static destructors never run in the copy.
    if (pid == 0) {
      ::close(fds[0]);
      ::close(go[1]);
      ::_exit(child(op, who, fds[1], go[0], who == 0 ? step : 0, who == 0 ? page_write : 0, power));
    }
    pids.push_back(pid);
  }
  ::close(fds[1]);
  ::close(go[0]);
  uint32_t got = 0;
  // One start marker per child: after this every child has opened the table or given up.
  for (int i = 0; i < children; ++i) (void)!::read(fds[0], &got, sizeof got);
  // Both children are at work from here.
  for (int i = 0; i < children; ++i) write_all(go[1], "g", 1);
  ::close(go[1]);
  const auto start = std::chrono::steady_clock::now();
  Outcome out;
  // The delay is uniform from 0 to 90% of the measured run, at least 1 microsecond; a 20,000 µs
  // run gives 0 to 18,000. With no measurement the span is 0 and the kill comes at once.
  if (rng && power == 0) {
    auto it = duration.find(op);
    const int64_t span = it == duration.end() ? 0 : std::max<int64_t>(1, it->second.count() * 9 / 10);
    const int64_t delay = std::uniform_int_distribution<int64_t>(0, span)(*rng);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pids[0], SIGKILL);
  }
  std::string child_failure;
  for (size_t i = 0; i < pids.size(); ++i) {
    int st = 0;
    ::waitpid(pids[i], &st, 0);
    const bool killed = WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
    const bool crashed = WIFEXITED(st) && WEXITSTATUS(st) == dbf::kCrashExitCode;
    // Only child 0 can be killed or crashed, so its status alone decides whether the trial was
    // interrupted.
    if (i == 0) out.interrupted = killed || crashed;
    // The late station is forked after only child 0 has been reaped, so child 1 may still be
    // working against the table.
    if (i == 0 && out.interrupted && op == Op::kSharedSeek) {
      // A station opening the table now, the other one maybe still at work.
      const pid_t late = ::fork();
      if (late == 0) ::_exit(late_open());
      int ls = 0;
      ::waitpid(late, &ls, 0);
      const int code = WIFEXITED(ls) ? WEXITSTATUS(ls) : -1;
      out.late_open = true;
      out.late_refused = code == kRefused;
      out.late_saw_damage = code == kDamage;
      if (code == kSilentMiss) ++out.silent_misses;
      if (code != 0) child_failure += "the later open ended with " + std::to_string(code) + "; ";
    }
    const int code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // A survivor told of damage after an interruption is marked in the outcome and also counted as
    // a failure.
    if (i > 0 && code == kDamage && out.interrupted) {
      out.survivor_saw_damage = true;
      child_failure += "child " + std::to_string(i) + " was told of a damaged index; ";
      continue;
    }
    if (code == kSilentMiss) {
      ++out.silent_misses;
      child_failure += "child " + std::to_string(i) + " was told \"not found\" for a record that exists; ";
      continue;
    }
    // A kill or a crash exit from child 0 is expected; any other nonzero exit fails, and the raw
    // wait status is shown.
    if (!killed && !crashed && code != 0)
      child_failure += "child " + std::to_string(i) + " failed (" + std::to_string(st) + "); ";
  }
  // Only a run with no kill, crash point or power mode records the duration used to place kills.
  if (!rng && step == 0 && page_write == 0 && power == 0)
    duration[op] = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::set<uint32_t> committed;
  // Zero start markers are skipped. A tag is followed by its count, and any other word is a
  // committed id.
  while (::read(fds[0], &got, sizeof got) == sizeof got) {
    if (got == kSeekTag) {
      if (::read(fds[0], &got, sizeof got) == sizeof got) out.seeks += int(got);
    } else if (got == kOpsTag) {
      // Only the counting run (power < 0) stores the operation count.
      if (::read(fds[0], &got, sizeof got) == sizeof got && power < 0) power_ops_count[op] = int(got);
    } else if (got) {
      committed.insert(got);
    }
  }
  ::close(fds[0]);
  // When ZV_CRASH_KEEP names a folder, the data folder is copied there as the trial left it,
  // before check reopens it.
  if (const char* keep = std::getenv("ZV_CRASH_KEEP"))  // the folder as the kill left it
    fs::copy(data, std::string(keep) + "/" + std::to_string(::getpid()) + "_" + std::to_string(++kept_));
  // Child failures come first, followed by the result of the reopen check.
  out.failure = child_failure + check(op, committed);
  if (!out.failure.empty() && std::getenv("ZV_CRASH_KEEP")) out.failure += "kept as " + std::to_string(kept_);
  return out;
}

// mkdtemp replaces the XXXXXX to create a unique folder. DANE holds the trial's table and WZOR the
// template it is restored from.
Harness::Harness(int records) : impl_(std::make_unique<Impl>()) {
  std::string t = (fs::temp_directory_path() / "zvcrashXXXXXX").string();
  if (!::mkdtemp(t.data())) std::abort();
  impl_->root = t;
  impl_->data = t + "/DANE";
  impl_->tmpl = t + "/WZOR";
  impl_->records = records;
  fs::create_directory(impl_->data);
  fs::create_directory(impl_->tmpl);
  impl_->setup_runtime();
  impl_->make_template();
}

// Clears the pause hook and closes the work areas, then restores the previous console before
// destroying this one. Finally it removes the temporary folder, ignoring errors.
Harness::~Harness() {
  tables::set_pause({});
  impl_->areas.reset();
  con::set_active_console(impl_->prev_console);
  impl_->console.reset();
  xb::memvar::clear_all();
  std::error_code ec;
  fs::remove_all(impl_->root, ec);
}

// The first call for an op makes a measuring run; if that run fails, its outcome is returned and
// no kill is made.
Outcome Harness::random_kill(Op op, std::mt19937_64& rng) {
  if (!impl_->duration.count(op)) {
    Outcome whole = impl_->run(op, nullptr, 0);  // measures the op, uninterrupted
    if (!whole.failure.empty()) return whole;
  }
  return impl_->run(op, &rng, 0);
}

Outcome Harness::crash_at_step(Op op, int step) { return impl_->run(op, nullptr, step); }

Outcome Harness::crash_at_page_write(Op op, int n) { return impl_->run(op, nullptr, 0, n); }

// Counts the op's operations once, then cuts at an operation drawn from 1 to n; n is at least 1
// even if the count was 0.
Outcome Harness::power_cut(Op op, std::mt19937_64& rng) {
  if (!impl_->power_ops_count.count(op)) {
    Outcome whole = impl_->run(op, nullptr, 0, 0, -1);  // counts the op's operations, no cut
    if (!whole.failure.empty()) return whole;
  }
  const int n = std::max(1, impl_->power_ops_count[op]);
  return impl_->run(op, nullptr, 0, 0, std::uniform_int_distribution<int>(1, n)(rng));
}

// Every op except the shared seek runs under power cuts.
const std::vector<Op>& Harness::power_ops() {
  static const std::vector<Op> ops = {Op::kAppendExclusive, Op::kAppendShared, Op::kUpdateExclusive,
                                      Op::kUpdateShared,    Op::kZap,          Op::kPack,
                                      Op::kRegenerate,      Op::kReindex};
  return ops;
}

}  // namespace crash_harness
