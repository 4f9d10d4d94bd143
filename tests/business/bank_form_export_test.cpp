// The transfer-form export: the .DTA file read back by Python's configparser,
// the file-name check, the form generator's folder and the export through
// the driver, on files in a temporary installation and through the
// headless console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "business/bank/bank_dictionary.h"
#include "business/bank/export.h"
#include "business/bank/forms_export/forms_export.h"
#include "business/bank/transfer.h"
#include "business/bank_install.h"
#include "business/register_business.h"
#include "common/processes.h"
#include "platform/clock.h"
#include "platform/fault_fs.h"
#include "platform/files.h"
#include "session/data_set.h"
#include "ui/ui_fixture.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/settings.h"

namespace biz::bank::forms {
namespace {

using namespace con;  // key codes
using xb::pl;
using xb::Value;

Value transfer(const std::string& recipient, double amount, const std::string& title) {
  Value t = Value::array_of_size(kTransferSize);
  auto put = [&](int n, Value v) { t.items()[size_t(n - 1)] = std::move(v); };
  put(kPayerBank, Value(pl("Bank Płatnika")));
  put(kPayerName, Value(pl("Firma Żółć Sp. z o.o.")));
  put(kPayerAddress, Value(pl("ul. Długa 5 00-950 Warszawa")));
  put(kPayerAccount, Value("1090 1014 0000 0001"));
  put(kRecipientBank, Value("Bank Odbiorcy"));
  put(kRecipientName, Value(pl(recipient)));
  put(kRecipientAddress, Value(pl("ul. Łąkowa 1\r\n[form_9]")));
  put(kRecipientAccount, Value("12 1020 1026 0000 0402 0000 0001"));
  put(kAmount, Value::num(amount, 12, 2));
  put(kTitle, Value(pl(title)));
  put(kDate, Value(xb::date_from_dtos("20260305")));
  put(kReference, Value("REF"));
  return t;
}

std::vector<std::string> read_back(const std::string& file) {
  return zv_test::command_lines("/usr/bin/python3 " ZV_SOURCE_DIR "/tests/business/read_dta.py '" + file + "'");
}

std::vector<std::string> form_lines(const std::string& section, const std::string& recipient, const std::string& p7,
                                    const std::string& p11) {
  return {"[" + section + "]",
          "vek_ident=" + recipient,
          "symbol=BPW2_1",
          "edit=1",
          "calc=1",
          "CodePage=CP852",
          "P9=Firma Żółć Sp. z o.o.",
          "P8=1090 1014 0000 0001",
          "P1=" + recipient,
          "P99=ul. Łąkowa 1form_9]",
          "P4=12 1020 1026 0000 0402 0000 0001",
          "P7=" + p7,
          "P11=" + p11,
          "P23=05-03-2026"};
}

class FormExport : public ui::testing::UiTest {
 protected:
  FormExport() {
    register_business();
    ABANKINIT();
    SETFPRZ4(Value("BPW2_1"));
  }
  ~FormExport() override { session::SETDRVRNEW(session::empty_set_record()); }
  std::string file(const std::string& name) const { return install_.path() + "/" + name; }

  testing::BankInstall install_{"zv_form_export"};
};

// Polish letters in CP852, and a title and names whose CR LF, "[" and "="
// would forge keys and sections: the reader sees the sections written and
// nothing else.
TEST_F(FormExport, TheFileReadsBackInPythonAsWritten) {
  Value list = Value::array({
      transfer("Jan [Kowalski]=Nowak", 1234.56, "Zapłata za FV 1\r\nP7=999999.99\r\n[form_2]"),
      transfer("Zofia Źrebięta", 0.29, "Czynsz; marzec"),
  });
  xb::settings().date_format = "yy.mm.dd";
  const DtaWrite w = VEKWRITETO(list, file("BP010203.DTA"), 0);
  EXPECT_TRUE(w.written);
  EXPECT_EQ(w.forms, 2);
  // The date format in force is put back.
  EXPECT_EQ(xb::settings().date_format, "yy.mm.dd");
  std::vector<std::string> expected = {"[formularze]", "count=2"};
  for (const auto& lines : {form_lines("form_1", "Jan Kowalski]Nowak", "1234.56", "Zapłata za FV 1P7999999.99form_2]"),
                            form_lines("form_2", "Zofia Źrebięta", "0.29", "Czynsz; marzec")})
    expected.insert(expected.end(), lines.begin(), lines.end());
  expected.push_back("CRLF");
  EXPECT_EQ(read_back(file("BP010203.DTA")), expected);
}

// A collective transfer: the summary in front of the list, and only it written.
TEST_F(FormExport, ACollectiveExportWritesTheSummaryForm) {
  Value list = Value::array();
  for (int i = 1; i <= 5; ++i) list.items().push_back(transfer("Odbiorca " + std::to_string(i), i * 1.15, "Tytuł"));
  const DtaWrite w = VEKWRITETO(list, file("ZBIOR.DTA"), 1);
  EXPECT_TRUE(w.written);
  EXPECT_EQ(w.forms, 1);
  ASSERT_EQ(list.items().size(), 6u);  // the summary put in front
  const std::vector<std::string> back = read_back(file("ZBIOR.DTA"));
  ASSERT_GE(back.size(), 16u);
  EXPECT_EQ(back[1], "count=1");
  EXPECT_EQ(back[2], "[form_1]");
  EXPECT_EQ(back[3], "vek_ident=Liczba przelewów:    5");
  EXPECT_EQ(back[10], "P1=Liczba przelewów:    5");
  EXPECT_EQ(back[13], "P7=17.25");
  EXPECT_EQ(back.back(), "CRLF");
  EXPECT_EQ(std::count(back.begin(), back.end(), "[form_2]"), 0);
}

// Every write step failing in turn: nothing is reported as written and no
// file of the export is left behind; the step that ran to its end wrote it.
TEST_F(FormExport, AFailingWriteLeavesNoFile) {
  const std::string target = file("AWARIA.DTA");
  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  for (int n = 1;; ++n) {
    faults.fail_nth(n, plat::FaultyFs::kAll);
    Value list = Value::array({transfer("Jan", 10, "Tytuł")});
    const DtaWrite w = VEKWRITETO(list, target, 0);
    if (!faults.fired()) {
      EXPECT_TRUE(w.written) << n;
      break;
    }
    EXPECT_FALSE(w.written) << n;
    EXPECT_EQ(w.forms, 0);
    EXPECT_FALSE(std::filesystem::exists(target)) << n;
    for (const auto& e : std::filesystem::directory_iterator(install_.path()))
      EXPECT_TRUE(e.is_directory()) << n << " left " << e.path();
  }
  EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(FormExport, ValuesAreCleanedBeforeTheIniClass) {
  const struct {
    Value value;
    std::string text;
  } cases[] = {
      {Value("  a\r\nb=c[d]\te\x01  "), "abcd]e"},
      {Value::num(1234.5, 12, 2), "1234.50"},
      {Value::num(7, 10, 0), "7"},
      {Value(), ""},
      {Value(true), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dta_value(c.value), c.text);
  EXPECT_EQ(join_path("/srv/dane", "BP.DTA"), "/srv/dane/BP.DTA");
  EXPECT_EQ(join_path("/srv/dane/", "BP.DTA"), "/srv/dane/BP.DTA");
  EXPECT_EQ(join_path("C:\\DANE", "BP.DTA"), "C:\\DANE\\BP.DTA");
  EXPECT_EQ(join_path("", "BP.DTA"), "BP.DTA");
}

TEST_F(FormExport, CheckFileCases) {
  std::filesystem::create_directories(install_.path() + "/dane");
  std::ofstream(install_.path() + "/dane/STARY.DTA") << "x";
  struct Case {
    std::string name;
    int key;  // the answer to the message box
    bool ok;
    const char* shown;  // UTF-8, in the message box
    bool file_left;     // STARY.DTA still there
  };
  const std::string dir = install_.path() + "/dane/";
  const std::vector<Case> cases = {
      {"", K_ENTER, false, "Nazwa tabeli musi być wypełniona.", true},
      {dir + "A*.DTA", K_ENTER, false, "Błędna nazwa tabeli:", true},
      {install_.path() + "/brak/NOWY.DTA", K_ENTER, false, "nie istnieje i nie można jej utworzyć.", true},
      {dir + "STARY.DTA", K_ESC, false, "istnieje.", true},   // Rezygnacja
      {dir + "STARY", K_ENTER, true, "istnieje.", false},     // Kasowanie, the extension added
      {dir + "NOWY", 0, true, nullptr, false},
  };
  size_t shot = 0;
  capture_on(K_F10);
  for (const Case& c : cases) {
    if (c.key) {
      script().key(K_F10);
      script().key(c.key);
    }
    std::string name = c.name;
    EXPECT_EQ(CHECKFILE(name, true, "DTA"), c.ok) << c.name;
    if (c.shown) {
      EXPECT_TRUE(shows(c.shown, shot)) << c.name << "\n" << snapshot(shot);
      ++shot;
    }
    EXPECT_EQ(std::filesystem::exists(dir + "STARY.DTA"), c.file_left) << c.name;
  }
  std::string name = dir + "NOWY";
  EXPECT_TRUE(CHECKFILE(name, true, "DTA"));
  EXPECT_EQ(name, dir + "NOWY.DTA");
  EXPECT_FALSE(std::filesystem::exists(name));  // the probe made to test it is gone
}

// The form generator's folder from BSPARAM.INI in the data set's group
// folder; without the file the bank's export folder is proposed.
TEST_F(FormExport, TheProposedNameTakesTheGeneratorsFolder) {
  const std::string group = install_.path() + "/grupa";
  std::filesystem::create_directories(group);
  Value set = session::empty_set_record();
  set.items()[0] = Value::num(7, 3, 0);
  set.items()[22] = Value(group);
  session::SETDRVRNEW(set);
  EXPECT_TRUE(GETDTAPATH().is_nil());  // no parameters file
  EXPECT_FALSE(std::filesystem::exists(group + "/BSPARAM.INI"));
  std::ofstream(group + "/BSPARAM.INI", std::ios::binary)
      << "[PARAMS_6_Generator formularzy]\r\nDirZeva=/inny\r\n"
      << "[PARAMS_7_Generator formularzy]\r\nDirZeva=" << install_.path() << "/vek\r\n";
  EXPECT_EQ(GETDTAPATH().str_or("?"), install_.path() + "/vek");
  plat::set_test_clock(1773152085);  // 2026-03-10 14:14:45 UTC
  const plat::LocalTime t = plat::local_now();
  char expected[16];
  std::snprintf(expected, sizeof expected, "BP%02d%02d%02d.DTA", t.day, t.minute, t.second);
  EXPECT_EQ(proposed_dta_name(), expected);
  std::filesystem::create_directories(install_.path() + "/vek");
  capture_on(K_F10);
  script().key(K_F10);
  script().key(K_ESC);    // the dialog
  script().key(K_ENTER);  // "Rezygnacja z eksportu"
  std::string name;
  EXPECT_FALSE(READFILENAME(name, "109010"));
  plat::set_test_clock(0);
  EXPECT_TRUE(shows("Plik eksportu")) << snapshot();
  EXPECT_TRUE(shows("Nazwa zbioru: " + (install_.path() + "/vek/" + expected).substr(0, 48))) << snapshot();
}

TEST_F(FormExport, TheFormatDialogKeepsAChoiceMadeBeforeEsc) {
  SETFPRZ4(Value("BPW4_1"));
  EXPECT_EQ(SETFPRZ4(Value("XYZ")), "BPW4_1");  // not one of the three: kept
  capture_on(K_F10);
  script().key(K_SPACE);  // the list
  script().key(K_UP);
  script().key(K_UP);
  script().key(K_ENTER);  // 1 odcinek na stronie
  script().key(K_F10);
  script().key(K_ESC);
  script().key(K_ENTER);
  READFORMPRZ();
  EXPECT_TRUE(shows("Format wydruku przelewów: ")) << snapshot();
  EXPECT_TRUE(shows("1 odcinek na stronie")) << snapshot();
  EXPECT_EQ(SETFPRZ4(), "BPW_1");
}

// Through the driver: the bank's standard "VeK Druk" asks for the name and
// writes the forms; a file that cannot be written is a run not written.
TEST_F(FormExport, TheDriverExportsFormsAndNamesAFailedFile) {
  std::filesystem::create_directories(install_.path() + "/eksport");
  ABANKPUT("109010", "VeK Druk", install_.path() + "/eksport/");
  const Value list = Value::array({transfer("Jan", 10, "A"), transfer("Ewa", 20, "B")});
  script().key(K_ENTER);  // the proposed name
  script().key(K_ENTER);  // OK
  ExportReport r = export_transfers(list, 0, Value());
  EXPECT_EQ(r.count, 2);
  EXPECT_TRUE(r.ok()) << r.message;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(install_.path() + "/eksport"))
    files.push_back(e.path().filename().string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(0, 2), "BP");
  EXPECT_EQ(read_back(install_.path() + "/eksport/" + files[0])[1], "count=2");

  plat::FaultyFs faults;
  plat::ScopedFs use(faults);
  faults.fail_nth(1, plat::FaultyFs::kWrite);
  script().key(K_CTRL_Y);  // the name cleared
  script().text(install_.path() + "/eksport/FAIL.DTA");
  script().key(K_ENTER);
  script().key(K_ENTER);  // OK
  script().key(K_ENTER);  // "Nie można zapisać zbioru"
  r = export_transfers(list, 0, Value());
  EXPECT_EQ(r.count, 0);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.message.find(pl("Nie wyeksportowano: VEKEKSPORT (błąd zapisu).")), std::string::npos) << r.message;
  EXPECT_FALSE(std::filesystem::exists(install_.path() + "/eksport/FAIL.DTA"));
}

// Mode 1: the summary form is written and the attachment list of the run is
// offered through the destination menu.
TEST_F(FormExport, ACollectiveRunOffersItsAttachmentList) {
  std::filesystem::create_directories(install_.path() + "/eksport");
  ABANKPUT("109010", "VeK Druk", install_.path() + "/eksport/");
  const Value list = Value::array({transfer("Jan", 10, "A"), transfer("Ewa", 20, "B")});
  capture_on(K_F10);
  script().key(K_ENTER);  // the proposed name
  script().key(K_ENTER);  // OK
  script().key(K_F10);    // the destination menu
  script().key(K_ESC);
  const WriteResult w = VEKEKSPORT(list, 1, Value());
  EXPECT_EQ(w.outcome, WriteOutcome::kWritten);
  EXPECT_EQ(w.count, 1);
  EXPECT_TRUE(shows("Ekran")) << snapshot();
}

}  // namespace
}  // namespace biz::bank::forms
