// Interoperability with an independent DBF implementation (Debian's
// python3-dbf): tables written here read back identically there, and the
// other way round.  The rows stay inside that library's limits (no leading
// blanks in texts, numbers that survive a float, no blank logicals, no
// 00000000 dates).
#include <gtest/gtest.h>

#include <cstdio>

#include "dbf/field_codec.h"
#include "test_util.h"
#include "xbase/cp852.h"

namespace dbf::test {
namespace {

// The interpreter path is fixed; SetUp skips when it cannot import dbf.
constexpr const char* kPython = "/usr/bin/python3";

struct Row {
  const char* name;
  double value;
  // The date is stored as a Julian day, and day 0 stands for the empty date.
  int y, m, d;  // y = 0: empty date
  bool ok;
  std::string memo;
  bool deleted;
};

// A function-local static gives both tests and expected_line the same rows.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"201-01", -1234.56, 2024, 2, 29, true, "Zażółć gęślą jaźń", false},
      {"ŁÓDŹ", 0.01, 0, 0, 0, false, "", true},
      {"X", -0.5, 1999, 12, 31, true, "linia 1\r\nlinia 2", false},
      {"KONTO 999", 99999999.99, 2000, 1, 1, false, std::string(700, 'x'), false},
  };
  return r;
}

// The dump line python prints for a row.
std::string expected_line(const Row& r) {
  // The date buffer starts empty, so a row with y = 0 leaves nothing between its bars.
  char value[64], date[16] = "";
  // Two decimals match the VALUE field's 2; -0.5 prints as "-0.50".
  std::snprintf(value, sizeof value, "%.2f", r.value);
  if (r.y) std::snprintf(date, sizeof date, "%04d%02d%02d", r.y, r.m, r.d);
  std::string memo = r.memo;
  // Each CRLF becomes the two characters backslash and n, so "linia 1\r\nlinia 2" stays on one
  // dump line.
  for (size_t p; (p = memo.find("\r\n")) != std::string::npos;) memo.replace(p, 2, "\\n");
  return std::string(r.deleted ? "*" : " ") + "|" + r.name + "|" + value + "|" + date + "|" + (r.ok ? "T" : "F") +
         "|" + memo;
}

bool python_dbf_available() {
  // The exit status is 0 only when the import succeeds; its error output is discarded.
  return std::system((std::string(kPython) + " -c 'import dbf' 2>/dev/null").c_str()) == 0;
}

std::vector<std::string> run_lines(const std::string& cmd) {
  std::vector<std::string> out;
  // If popen fails, no lines come back, and the callers' size assertions fail.
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  // A line longer than 4095 bytes would come back as several entries.
  while (std::fgets(buf, sizeof buf, p)) {
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out.push_back(s);
  }
  // A failing script fails the test, but its lines are still returned.
  EXPECT_EQ(::pclose(p), 0) << cmd;
  return out;
}

std::string script() { return std::string(DBF_TEST_SOURCE_DIR) + "/interop.py"; }

class InteropTest : public DbfTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so the fixture is ready for its teardown even when the test is
    // skipped.
    DbfTest::SetUp();
    if (!python_dbf_available()) GTEST_SKIP() << "python3-dbf not installed";
  }
};

TEST_F(InteropTest, WrittenHereReadThere) {
  const std::vector<FieldDef> defs = {
      {"NAME", 'C', 12, 0}, {"VALUE", 'N', 14, 2}, {"DATE", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"MEMO", 'M', 10, 0}};
  WorkArea& a = make("ours.dbf", defs);
  for (const Row& r : rows()) {
    ASSERT_OK(a.append_blank());
    // Texts pass through xb::pl both when written here and when compared below.
    ASSERT_OK(a.put("NAME", xb::Value(xb::pl(r.name))));
    ASSERT_OK(a.put("VALUE", xb::Value(r.value)));
    ASSERT_OK(a.put("DATE", xb::Value(xb::Date{r.y ? julian_day(r.y, r.m, r.d) : 0})));
    ASSERT_OK(a.put("OK", xb::Value(r.ok)));
    ASSERT_OK(a.put("MEMO", xb::Value(xb::pl(r.memo))));
    if (r.deleted) ASSERT_OK(a.delete_record());
  }
  // Closing flushes the table and memo before python reads them.
  ASSERT_OK(areas_.close(1));
  std::vector<std::string> got = run_lines(std::string(kPython) + " " + script() + " dump " + dir_.file("ours.dbf"));
  ASSERT_EQ(got.size(), rows().size());
  for (size_t i = 0; i < rows().size(); ++i) EXPECT_EQ(got[i], expected_line(rows()[i])) << "row " << i + 1;
}

TEST_F(InteropTest, WrittenThereReadHere) {
  std::string path = dir_.file("theirs.dbf");
  run_lines(std::string(kPython) + " " + script() + " write " + path);
  ASSERT_OK(areas_.use(1, path, "", OpenMode{}));
  WorkArea& a = *areas_.area(1);
  ASSERT_EQ(a.reccount(), rows().size());
  ASSERT_OK(a.go_top());
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(a.eof());
    xb::Value name, value, date, ok, memo;
    ASSERT_OK(a.get("NAME", name));
    ASSERT_OK(a.get("VALUE", value));
    ASSERT_OK(a.get("DATE", date));
    ASSERT_OK(a.get("OK", ok));
    ASSERT_OK(a.get("MEMO", memo));
    std::string n = name.str();
    // NAME comes back padded to 12 bytes, so trailing blanks are trimmed before the comparison.
    EXPECT_EQ(n.substr(0, n.find_last_not_of(' ') + 1), xb::pl(r.name));
    EXPECT_EQ(value.num(), r.value);
    EXPECT_EQ(date.date().jd, r.y ? julian_day(r.y, r.m, r.d) : 0);
    EXPECT_EQ(ok.boolean(), r.ok);
    EXPECT_EQ(memo.str(), xb::pl(r.memo));
    EXPECT_EQ(a.deleted(), r.deleted);
    ASSERT_OK(a.skip(1));
  }
  EXPECT_TRUE(a.eof());
  // And a change made here is read there.
  ASSERT_OK(a.go_to(1));
  ASSERT_OK(a.put("VALUE", xb::Value(-7.25)));
  ASSERT_OK(areas_.close(1));
  std::vector<std::string> got = run_lines(std::string(kPython) + " " + script() + " dump " + path);
  ASSERT_EQ(got.size(), rows().size());
  Row first = rows()[0];
  first.value = -7.25;
  EXPECT_EQ(got[0], expected_line(first));
}

}  // namespace
}  // namespace dbf::test
