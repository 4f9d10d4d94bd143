// The form engine's writes on a table opened shared, with the change
// register: one entry per added, changed or deleted record, and nothing
// written while another station holds the record.
#include <gtest/gtest.h>

#include "console/keys.h"
#include "console/widgets/get_reader.h"
#include "platform/fault_fs.h"
#include "session/change_register.h"
#include "registers/form_engine.h"
#include "registers/register_registers.h"
#include "registers/register_stack.h"
#include "session/session_fixture.h"
#include "xbase/strfun.h"

namespace reg::form {
namespace {

using session_test::Channel;
using xb::Value;

class FormChangesTest : public session_test::SessionTest {
 protected:
  FormChangesTest() {
    register_registers();
    xb::routines::define("USER_RIGHT", [](xb::Args) { return Value(true); });
    xb::settings().deleted = true;
    table_ = root_ + "/CWD/KO.DBF";
    const std::vector<dbf::FieldDef> f = {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 12, 0}, {"LP", 'N', 3, 0}};
    EXPECT_TRUE(dbf::Table::create(table_, f).is_ok());
    open();
    dbf::WorkArea& a = area();
    for (int i = 1; i <= 5; ++i) {
      EXPECT_TRUE(a.append_blank().is_ok());
      EXPECT_TRUE(a.put("KOD", Value("0000" + std::to_string(i))).is_ok());
      EXPECT_TRUE(a.put("NAZWA", Value("Nazwa " + std::to_string(i))).is_ok());
    }
    EXPECT_TRUE(a.commit().is_ok());
    EXPECT_TRUE(a.unlock(0).is_ok());
    dbf::IndexSpec spec;
    spec.file = root_ + "/CWD/KO.NTX";
    spec.key = "KOD";
    EXPECT_TRUE(a.create_order(spec).is_ok());
    const std::vector<dbf::FieldDef> r{{"NAZWAZB", 'C', 8, 0}, {"SYMBOL", 'C', 20, 0}, {"MAG", 'C', 3, 0},
                                       {"POZYCJA", 'C', 5, 0}, {"DATA_ZM", 'D', 8, 0}, {"GODZ_ZM", 'C', 8, 0},
                                       {"UZYTKC", 'C', 2, 0},  {"POLE", 'C', 20, 0},   {"INFO", 'C', 40, 0},
                                       {"PRZED", 'C', 40, 0},  {"PO", 'C', 40, 0},     {"NRREK", 'N', 8, 0}};
    EXPECT_TRUE(dbf::Table::create(root_ + "/QZ/INSTAL/REJZMIA.dbf", r).is_ok());
    EXPECT_TRUE(session::ZMIAINI());
    SETEXIT(3);
    con::read_settings().confirm = true;  // a full field waits for Enter
    BLCHANGE(kAssign, Value(xb::make_block([this](xb::Args a) {
               a[1] = Value::array({Value::array({Value(), Value(), Value(), Value(""), Value(), Value(0), Value(2),
                                                  Value("KOD")}),
                                    Value::array({Value(), Value(), Value(), Value(""), Value(), Value(0), Value(9),
                                                  Value("NAZWA")})});
               // A field not shown whose write callback gives what it cannot hold.
               if (oversized_)
                 a[1].items().push_back(Value::array({Value(), Value(), Value(xb::make_block([](xb::Args) {
                                                        return Value(123456);
                                                      })),
                                                      Value(""), Value(), Value(0), Value(), Value("LP")}));
               return Value();
             })));
  }
  void open() {
    ASSERT_TRUE(areas_->use(1, table_, "KO", dbf::OpenMode{true, false}).is_ok());
    if (std::filesystem::exists(root_ + "/CWD/KO.NTX")) {
      ASSERT_TRUE(area().add_order_file(root_ + "/CWD/KO.NTX").is_ok());
      ASSERT_TRUE(area().set_order(1).is_ok());
    }
    areas_->select(1);
  }
  dbf::WorkArea& area() { return *areas_->area(1); }
  FormSpec spec() {
    FormSpec s;
    s.p_top = 3, s.p_left = 1, s.p_bottom = 12, s.p_right = 40;
    s.p_area = 1;
    s.p_rows = 1;
    return s;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    dbf::WorkArea& a = area();
    for (bool ok = a.go_top().is_ok(); ok && !a.eof(); ok = a.skip(1).is_ok()) {
      Value v;
      (void)a.get("NAZWA", v);
      out.push_back(std::string(xb::rtrim(v.str_or())));
    }
    return out;
  }
  std::vector<std::string> changes() {
    std::vector<std::string> out;
    dbf::WorkAreas wa;
    EXPECT_TRUE(wa.use(1, root_ + "/QZ/INSTAL/REJZMIA.dbf", "R", dbf::OpenMode{true, true}).is_ok());
    dbf::WorkArea& r = *wa.area(1);
    for (bool ok = r.go_top().is_ok(); ok && !r.eof(); ok = r.skip(1).is_ok()) {
      auto f = [&](const char* n) {
        Value v;
        (void)r.get(n, v);
        return std::string(xb::alltrim(v.str_or()));
      };
      out.push_back(f("POLE") + "|" + f("PRZED") + "|" + f("PO"));
    }
    return out;
  }
  void type(const std::string& t) {
    for (char c : t) script().key(static_cast<unsigned char>(c));
  }

  std::string table_;
  bool oversized_ = false;
};

TEST_F(FormChangesTest, NothingIsWrittenUnderAnotherStationsLock) {
  Channel ch;
  const pid_t other = zv_test::spawn([&] {
    dbf::WorkAreas wa;
    if (!wa.use(1, table_, "KO", dbf::OpenMode{true, false}).is_ok()) return 1;
    dbf::WorkArea& a = *wa.area(1);
    if (!a.go_to(3).is_ok() || !a.lock_record(3).is_ok()) return 2;
    ch.tell_parent('L');
    ch.from_parent();
    return a.unlock(3).is_ok() ? 0 : 3;
  });
  ASSERT_EQ(ch.from_child(), 'L');
  // Record 3 is held: Aktualizuj waits until Esc and writes nothing.
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().key('a');
  script().pause(1.2);
  script().key(con::K_ESC);
  script().key(con::K_ESC);
  const double before = con().now();
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_GE(con().now() - before, 1.0);  // the wait ran its countdown
  EXPECT_FALSE(area().in_use());          // the form closed its table
  open();
  EXPECT_EQ(names(), (std::vector<std::string>{"Nazwa 1", "Nazwa 2", "Nazwa 3", "Nazwa 4", "Nazwa 5"}));
  EXPECT_TRUE(changes().empty());
  ch.tell_child('U');
  EXPECT_EQ(zv_test::join(other), 0);
}

TEST_F(FormChangesTest, OneEntryPerAddedChangedAndDeletedRecord) {
  // Add one, rename the third, delete the second.
  script().key('d');
  type("00006");
  script().key(con::K_ENTER);
  type(xb::pl("Szósty"));
  script().key(con::K_ENTER);  // the entry ends
  script().key(con::K_ESC);    // no second record
  script().key(con::K_HOME);
  script().key(con::K_DOWN);
  script().key(con::K_DOWN);
  script().key('a');
  script().key(con::K_ENTER);
  script().key(con::K_CTRL_Y);  // the old name cleared
  type("Trzeci");
  script().key(con::K_ENTER);
  script().key(con::K_HOME);
  script().key(con::K_DOWN);
  script().key('k');
  script().key(con::K_UP);     // "Kasowanie"
  script().key(con::K_ENTER);
  script().key(con::K_ESC);
  EXPECT_TRUE(NFORM(spec()));
  open();
  EXPECT_EQ(names(), (std::vector<std::string>{"Nazwa 1", "Trzeci", "Nazwa 4", "Nazwa 5", xb::pl("Szósty")}));
  const std::vector<std::string> log = changes();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "DOPISANO||");
  EXPECT_EQ(log[1], "NAZWA|Nazwa 3|Trzeci");
  EXPECT_EQ(log[2].substr(0, 10), "SKASOWANO|");
}

// A write that fails (the record's own write, its sync, a value its field
// cannot hold) is told, leaves the table as it was (a record added is taken
// back) and writes no change-register entry.
enum class Command { kAdd, kChange, kDelete };
struct WriteFailure {
  const char* name;
  Command command;
  unsigned fault;  // of the table's file, armed as the record's write begins; 0: none
  bool oversized;  // the write callback of field LP N(3,0) gives 123456
  bool blank_left;
  const char* told;
};
void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class FormWriteFailure : public FormChangesTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(FormWriteFailure, IsToldAndLeavesNoRecordAndNoEntry) {
  const WriteFailure& c = GetParam();
  oversized_ = c.oversized;
  ASSERT_TRUE(areas_->close(1).is_ok());
  plat::FaultyFs faults;
  faults.only_file("KO.DBF");
  plat::ScopedFs use(faults);
  open();
  // Armed when the record's write begins: the default write of the fields
  // done (add, change) or the deletion confirmed.
  const Value arm = Value(xb::make_block([&](xb::Args) {
    if (c.fault) faults.fail_nth(1, c.fault);
    return Value();
  }));
  BLCHANGE(kReplace, Value(), Value(), c.command == Command::kDelete ? Value() : arm);
  BLCHANGE(kDele, c.command == Command::kDelete ? arm : Value(), Value(), Value());
  if (c.command == Command::kAdd) {
    script().key('d');
    type("00006");
    script().key(con::K_ENTER);
    type("Nowy");
    script().key(con::K_ENTER);
  } else if (c.command == Command::kChange) {
    script().key(con::K_DOWN);
    script().key('a');
    script().key(con::K_ENTER);
    script().key(con::K_CTRL_Y);
    type("Inny");
    script().key(con::K_ENTER);
  } else {
    script().key(con::K_DOWN);
    script().key('k');
    script().key(con::K_UP);  // "Kasowanie"
    script().key(con::K_ENTER);
  }
  script().key(con::K_ENTER);  // the message
  script().key(con::K_ESC);
  alerts_.clear();
  EXPECT_TRUE(NFORM(spec()));
  EXPECT_EQ(faults.fired(), c.fault != 0);
  faults.fail_nth(0);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind(c.told, 0), 0u) << alerts_[0];
  (void)areas_->close(1);
  open();
  // A record whose write failed stays blank on the disk: the table refuses
  // every write until it is opened again, and the message says so.
  std::vector<std::string> expected = {"Nazwa 1", "Nazwa 2", "Nazwa 3", "Nazwa 4", "Nazwa 5"};
  if (c.blank_left) expected.insert(expected.begin(), "");
  EXPECT_EQ(names(), expected);
  EXPECT_TRUE(changes().empty());
  EXPECT_TRUE(areas_->close(1).is_ok());  // before the file system goes
}

INSTANTIATE_TEST_SUITE_P(
    AddChangeDelete, FormWriteFailure,
    ::testing::Values(
        WriteFailure{"AddWriteFails", Command::kAdd, plat::FaultyFs::kWrite, false, true,
                     "Nie dopisano rekordu.;W zbiorze pozostał pusty rekord"},
        WriteFailure{"AddCommitFails", Command::kAdd, plat::FaultyFs::kSync, false, false, "Nie dopisano rekordu.;"},
        WriteFailure{"AddValueTooLarge", Command::kAdd, 0, true, false, "Nie dopisano rekordu.;"},
        WriteFailure{"ChangeWriteFails", Command::kChange, plat::FaultyFs::kWrite, false, false,
                     "Nie zapisano zmian rekordu.;"},
        WriteFailure{"ChangeCommitFails", Command::kChange, plat::FaultyFs::kSync, false, false,
                     "Nie zapisano zmian rekordu.;"},
        WriteFailure{"ChangeValueTooLarge", Command::kChange, 0, true, false, "Nie zapisano zmian rekordu.;"},
        WriteFailure{"DeleteWriteFails", Command::kDelete, plat::FaultyFs::kWrite, false, false,
                     "Nie skasowano rekordu.;"},
        WriteFailure{"DeleteCommitFails", Command::kDelete, plat::FaultyFs::kSync, false, false,
                     "Nie skasowano rekordu.;"}),
    [](const ::testing::TestParamInfo<WriteFailure>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace reg::form
