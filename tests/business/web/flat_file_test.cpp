// The white list's flat file on real files in a temporary installation: the
// archive made with libarchive's writer and extracted, the two hash lists
// built from the JSON, accounts checked against them, and the folder's
// clean-up.  Digests are compared with vectors computed by Python's hashlib.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "business/web/flat_file.h"
#include "common/processes.h"
#include "business/web/flat_fixture.h"
#include "xbase/value.h"

namespace biz::web_test {
namespace {

namespace fs = std::filesystem;
using web::flat_digest;
using xb::Value;

// One reference case: the three inputs of flat_digest and the hex digest they must give.
struct Vector {
  const char* day;
  const char* nip;
  const char* account;
  const char* digest;  // hashlib: sha512 of day+nip+account, then 4999 times of the hex text
};
// Known digests. The last two are planted as the active and the exempt account in the list tests.
const Vector kVectors[] = {
    {"20191021", "1111111111", "12345678901234567890123456",
     "8c8a0f98e4d91dcab2802c31b22e661fe546ead418c97844fc0432b0521c06b4c6c9a995a8fbaaf47605ada978cde4a6ee50f20e416595b01af7e8a36c6a87ed"},
    {"20261216", "5260250274", "61109010140000071219812874",
     "c22efa855c23a33ea3e33b3f28829f4a3be389a553fbf8f71644691e7e6a525d03cee031a29cdf9cc73e3517579efb795bed0c31e954547afb68dc90aa4f7ba1"},
    {"20261216", "1234563218", "29105000997603123456789123",
     "417ac77bf2397a0a7d7b0d23a540fb570b19a63273aacd1dc64bf3b9366c58e0d5bbf8900d828b9c77cc589ac1cd9c44bf75b47211fe7985a2c8b3e93ad99104"},
};

// flat_digest must reproduce each digest byte for byte, lower-case hex included.
TEST(FlatDigest, MatchesTheVectorsOfHashlib) {
  for (const Vector& v : kVectors) EXPECT_EQ(flat_digest(v.day, v.nip, v.account), v.digest) << v.nip;
}

// Accepted names are eight digits with one extension of .7z, .json, .spc or .spz, in either case.
// Seven digits, a letter among the digits, another or a double extension, or no name at all are
// refused.
TEST(FlatDigest, DayFileNames) {
  for (const char* n : {"20261216.7z", "20261216.json", "20261216.SPC", "20261216.spz"})
    EXPECT_TRUE(web::is_day_file_name(n)) << n;
  for (const char* n : {"2026121.json", "20261216.txt", "x0261216.json", "20261216.json.bak", "20261216", ".json"})
    EXPECT_FALSE(web::is_day_file_name(n)) << n;
}

// Filler digests: distinct, spread over the whole range of first bytes.
std::vector<std::string> filler(size_t n) {
  // Deterministic: filler(n) is always the first n entries of any longer call. 128 hex characters
  // match the length of a real digest.
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) {
    std::string d;
    // Seeds the state from the index so that each entry starts from a different state.
    unsigned x = unsigned(i) * 2654435761u;
    while (d.size() < 128) {
      x = x * 1103515245u + 12345u;
      // Bits 16 to 19 of each step pick the next hex digit.
      d += "0123456789abcdef"[(x >> 16) & 15];
    }
    out.push_back(d);
  }
  return out;
}

using FlatFile = FlatInstall;

// filler(10) is the first ten of filler(3000). After the erase, the five exempt fillers therefore
// also sit in the active list, and each list keeps them.
TEST_F(FlatFile, ArchiveExtractedListsBuiltAndAccountsChecked) {
  const Vector& act = kVectors[1];
  const Vector& exe = kVectors[2];
  std::vector<std::string> active = filler(3000), exempt = filler(10);
  exempt.erase(exempt.begin(), exempt.begin() + 5);
  active.insert(active.begin() + 1234, act.digest);
  active.push_back(act.digest);  // a repeat is kept once
  std::string upper = exe.digest;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  // The exempt digest is stored in upper case. VERYPP still finds it at 529, so case does not
  // block the match.
  exempt.push_back(upper);
  ASSERT_TRUE(write_7z(file("20261216.7z"), {{"20261216.json", flat_json(active, exempt)}}));

  std::vector<std::string> written;
  // written receives the path of each extracted file, here exactly one.
  ASSERT_TRUE(web::extract_archive(file("20261216.7z"), folder_, web::kMaxExtracted, &written).is_ok());
  EXPECT_EQ(written, std::vector<std::string>{file("20261216.json")});
  EXPECT_EQ(slurp(file("20261216.json")), flat_json(active, exempt));

  // PREPAREPP turns the day's JSON into the sorted lists .spc (active) and .spz (exempt).
  ASSERT_TRUE(web::PREPAREPP(Value("20261216")));
  // Sorted, one digest a line, no repeats.
  const std::string spc = slurp(file("20261216.spc"));
  // 3000 fillers plus the planted digest, once despite the repeat, make 3001 lines of 128 hex
  // characters and a newline.
  ASSERT_EQ(spc.size(), 3000u * 129u + 129u);
  // Each line compares strictly below the next, which proves both the order and the absence of
  // repeats.
  for (size_t i = 129; i < spc.size(); i += 129) EXPECT_LT(spc.compare(i - 129, 128, spc, i, 128), 0) << i;
  // Five exempt fillers plus the upper-case digest make 6 lines.
  EXPECT_EQ(slurp(file("20261216.spz")).size(), 6u * 129u);

  // The NIP's dashes and the account's spaces do not prevent the match. Item 0 holds the bare NIP,
  // item 3 is "PP-" plus the day, and status 1 means the active list.
  Value r = web::VERYPP(Value("526-025-02-74"), Value("61 1090 1014 0000 0712 1981 2874"), Value("20261216"));
  ASSERT_EQ(r.items().size(), 6u);
  EXPECT_EQ(r.items()[0].str(), "5260250274");
  EXPECT_EQ(r.items()[1].str(), "");
  EXPECT_EQ(r.items()[2].str(), "20261216");
  EXPECT_EQ(r.items()[3].str(), "PP-20261216");
  EXPECT_EQ(r.items()[4].str(), act.digest);
  EXPECT_EQ(r.items()[5].num_or(-9), 1);

  // Status 2 means the exempt list.
  r = web::VERYPP(Value(exe.nip), Value(exe.account), Value("20261216"));
  EXPECT_EQ(r.items()[5].num_or(-9), 2);
  EXPECT_EQ(r.items()[4].str(), exe.digest);

  // A NIP and account that do not belong together give no digest in either list. The answer is
  // status 0 with a message and an empty day.
  r = web::VERYPP(Value(exe.nip), Value(act.account), Value("20261216"));
  EXPECT_EQ(r.items()[0].str(), "");
  EXPECT_EQ(r.items()[1].str(), "Rachunek nie jest poprawny");
  EXPECT_EQ(r.items()[2].str(), "");
  EXPECT_EQ(r.items()[5].num_or(-9), 0);

  // Another day has no lists: an empty answer.
  EXPECT_TRUE(web::VERYPP(Value(act.nip), Value(act.account), Value("20261215")).items().empty());
}

// Each damaged JSON must make PREPAREPP fail without leaving either list behind, partial or not.
TEST_F(FlatFile, DamagedJsonBuildsNoList) {
  const std::string good(128, 'a');
  struct Case {
    const char* what;
    std::string json;
  } cases[] = {
      {"exempt list missing", "{\"skrotyPodatnikowCzynnych\": [\"" + good + "\"], \"maski\": []}"},
      {"digest too short", flat_json({good.substr(1)}, {good})},
      {"not hexadecimal", flat_json({std::string(127, 'a') + "g"}, {good})},
      {"not an array", "{\"skrotyPodatnikowCzynnych\": \"x\", \"skrotyPodatnikowZwolnionych\": []}"},
      {"cut short", flat_json({good}, {good}).substr(0, 200)},
  };
  for (const Case& c : cases) {
    spit(file("20261216.json"), c.json);
    EXPECT_FALSE(web::PREPAREPP(Value("20261216"))) << c.what;
    EXPECT_FALSE(fs::exists(file("20261216.spc"))) << c.what;
    EXPECT_FALSE(fs::exists(file("20261216.spz"))) << c.what;
  }
  // With no JSON at all, PREPAREPP also fails.
  fs::remove(file("20261216.json"));
  EXPECT_FALSE(web::PREPAREPP(Value("20261216")));
  // No work file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

// Each case is a fresh archive with an entry that is not a plain file in the folder itself.
// Extraction must fail, report nothing written and change nothing on disk.
TEST_F(FlatFile, ArchiveEntriesOtherThanPlainFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
  } cases[] = {
      {"parent folder", {{"20261216.json", "{}"}, {"../20261216.spc", "x"}}},
      {"absolute path", {{"/tmp/20261216.json", "{}"}}},
      {"a folder", {{"sub/20261216.json", "{}"}}},
      {"a link", {{"20261216.json", "", AE_IFLNK, "/etc/passwd"}}},
      {"a device", {{"20261216.json", "", AE_IFCHR}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_7z(file("20261216.7z"), c.entries)) << c.what;
    std::vector<std::string> written;
    EXPECT_FALSE(web::extract_archive(file("20261216.7z"), folder_, web::kMaxExtracted, &written).is_ok()) << c.what;
    EXPECT_TRUE(written.empty());
    // Only the archive itself is in the folder, nothing outside it changed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << c.what;
    // The parent-folder entry must not have produced a file at this path outside the folder.
    EXPECT_FALSE(fs::exists(root_ + "/QZ/INSTAL/20261216.spc"));
  }
  // The bound on the bytes extracted.
  ASSERT_TRUE(write_7z(file("20261216.7z"), {{"20261216.json", std::string(1 << 20, ' ')}}));
  std::vector<std::string> written;
  // Half the entry's size is over the bound, so extraction fails and leaves no partial file.
  EXPECT_FALSE(web::extract_archive(file("20261216.7z"), folder_, 1 << 19, &written).is_ok());
  EXPECT_FALSE(fs::exists(file("20261216.json")));
  // Twice the size passes, and the file keeps its full length.
  EXPECT_TRUE(web::extract_archive(file("20261216.7z"), folder_, 1 << 21, &written).is_ok());
  EXPECT_EQ(fs::file_size(file("20261216.json")), 1u << 20);
  // Not an archive.
  spit(file("20261216.7z"), "not an archive");
  EXPECT_FALSE(web::extract_archive(file("20261216.7z"), folder_, web::kMaxExtracted, &written).is_ok());
}

// clean_flat_folder deletes only regular files with day names of other days: the three of 20261215
// here. It keeps the day's own .spz, names that are not day names, a folder and a link, and it
// never follows the link.
TEST_F(FlatFile, CleanUpDeletesOnlyTheDaysRegularFiles) {
  const std::string outside = root_ + "/keep.json";
  spit(outside, "outside");
  for (const char* n : {"20261215.7z", "20261215.json", "20261215.spc", "20261216.spz", "notes.txt", "2026121.json"})
    spit(file(n), "x");
  fs::create_directory(file("20261214.json"));            // a folder named as a day's file
  fs::create_symlink(outside, file("20261213.json"));     // a link named as a day's file
  size_t left = 0;
  EXPECT_TRUE(web::clean_flat_folder(folder_, "20261216", &left));
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2026121.json", "20261213.json", "20261214.json", "20261216.spz", "notes.txt"}));
  // 5 entries remain, the count that PREPDIRPP maps to 2 at 614.
  EXPECT_EQ(left, 5u);
  EXPECT_EQ(slurp(outside), "outside");
  EXPECT_EQ(web::PREPDIRPP(Value("20261216")), 2);  // more than 3 entries remain

  for (const char* n : {"notes.txt", "2026121.json", "20261213.json"}) fs::remove(file(n));
  fs::remove(file("20261214.json"));
  spit(file("20261215.spc"), "x");
  // After the extra .spc is deleted, only 20261216.spz remains, so the answer is 1. At 621 another
  // day deletes it too, and the answer is 0.
  EXPECT_EQ(web::PREPDIRPP(Value("20261216")), 1);  // the day's own file remains
  EXPECT_FALSE(fs::exists(file("20261215.spc")));
  EXPECT_EQ(web::PREPDIRPP(Value("20261217")), 0);
}

// When the folder is a link leading outside the root, the clean-up refuses and deletes nothing.
// PREPDIRPP reports 2 and the outside file survives both calls.
TEST_F(FlatFile, CleanUpOfAFolderOutsideTheRootDoesNothing) {
  zv_test::TempDir other("zv_flat_other");
  spit(other.file("20261215.json"), "x");
  fs::remove(folder_);
  fs::create_directory_symlink(other.path(), folder_);  // BL_PP leads outside the installation
  size_t left = 0;
  EXPECT_FALSE(web::clean_flat_folder(folder_, "", &left));
  EXPECT_TRUE(fs::exists(other.file("20261215.json")));
  EXPECT_EQ(web::PREPDIRPP(Value("20261216")), 2);
  EXPECT_TRUE(fs::exists(other.file("20261215.json")));
}

TEST_F(FlatFile, AnotherStationChecksWhileTheListsAreRebuilt) {
  const Vector& act = kVectors[1];
  std::vector<std::string> active = filler(2000);
  active.push_back(act.digest);
  spit(file("20261216.json"), flat_json(active, filler(3)));
  ASSERT_TRUE(web::PREPAREPP(Value("20261216")));
  // The other station checks the account over and over; each answer must
  // find it in the active list, old or new, never a list half written.
  zv_test::Channel ch;
  // The checker runs in a separate process. It exits 1 on any wrong answer, 2 if it managed only
  // one check (no overlap with a rebuild), and 0 otherwise.
  const pid_t other = zv_test::spawn([&] {
    int bad = 0, checks = 0;
    // Signals readiness, so the parent starts rebuilding only once checking has begun.
    ch.tell_parent('r');
    for (;;) {
      const Value r = web::VERYPP(Value(act.nip), Value(act.account), Value("20261216"));
      // A wrong answer is one that is not six items or not status 1 (active).
      if (r.items().size() != 6 || r.items()[5].num_or(0) != 1) ++bad;
      ++checks;
      // The stop file is the parent's only signal to end the loop.
      if (fs::exists(folder_ + "/stop")) break;
    }
    return bad > 0 ? 1 : checks > 1 ? 0 : 2;
  });
  ASSERT_EQ(ch.from_child(), 'r');
  // Each round grows the list by 500 and moves the planted digest 100 places, so each rebuild
  // changes both the file's size and where the digest lies.
  for (int round = 0; round < 6; ++round) {
    active = filler(2000 + 500 * size_t(round));
    active.insert(active.begin() + round * 100, act.digest);
    spit(file("20261216.json"), flat_json(active, filler(3)));
    ASSERT_TRUE(web::PREPAREPP(Value("20261216")));
  }
  spit(folder_ + "/stop", "");
  // join returns the checker's exit code, so 0 means every check found the account while the
  // rebuilds ran.
  EXPECT_EQ(zv_test::join(other), 0);
}

}  // namespace
}  // namespace biz::web_test
