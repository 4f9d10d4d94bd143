// The list reports of the checks and the maintenance exported: K_SP2's
// fault list "Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach" and
// NALKSO's report, chosen in the destination menu as "Zbiór XML", "Zbiór CSV"
// and "Excel", each file read back by Python's own readers.
#include <cstdio>

#include "checks_fixture.h"
#include "console/headless_backend.h"
#include "fk/maintenance/maintenance.h"
#include "ui/alert.h"
#include "xbase/memvar.h"

namespace fk_test {
namespace {

using xb::Value;

class ListExport : public ChecksFixture {
 protected:
  void SetUp() override {
    ChecksFixture::SetUp();
    ui::register_alert();
    namespace mv = xb::memvar;
    mv::make_public("DODASKFRM") = Value(false);
    mv::make_public("DODCALCFRM") = Value("yy.mm.dd");
    mv::make_public("DODCSVCOMA") = Value(false);
    mv::make_public("DODXMLOPEN") = Value(false);
    mv::make_public("DODEXCOPEN") = Value(false);
    mv::make_public("DODEXCDIR") = Value("");
  }

  // The destination menu (focus on its first entry, then on the one chosen
  // before): `rights` steps right, Enter.
  void destination(int rights) {
    for (int i = 0; i < rights; ++i) backend_->key(con::K_RIGHT);
    backend_->key(con::K_ENTER);
  }
  void file_name(const std::string& name) {
    backend_->key(con::K_CTRL_Y);
    backend_->text(name);
    backend_->key(con::K_ENTER);
  }
  // "Zbiór XML", "Zbiór CSV" (separator ";"), "Excel" saved under `name`,
  // then Esc leaves the menu.
  void every_format(const std::string& name) {
    destination(3);
    file_name(name);
    destination(1);
    file_name(name);
    backend_->text(";");
    destination(1);
    backend_->key(con::K_RIGHT);  // "Arkusz nie został zapamiętany.": "Zapis"
    backend_->key(con::K_ENTER);
    file_name(name);
    backend_->pause(1);
    backend_->key(con::K_ESC);
  }

  std::string read_back(const std::string& kind, const std::string& file, const std::string& sep = "") {
    std::string cmd = std::string("/usr/bin/python3 ") + ZV_EXPORT_READER + " " + kind + " '" + root_ + "/DANE/" +
                      file + "'";
    if (!sep.empty()) cmd += " '" + sep + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = p ? ::pclose(p) : -1;
    EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    return out;
  }
};

TEST_F(ListExport, FaultListOfTheCardAgainstTheTurnoversInEveryFormat) {
  fk::set_var("MEMGRDEN", Value("T"));
  cards({{"100001", 0, 0, {{1, 10}}, {}}, {"150001", 0, 0, {}, {{1, 5}}}, {"300001", 0, 0, {}, {{1, 10}}}});
  turnovers("OBRROCZ.DBF", {{"100001", "01", "W", 10}, {"300001", "01", "M", 9}, {"200001", "01", "X", 2.5}});
  backend_->key(con::K_ENTER);  // "Drukować niezgodności ?": "TAK"
  every_format("rozbiezne");
  try {
    EXPECT_TRUE(fk::K_SP2());
  } catch (const con::ScriptEnded&) {
    FAIL() << console_->screen_text();
  }
  // The heading lines whole, the column headings and the accounts' lines
  // cut into the report's columns, each name on a line of its own.
  const std::string columns = "[\"Konto\", \"Obroty KSO Wn\", \"Obroty KSO Ma\", \"Obr. ROCZ. Wn\", \"Obr. ROCZ. Ma\"], "
                              "[\"Nazwa konta\"], [\"" + std::string(99, '-') + "\"], ";
  struct Case {
    const char* kind;
    const char* file;
    const char* sep;
    std::string rows;
  } cases[] = {
      // An account of digits only is a number cell in XML and .xlsx.
      {"xml", "rozbiezne.XML", "",
       columns + "[150001.0, 0.0, 5.0], [\"Brak konta w OBRROCZ\"], [200001.0, \"\", \"\", 0.0, 2.5], "
                 "[\"Brak konta w zb. KSO\"], [300001.0, 0.0, 10.0, 0.0, 9.0], [], "},
      {"csv", "rozbiezne.CSV", ";",
       columns + "[\"150001\", \"0.00\", \"5.00\"], [\"Brak konta w OBRROCZ\"], [\"200001\", \"\", \"\", \"0.00\", "
                 "\"2.50\"], [\"Brak konta w zb. KSO\"], [\"300001\", \"0.00\", \"10.00\", \"0.00\", \"9.00\"], [], "},
      {"xlsx", "rozbiezne.xlsx", "",
       columns + "[150001.0, 0.0, 5.0], [\"Brak konta w OBRROCZ\"], [200001.0, null, null, 0.0, 2.5], "
                 "[\"Brak konta w zb. KSO\"], [300001.0, 0.0, 10.0, 0.0, 9.0], [], "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string json = read_back(c.kind, c.file, c.sep);
    EXPECT_EQ(json.find("{\"sheet\": "), 0u) << json;
    EXPECT_NE(json.find("\"rows\": [[\"DATA 24.03.31"), std::string::npos) << json;
    EXPECT_NE(json.find("Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach"), std::string::npos) << json;
    EXPECT_NE(json.find(c.rows + "[\"KONIEC ZESTAWIENIA   DATA: 24.03.31 GODZ:12:00:00  WYKONAŁ:"),
              std::string::npos)
        << json;
  }
}

TEST_F(ListExport, RecalculationReportWithItsTitles) {
  fk::register_maintenance();
  cards({{"100", 0, 0, {{1, 5}}, {}}});
  turnovers("OBRROCZ.DBF", {{"100", "01", "W", 10}, {"200", "02", "M", 1}});
  xb::routines::define("MYALERT", [](xb::Args a) -> Value {
    const std::string text = xb::cp852_to_utf8(xb::arg(a, 0).str_or());
    if (text.rfind("Funkcja naliczy", 0) == 0 || text.rfind("Czy wydrukować", 0) == 0) return 1;
    return ui::MYALERT(a);
  });
  destination(4);  // "Zbiór CSV"
  file_name("naliczenie");
  backend_->text(";");
  backend_->pause(1);
  backend_->key(con::K_ESC);
  fk::NALKSO();
  const std::string json = read_back("csv", "naliczenie.CSV", ";");
  EXPECT_EQ(json.find("{\"sheet\": \"\", \"rows\": [[\"Raport z naliczania KSO\"], [\"na podstawie\"], "
                      "[\"zbioru obrotów\"], "),
            0u)
      << json;
  EXPECT_NE(json.find("[\"Przepisywanie kont do nowej KSO\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("[\"Konto 200 dopisane do rejestru kont\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("[\"KONIEC\"]]}"), std::string::npos) << json;
}

}  // namespace
}  // namespace fk_test
