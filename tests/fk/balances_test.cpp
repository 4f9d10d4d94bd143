// Balance-card accessors, their callbacks and range sums over a real KSO
// table, and account kinds from a real chart of accounts.
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/accounts/account_kinds.h"
#include "fk/data/balances.h"
#include "xbase/memvar.h"

namespace fk {
namespace {

using xb::Value;

// Builds the two-digit month suffix of the WN/MA field names, so 3 gives "03" and 13 gives "13".
std::string two(int m) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", m);
  return b;
}

// Each test gets a fresh KSO table in its own temp folder, opened as area 131 under alias KSO. It
// holds KONTO, the opening sides BOWN/BOMA and the pairs WN01..WN13 / MA01..MA13. It has three
// records, an order on KONTO, the pointer on 20101 and MEMMM set to "05".
class BalancesTest : public ::testing::Test {
 protected:
  BalancesTest() {
    ntx::install_ntx();
    // Cleared here and again in the destructor, so a MEMMM left by one test never reaches the
    // next.
    xb::memvar::clear_all();
    areas_.install();
    std::vector<dbf::FieldDef> fields = {{"KONTO", 'C', 10, 0}, {"BOWN", 'N', 15, 2}, {"BOMA", 'N', 15, 2}};
    for (int m = 1; m <= 13; ++m) {
      fields.push_back({"WN" + two(m), 'N', 15, 2});
      fields.push_back({"MA" + two(m), 'N', 15, 2});
    }
    std::string path = dir_.file("KSO.DBF");
    EXPECT_TRUE(dbf::Table::create(path, fields));
    // The area number must match the 131 that kso() reads back.
    EXPECT_TRUE(areas_.use(131, path, "KSO", dbf::OpenMode{}));
    // Account 201-01: BO 100.10 / 0.05; month m debit m.01, credit m/2.
    add("20101", 100.10, 0.05, [](int m) { return m + 0.01; }, [](int m) { return m / 2.0; });
    // Debit 1.0 in every month and no credit, so its month-13 debit is 1.0 and its thirteen-month
    // balance is 13.0 in the SUMYKSO sums.
    add("20102", 0, 0, [](int) { return 1.0; }, [](int) { return 0.0; });
    // Account 301 sorts after "3" as text, so it shows whether an upper bound of "3" still takes
    // it in.
    add("301", 5, 7, [](int) { return 0.10; }, [](int) { return 0.20; });
    dbf::IndexSpec spec;
    spec.file = dir_.file("KSO.NTX");
    spec.key = "KONTO";
    // The order is built after all three records are committed, so it covers them all and becomes
    // order 1, which CallbacksAndRangeSums expects to find again.
    EXPECT_TRUE(kso().create_order(spec));
    // In KONTO order "20101" < "20102" < "301", so the top is record 1.
    EXPECT_TRUE(kso().go_top());  // 20101
    // The month the accessors use when given no month: KSOMIES('W', nullopt) reads WN05, which is
    // 5.01.
    xb::memvar::make_public("MEMMM") = Value("05");
  }
  ~BalancesTest() override {
    areas_.close_all();
    xb::memvar::clear_all();
  }
  dbf::WorkArea& kso() { return *areas_.area(131); }
  // ASSERT_TRUE inside a void helper only returns from the helper, so a failed put skips the
  // commit of that record.
  template <class W, class M>
  void add(const char* konto, double bown, double boma, W wn, M ma) {
    ASSERT_TRUE(kso().append_blank());
    ASSERT_TRUE(kso().put("KONTO", Value(konto)));
    ASSERT_TRUE(kso().put("BOWN", Value(bown)));
    ASSERT_TRUE(kso().put("BOMA", Value(boma)));
    for (int m = 1; m <= 13; ++m) {
      ASSERT_TRUE(kso().put("WN" + two(m), Value(wn(m))));
      ASSERT_TRUE(kso().put("MA" + two(m), Value(ma(m))));
    }
    ASSERT_TRUE(kso().commit());
  }
  // The sentinel -99999 makes a non-numeric result fail every comparison instead of passing as 0.
  static double num(const Value& v) { return v.num_or(-99999); }

  zv_test::TempDir dir_{"fk_kso"};
  dbf::WorkAreas areas_;
};

TEST_F(BalancesTest, AccessorsOnTheRecord) {
  // Debits of months 1..13: 1.01 .. 13.01 (sum 91.13); credits m/2 (45.5).
  EXPECT_DOUBLE_EQ(num(KSOMIES('W', 3)), 3.01);
  EXPECT_DOUBLE_EQ(num(KSOMIES('W', std::nullopt)), 5.01);  // MEMMM
  // The credit of month 13 is 13 / 2.0, which is 6.5.
  EXPECT_DOUBLE_EQ(num(KSOMIES('M', 13)), 6.5);
  for (int outside : {0, 14, -1}) EXPECT_EQ(num(KSOMIES('W', outside)), 0) << outside;
  // The months before month 1 are none, so the sum is 0.
  EXPECT_EQ(num(KSONAR('W', 1)), 0);
  EXPECT_DOUBLE_EQ(num(KSONAR('W', 4)), 1.01 + 2.01 + 3.01);
  EXPECT_DOUBLE_EQ(num(KSONAR('W', std::nullopt)), 91.13);
  EXPECT_DOUBLE_EQ(num(KSONAR('W', 20)), 91.13);
  // 101.11 is BOWN 100.10 plus WN01 1.01: the opening side plus the months before month 2.
  EXPECT_DOUBLE_EQ(num(KSOALL('W', 2)), 101.11);
  EXPECT_DOUBLE_EQ(num(KSOALL('M', std::nullopt)), 45.55);
  EXPECT_DOUBLE_EQ(num(KSOSALDO(std::nullopt)), 100.10 - 0.05 + 91.13 - 45.5);
  // The balance through month 1 includes month 1 itself: (100.10 - 0.05) + 1.01 - 0.5.
  EXPECT_DOUBLE_EQ(num(KSOSALDO(1)), 100.05 + 1.01 - 0.5);
  EXPECT_EQ(KSOSALDO(1).number().dec, 2);
}

TEST_F(BalancesTest, CallbacksAndRangeSums) {
  EXPECT_EQ(DAJ_NAR('W', 1)->text(), "0");
  EXPECT_EQ(DAJ_NAR('M', 3)->text(), "+MA01+MA02");
  EXPECT_EQ(DAJ_SALDO(2)->text(), "KSO->bown-KSO->boma+WN01-MA01+WN02-MA02");
  // No month beyond 13 is ever named in the expression.
  EXPECT_EQ(DAJ_SALDO(14)->text().find("WN14"), std::string::npos);
  EXPECT_EQ(DAJ_MIES('W', 14)->text(), "0");

  Value n(13);
  // Both accounts of 201: their debits of month 13 and the balance.
  EXPECT_DOUBLE_EQ(num(SUMYKSO("201", "", n, DAJ_MIES('W', 13))), 13.01 + 1.0);
  // Prefix "201" takes both 20101 and 20102. Their balances through month 13 are 100.05 + 91.13 -
  // 45.5 and 13 × 1.0.
  EXPECT_DOUBLE_EQ(num(SUMYKSO("201", "", n, DAJ_SALDO(13))), (100.05 + 91.13 - 45.5) + 13.0);
  // The range "20102".."3" takes 20102 (BOMA 0) and 301 (BOMA 7), but not 20101.
  EXPECT_DOUBLE_EQ(num(SUMYKSO("20102", "3", n, DAJ_BO('M'))), 7.0);
  EXPECT_DOUBLE_EQ(num(SUMYKSO("1", "9", n, DAJ_NAR('W', 2))), 1.01 + 1.0 + 0.10);
  // No account lies between "4" and "9", so the sum is 0.
  EXPECT_EQ(num(SUMYKSO("4", "9", n, DAJ_NAR('W', 2))), 0);
  // The record and the order are put back.
  EXPECT_EQ(kso().recno(), 1u);
  EXPECT_EQ(kso().order_number(), 1);
}

class ChartTest : public BalancesTest {
 protected:
  ChartTest() {
    std::string path = dir_.file("DEFPLK.DBF");
    std::vector<dbf::FieldDef> fields = {
        {"KONTO", 'C', 10, 0}, {"POZABILANS", 'C', 1, 0}, {"KOSZT", 'C', 1, 0}};
    EXPECT_TRUE(dbf::Table::create(path, fields));
    EXPECT_TRUE(areas_.use(122, path, "DEFPLK", dbf::OpenMode{}));
    dbf::WorkArea& a = *areas_.area(122);
    // "490" appears twice with opposite kinds. The cases expect the first row (T, N) to decide,
    // not the later (N, N).
    for (auto [konto, off, cost] : {std::tuple{"4901", "N", "T"}, {"490", "T", "N"}, {"5", "N", "T"},
                                    {"50", " ", " "}, {"490", "N", "N"}}) {
      EXPECT_TRUE(a.append_blank());
      EXPECT_TRUE(a.put("KONTO", Value(konto)));
      EXPECT_TRUE(a.put("POZABILANS", Value(off)));
      EXPECT_TRUE(a.put("KOSZT", Value(cost)));
    }
    EXPECT_TRUE(a.commit());
    dbf::IndexSpec spec;
    spec.file = dir_.file("DEFPLK1.NTX");
    spec.key = "KONTO";
    EXPECT_TRUE(a.create_order(spec));
  }
};

TEST_F(ChartTest, LongestDefinedPrefixDecides) {
  struct Case {
    const char* account;
    bool off_balance;
    bool cost;
  } cases[] = {
      {"490", true, false},    {"49012", false, true}, {"4901", false, true}, {"4902-1", true, false},
      {"49", false, false},    {"5001", false, false}, {"5101", false, true}, {"  4905  ", true, false},
      {"", false, false},
  };
  // Each case runs once without a ChartScope and once inside one, and both runs must give the same
  // kinds.
  for (bool scoped : {false, true}) {
    std::optional<ChartScope> scope;
    if (scoped) scope.emplace();
    if (scoped) {
      EXPECT_EQ(scope->kinds().size(), 4u);  // the repeated 490 counts once
    }
    for (const Case& c : cases) {
      EXPECT_EQ(POZABILANS(c.account), c.off_balance) << c.account << (scoped ? " scoped" : "");
      EXPECT_EQ(KONTOKOSZT(c.account), c.cost) << c.account << (scoped ? " scoped" : "");
    }
  }
}

}  // namespace
}  // namespace fk
