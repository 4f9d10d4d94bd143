// A temporary installation with its flat-file folder, and the day's flat
// file made at test time: the JSON written here, packed into a 7z archive by
// libarchive's writer.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "business/web/web_fixture.h"
#include "common/temp_dir.h"
#include "platform/paths.h"

namespace biz::web_test {

// One entry of an archive to write: a name, its data, and its kind.
struct Entry {
  Entry(std::string n, std::string d, unsigned t = AE_IFREG, std::string l = {})
      : name(std::move(n)), data(std::move(d)), type(t), link(std::move(l)) {}
  std::string name;
  std::string data;
  unsigned type = AE_IFREG;
  std::string link;  // a symbolic link's target
};

// Writes a 7z archive (LZMA compressed) of `entries` to `path`.
inline bool write_7z(const std::string& path, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            archive_write_set_format_option(a, "7zip", "compression", "lzma1") == ARCHIVE_OK &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const Entry& e : entries) {
    if (!ok) break;
    archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.name.c_str());
    archive_entry_set_filetype(en, e.type);
    archive_entry_set_perm(en, 0644);
    if (!e.link.empty()) archive_entry_set_symlink(en, e.link.c_str());
    archive_entry_set_size(en, la_int64_t(e.type == AE_IFREG ? e.data.size() : 0));
    ok = archive_write_header(a, en) == ARCHIVE_OK;
    if (ok && e.type == AE_IFREG && !e.data.empty())
      ok = archive_write_data(a, e.data.data(), e.data.size()) == la_ssize_t(e.data.size());
    archive_entry_free(en);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

// The day's JSON as the ministry publishes it: a header, the two lists and
// the masks, pretty-printed.
inline std::string flat_json(const std::vector<std::string>& active, const std::vector<std::string>& exempt) {
  auto list = [](const std::vector<std::string>& v) {
    std::string s = "[\n";
    for (size_t i = 0; i < v.size(); ++i) s += "    \"" + v[i] + (i + 1 < v.size() ? "\",\n" : "\"\n");
    return s + "  ]";
  };
  return "{\n  \"naglowek\": {\n    \"dataGenerowaniaDanych\": \"20261216\",\n    \"liczbaTransformacji\": \"5000\",\n"
         "    \"schemat\": \"RR\"\n  },\n  \"skrotyPodatnikowCzynnych\": " +
         list(active) + ",\n  \"skrotyPodatnikowZwolnionych\": " + list(exempt) +
         ",\n  \"maski\": [\n    \"10109XXXXXXXXXXYYYYYYYYYYY\"\n  ]\n}\n";
}

// A temporary installation root with \QZ\INSTAL\BL_PP\ in it.
class FlatInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    plat::set_install_root(root_);
    folder_ = root_ + "/QZ/INSTAL/BL_PP";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { plat::set_install_root("/"); }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

  zv_test::TempDir dir_{"zv_flat"};
  std::string root_, folder_;
};

}  // namespace biz::web_test
