// Cash and bank documents on real tables: DOKADD with the booking in a
// report found, made or named, its change-register entry, a document that
// cannot be booked, the report's dates and turnovers, the postings' key and
// their removal.
#include <filesystem>

#include "cash_fixture.h"
#include "session/change_register.h"

namespace cash_test {
namespace {

class CashDocuments : public CashTest {
 protected:
  void SetUp() override {
    CashTest::SetUp();
    std::filesystem::create_directories(root_ + "/QZ/INSTAL");
    register_file_ = root_ + "/QZ/INSTAL/REJZMIA.dbf";
    const std::vector<dbf::FieldDef> f{{"NAZWAZB", 'C', 8, 0}, {"SYMBOL", 'C', 20, 0}, {"MAG", 'C', 3, 0},
                                       {"POZYCJA", 'C', 5, 0}, {"DATA_ZM", 'D', 8, 0}, {"GODZ_ZM", 'C', 8, 0},
                                       {"UZYTKC", 'C', 2, 0},  {"POLE", 'C', 20, 0},   {"INFO", 'C', 40, 0},
                                       {"PRZED", 'C', 40, 0},  {"PO", 'C', 40, 0},     {"NRREK", 'N', 8, 0}};
    ASSERT_TRUE(dbf::Table::create(register_file_, f).is_ok());
    ASSERT_TRUE(session::ZMIAINI());
    open_tables();
  }

  // DOKADD's 18 arguments for a document of `kind` and `value` of desk
  // `desk` on `date`; `report` the report number or nothing.
  static std::vector<Value> doc(const char* kind, const char* desk, xb::Date date, double value,
                                Value report = {}) {
    return {Value("KP/1"), Value("KLIENT1"), Value(kind), Value(date), Value(desk), Value(xb::pl("wpłata")),
            Value("Jan Nowak"), Value(value), Value("ZLN"), Value(1.0), Value(), Value(false), report,
            Value("WP"), Value("100"), Value("200"), Value(), Value(23.0)};
  }
  // The register's lines (table name and letter in INFO are not needed:
  // one line per entry).
  size_t register_lines() {
    dbf::WorkAreas wa;
    EXPECT_TRUE(wa.use(1, register_file_, "R", dbf::OpenMode{true, true}).is_ok());
    return wa.area(1)->reccount();
  }
  std::string doc_text(const char* f) { return std::string(xb::rtrim(field(65, f).str_or())); }

  std::string register_file_;
};

TEST_F(CashDocuments, AddedAndBookedInTheirReports) {
  ASSERT_TRUE(biz::DOKADD(doc("KP", "KA1", day(2024, 3, 4), 150.00)));
  EXPECT_EQ(doc_text("IDENT"), "KA1001");
  EXPECT_EQ(field(65, "RAPORTLP").num(), 1);
  EXPECT_EQ(doc_text("RODZAJ"), "KP");
  EXPECT_EQ(field(65, "DATA_WPL").date(), xb::today());
  EXPECT_EQ(field(65, "VAT").num(), 23.0);
  EXPECT_EQ(doc_text("DOKIDZAL"), std::string(5, '\0'));
  EXPECT_NE(doc_text("DOKID"), "");
  const size_t after_first = register_lines();
  EXPECT_GE(after_first, 1u) << "the append is in the change register";
  ASSERT_TRUE(biz::DOKADD(doc("KW", "KA1", day(2024, 3, 4), 20.00)));
  EXPECT_EQ(field(65, "RAPORTLP").num(), 2);
  // The report named by its number: the document of the next day is booked
  // in it, and its last date follows.
  ASSERT_TRUE(biz::DOKADD(doc("KP", "KA1", day(2024, 3, 5), 5.00, Value(1.0))));
  EXPECT_EQ(doc_text("IDENT"), "KA1001");
  EXPECT_EQ(field(65, "RAPORTLP").num(), 3);
  const Report r = report("KA1001", 2024);
  EXPECT_EQ(r.winien, 155.00);
  EXPECT_EQ(r.ma, 20.00);
  EXPECT_FALSE(area(67).record_locked(r.recno)) << "unlocked after the document's commit";
  EXPECT_GT(register_lines(), after_first);
  // The report's documents: dates, turnovers stored and counted.
  go_report("KA1001", 2024);
  uint32_t latest_rec = 0;
  const auto [earliest, latest] = biz::MAXMINDOKDATE(&latest_rec);
  EXPECT_EQ(earliest, day(2024, 3, 4));
  EXPECT_EQ(latest, day(2024, 3, 5));
  EXPECT_EQ(latest_rec, 3u);
  xb::Date last;
  for (const bool recount : {false, true}) {
    const biz::Turnovers t = biz::OBROTY(recount, &last);
    EXPECT_EQ(t.debit.to_double(), 155.00) << recount;
    EXPECT_EQ(t.credit.to_double(), 20.00) << recount;
    EXPECT_EQ(t.debit_sys.to_double(), 155.00) << recount;
    EXPECT_EQ(last, day(2024, 3, 5));
  }
}

// A document that no report can take: the report routine's message is
// shown, the record is blanked, without its id and deleted, the id freed,
// and the change register gets no entry for it.
TEST_F(CashDocuments, ADocumentThatCannotBeBookedIsNotKept) {
  put_report("KA2001", day(2024, 5, 1), "AB");
  const size_t lines = register_lines();
  EXPECT_FALSE(biz::DOKADD(doc("KP", "KA2", day(2024, 4, 1), 10.00)));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("jest zamknięty"), std::string::npos) << alerts_[0];
  EXPECT_EQ(register_lines(), lines);
  dbf::WorkArea& d = area(65);
  ASSERT_EQ(d.reccount(), 1u);
  ASSERT_TRUE(d.go_to(1).is_ok());
  EXPECT_TRUE(d.deleted());
  EXPECT_EQ(doc_text("DOKID"), std::string(5, '\0'));
  EXPECT_TRUE(biz::OBSPRCHECKID()) << "the id table holds no id of a document not kept";
  // Kinds that are no cash kinds, or cash kinds without a side, add nothing.
  EXPECT_FALSE(biz::DOKADD(doc("FA", "KA1", day(2024, 4, 1), 10.00)));
  EXPECT_FALSE(biz::DOKADD(doc("XX", "KA1", day(2024, 4, 1), 10.00)));
  EXPECT_EQ(d.reccount(), 1u);
}

TEST_F(CashDocuments, PostingsKeyAndRemoval) {
  ASSERT_TRUE(biz::DOKADD(doc("KP", "BK1", day(2024, 3, 4), 150.00)));
  const uint32_t bank_doc = area(65).recno();
  ASSERT_TRUE(biz::DOKADD(doc("KP", "KA1", day(2024, 3, 4), 10.00)));
  EXPECT_EQ(biz::UST_FILTR(), "K2024KA1001     1");
  EXPECT_EQ(area(65).order_number(), 4);
  ASSERT_TRUE(area(65).go_to(bank_doc).is_ok());
  EXPECT_EQ(biz::UST_FILTR(), "B2024BK1001     1");
  // Postings of the bank document (two lines of position 1, one of 2) and
  // of another report.
  dbf::WorkArea& p = area(69);
  const struct {
    const char* nrdow;
    int pos, col;
  } postings[] = {{"BK1001", 1, 1}, {"BK1001", 1, 2}, {"BK1001", 2, 1}, {"BK1002", 1, 1}};
  for (const auto& e : postings) {
    ASSERT_TRUE(p.append_blank().is_ok());
    ASSERT_TRUE(p.put("RODZDEKR", Value("B")).is_ok());
    ASSERT_TRUE(p.put("DATA_DOW", Value(day(2024, 3, 4))).is_ok());
    ASSERT_TRUE(p.put("NRDOW", Value(e.nrdow)).is_ok());
    ASSERT_TRUE(p.put("NR_POZ", Value(double(e.pos))).is_ok());
    ASSERT_TRUE(p.put("KOL_POZ", Value(double(e.col))).is_ok());
    ASSERT_TRUE(p.commit().is_ok());
  }
  ASSERT_TRUE(p.unlock().is_ok());
  ASSERT_TRUE(area(65).set_order(1).is_ok());
  ASSERT_TRUE(area(65).go_to(bank_doc).is_ok());
  const size_t lines = register_lines();
  ASSERT_TRUE(biz::KAS_STPOZ());
  EXPECT_EQ(register_lines(), lines + 2) << "each removed posting is in the change register";
  EXPECT_EQ(area(65).order_number(), 1) << "the documents' order put back";
  std::vector<std::string> left;
  for (uint32_t r = 1; r <= p.reccount(); ++r) {
    ASSERT_TRUE(p.go_to(r).is_ok());
    if (!p.deleted())
      left.push_back(std::string(field(69, "NRDOW").str()) + "/" + std::to_string(int(field(69, "NR_POZ").num())));
  }
  EXPECT_EQ(left, (std::vector<std::string>{"BK1001/2", "BK1002/1"}));
  // A desk known as neither: the letter M alone, nothing removed.
  ASSERT_TRUE(area(65).go_to(bank_doc).is_ok());
  ASSERT_TRUE(area(65).lock_record().is_ok());
  ASSERT_TRUE(area(65).put("IDENT", Value("ZZZ001")).is_ok());
  ASSERT_TRUE(area(65).commit().is_ok());
  ASSERT_TRUE(area(65).unlock().is_ok());
  EXPECT_EQ(biz::UST_FILTR(), "M");
  EXPECT_TRUE(biz::KAS_STPOZ());
}

TEST_F(CashDocuments, ReportStateAndDeskCurrency) {
  ASSERT_TRUE(biz::DOKADD(doc("KP", "KA1", day(2024, 3, 4), 150.00)));
  const uint32_t rec = area(65).recno();
  EXPECT_TRUE(biz::OK_DO_RAP());
  go_report("KA1001", 2024);
  ASSERT_TRUE(area(67).lock_record().is_ok());
  ASSERT_TRUE(area(67).put("UZ_KSIE", Value("AB")).is_ok());
  ASSERT_TRUE(area(67).commit().is_ok());
  ASSERT_TRUE(area(67).unlock().is_ok());
  ASSERT_TRUE(area(65).go_to(rec).is_ok());
  EXPECT_FALSE(biz::OK_DO_RAP()) << "posted";
  std::string currency;
  double rate = 0;
  EXPECT_TRUE(biz::WALUTAKASY("KA1", day(2024, 3, 4), &currency, &rate));
  EXPECT_EQ(currency, "ZLN");
  EXPECT_EQ(rate, 1.0);
  EXPECT_FALSE(biz::WALUTAKASY("EU1", day(2024, 3, 4), &currency, &rate)) << "no rate of EUR";
  EXPECT_EQ(currency, "EUR");
  EXPECT_FALSE(biz::WALUTAKASY("ZZZ", day(2024, 3, 4), &currency, &rate));
  // The system currency of the other modules: ZLN while it is not set.
  EXPECT_EQ(biz::MOBWALSYST(), "ZLN");
  xb::memvar::make_public("MOBWALSYST") = Value("EUR");
  EXPECT_EQ(biz::MOBWALSYST(), "EUR");
}

}  // namespace
}  // namespace cash_test
