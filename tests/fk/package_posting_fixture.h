// Fixture of package posting: the package fixture with posting's settings
// (year from January 2024, month 03 with its control copy), the posting
// routines registered and the full program's hooks filled by doubles: the
// package month (WEZ_MC), its period and number (WEZMMNRP) and the work
// table ROBMC built from the package (ROB_ROBMC: the rows with the posting
// month and journal ordinals, ordered by account).
#pragma once

#include <string>
#include <vector>

#include "fk/posting/package_posting.h"
#include "fk/settings/parameters.h"
#include "fk/settings/period_guard.h"
#include "fk/posting/posting_journal.h"
#include "frame/mem_file.h"
#include "platform/files.h"
#include "posting_fixture.h"
#include "tables/fk_fields.h"

namespace fk_test {

class PostingFixture : public PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    fk::register_period_guard();
    fk::register_package_posting();
    reset_doubles();
  }

  // The doubles and settings of a plain posting (a test may have changed
  // them).
  void reset_doubles() {
    xb::routines::define("USER_RIGHT", [](xb::Args) { return xb::Value(true); });
    xb::routines::define("RAMKA", [](xb::Args) { return xb::Value(); });
    xb::routines::define("TB_UWAGA", [this](xb::Args a) {
      alerts_.push_back(xb::cp852_to_utf8(xb::arg(a, 0).str_or()));
      return xb::Value();
    });
    for (const char* hook : {"OTWRZ_ZB", "FKKONTR", "GENFILENAME", "ROB_ROB", "K_KONTSL", "WEZ_NPACZ"})
      xb::routines::define(hook, [](xb::Args) { return xb::Value(); });
    fk::set_var("DIR_PACZ", xb::Value("\\PACZ\\"));
    fk::set_var("MEMMM", xb::Value("03"));
    fk::SETCMCDOP(std::string());
    answers_.clear();
    for (const auto& [n, v] : std::vector<std::pair<const char*, xb::Value>>{
             {"CHK_MC", xb::Value("202401")}, {"CHK_MM", xb::Value("03")},  {"MEMM14", xb::Value(false)},
             {"MEMMC2", xb::Value(false)},    {"MEMAUTO", xb::Value(true)}, {"MEMRENAM", xb::Value(false)},
             {"MEMPAAUTO", xb::Value(false)}, {"MEMWAR", xb::Value("@E 999,999.99")}, {"FKPREVIOUS", xb::Value(false)},
             {"MEMNUMDZ", xb::Value("M")}})
      xb::memvar::make_public(n) = v;
    // The parameter file and its control copy, which the period guard reads.
    ASSERT_TRUE(frame::VARSAVE(root_ + "/DANE/mem.mem", "MEM*"));
    ASSERT_TRUE(frame::VARSAVE(root_ + "/DANE/mem2.mem", "CHK_*"));
    package_month_ = "03";
    xb::routines::define("WEZ_MC", [this](xb::Args) { return xb::Value(package_month_); });
    xb::routines::define("WEZMMNRP", [this](xb::Args a) {
      if (!a.empty()) a[0] = xb::Value(period_);
      if (a.size() > 1) a[1] = xb::Value("PACZ0001");
      return xb::Value(true);
    });
    xb::routines::define("ROB_ROBMC", [this](xb::Args a) {
      return xb::Value(build_robmc(xb::arg(a, 0).bool_or(false), xb::arg(a, 3).str_or()));
    });
    identifier("PK01");
  }
  void TearDown() override {
    fk::SETCMCDOP(std::string());
    PackageFixture::TearDown();
  }

  // PACZKA.MEM of the package with identifier `id`.
  void identifier(const char* id) {
    std::vector<frame::MemRecord> vars = {{"PACZ_NR", xb::Value(id)}, {"PACZ_MCKS", xb::Value("03")}};
    ASSERT_TRUE(plat::write_file_atomic(root_ + "/PACZ/PACZKA.MEM", frame::encode_mem(vars)).is_ok());
  }

  // The double of ROB_ROBMC: ROBMC in the current folder with every package
  // row, the posting month and journal ordinals.
  bool build_robmc(bool names, const std::string& month) {
    const std::string path = host("ROBMC.DBF");
    std::filesystem::remove(path);
    std::filesystem::remove(host("ROBMC.NTX"));
    const std::vector<dbf::FieldDef> fields = tables::fk_field_list("STRUC_RMC", tables::fk_widths_from_vars(), names);
    if (fields.empty() || !dbf::Table::create(path, fields).is_ok()) return false;
    dbf::WorkArea* pack = fk::area_of("PACZKA");
    if (!pack) return false;
    const int n = areas_->free_area(10);
    if (!areas_->use(n, path, "ROBMC", dbf::OpenMode{false, false}).is_ok()) return false;
    dbf::WorkArea& r = *areas_->area(n);
    int lp = 0;
    for (dbf::Status s = pack->go_top(); s && !pack->eof(); s = pack->skip(1)) {
      if (!r.append_blank()) return false;
      for (int i = 0; i < r.fcount(); ++i) {
        const std::string name = r.field_name(i);
        xb::Value v;
        if (pack->field_pos(name) >= 0 && pack->get(name, v) && !r.put(i, v)) return false;
      }
      if (!r.put("MM", xb::Value(month)) || !r.put("LP", xb::Value(xb::str(double(++lp), 6, 0)))) return false;
    }
    dbf::IndexSpec spec;
    spec.file = host("ROBMC.NTX");
    spec.key = "FIELD->KONTO+FIELD->NRDOW";
    return r.create_order(spec).is_ok();
  }

  std::string package_month_;
  std::string period_ = "2403";
};

}  // namespace fk_test
