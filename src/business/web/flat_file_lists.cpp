// The flat file's two hash lists: built from the day's JSON in one streamed
// pass (PREPAREPP) and searched by halves on the disk (VERYPP).
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "business/web/flat_file.h"
#include "business/web/web_text.h"
#include "console/console.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "ui/alert.h"
#include "ui/progress.h"
#include "xbase/cp852.h"

namespace biz::web {

namespace {

constexpr size_t kDigestLen = 128;
constexpr size_t kRecordLen = kDigestLen + 1;  // the digest and a line feed
constexpr size_t kChunk = size_t(1) << 20;     // the JSON is read a megabyte at a time
constexpr size_t kFlushAt = size_t(64) << 10;  // a work file's buffer

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
int nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// One hash list on its way to the disk: digests spread by their first byte
// into 256 unnamed work files, then each sorted on its own and written in
// order beside the list, which is renamed over the list when whole.
class ListBuilder {
 public:
  explicit ListBuilder(std::string folder) : folder_(std::move(folder)) {}

  plat::Status add(std::string_view digest) {
    // The digest is lowercase hexadecimal: its first byte picks the file.
    const size_t b = size_t(nibble(digest[0]) * 16 + nibble(digest[1]));
    std::string& buf = bufs_[b];
    buf.append(digest);
    if (buf.size() >= kFlushAt) return flush(b);
    return plat::Status::ok();
  }

  plat::Status finish(const std::string& target) {
    for (size_t b = 0; b < 256; ++b)
      if (plat::Status s = flush(b); !s.is_ok()) return s;
    std::unique_ptr<plat::File> out;
    if (plat::Status s = plat::fs().scratch(folder_, "pp", ".tmp", &out); !s.is_ok()) return s;
    plat::Status s = write_sorted(*out);
    if (s.is_ok()) s = out->sync();
    const std::string tmp = out->path();
    out.reset();
    if (s.is_ok()) s = plat::fs().rename(tmp, target, true);
    // The work file's removal after a failure already reported: a file left
    // over carries no day's name and is never read.
    if (!s.is_ok()) (void)plat::fs().remove(tmp);
    return s;
  }

 private:
  plat::Status flush(size_t b) {
    std::string& buf = bufs_[b];
    if (buf.empty()) return plat::Status::ok();
    if (!work_[b]) {
      if (plat::Status s = plat::fs().unnamed(folder_, &work_[b]); !s.is_ok()) return s;
    }
    plat::Status s = work_[b]->write_at(sizes_[b], buf.data(), buf.size());
    sizes_[b] += int64_t(buf.size());
    buf.clear();
    return s;
  }

  plat::Status write_sorted(plat::File& out) {
    int64_t at = 0;
    std::string bucket, text;
    std::vector<std::string_view> recs;
    for (size_t b = 0; b < 256; ++b) {
      if (!work_[b]) continue;
      bucket.resize(size_t(sizes_[b]));
      if (plat::Status s = work_[b]->read_at(0, bucket.data(), bucket.size()); !s.is_ok()) return s;
      work_[b].reset();
      recs.clear();
      for (size_t i = 0; i + kDigestLen <= bucket.size(); i += kDigestLen) recs.emplace_back(bucket.data() + i, kDigestLen);
      std::sort(recs.begin(), recs.end());
      recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
      text.clear();
      for (std::string_view r : recs) {
        text.append(r);
        text += '\n';
      }
      if (plat::Status s = out.write_at(at, text.data(), text.size()); !s.is_ok()) return s;
      at += int64_t(text.size());
    }
    return plat::Status::ok();
  }

  std::string folder_;
  std::array<std::string, 256> bufs_;
  std::array<std::unique_ptr<plat::File>, 256> work_;
  std::array<int64_t, 256> sizes_{};
};

// The two sections of the JSON, found by their keys wherever they stand.
enum Section { kActive = 0, kExempt = 1, kNone = 2 };
constexpr std::string_view kKeys[2] = {"skrotyPodatnikowCzynnych", "skrotyPodatnikowZwolnionych"};
constexpr std::string_view kListNames[2] = {"podatników czynnych", "podatników zwolnionych"};

void show_wait(Section s) {
  if (con::has_active_console())
    ui::ODOMETER0(xb::pl("Proszę czekać, trwa przygotowanie pliku ") + xb::pl(kListNames[s]));
}

// A byte-by-byte reader of the JSON that hands the digests of the two
// sections to their builders.  Any other text is skipped; strings outside
// the sections are compared with the keys only up to a key's length.
class Scanner {
 public:
  explicit Scanner(std::array<ListBuilder*, 2> out) : out_(out) {}

  // False on a damaged section or a failed write (`status` says which).
  bool feed(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (!step(p[i])) return false;
    return true;
  }
  bool complete() const { return done_[0] && done_[1]; }
  plat::Status status;

 private:
  enum State { kOut, kStr, kStrEsc, kAfterKey, kAfterColon, kArray, kItem };

  bool step(char c) {
    switch (state_) {
      case kOut:
        if (c == '"') {
          token_.clear();
          long_ = false;
          state_ = kStr;
        }
        return true;
      case kStr:
        if (c == '\\') {
          state_ = kStrEsc;
        } else if (c == '"') {
          state_ = kOut;
          key_ = kNone;
          for (int k = 0; k < 2; ++k)
            if (!long_ && !done_[k] && token_ == kKeys[k]) key_ = Section(k);
          if (key_ != kNone) state_ = kAfterKey;
        } else if (token_.size() < 64) {
          token_ += c;
        } else {
          long_ = true;
        }
        return true;
      case kStrEsc:
        long_ = true;  // a key holds no escape
        state_ = kStr;
        return true;
      case kAfterKey:
        if (is_space(c)) return true;
        if (c == ':') {
          state_ = kAfterColon;
          return true;
        }
        state_ = kOut;  // the name was a value, not a key
        return step(c);
      case kAfterColon:
        if (is_space(c)) return true;
        if (c != '[') return false;
        show_wait(key_);
        state_ = kArray;
        return true;
      case kArray:
        if (is_space(c) || c == ',') return true;
        if (c == ']') {
          done_[key_] = true;
          state_ = kOut;
          return true;
        }
        if (c != '"') return false;
        token_.clear();
        state_ = kItem;
        return true;
      case kItem:
        if (c != '"') {
          if (!is_hex(c) || token_.size() >= kDigestLen) return false;
          token_ += char(std::tolower(static_cast<unsigned char>(c)));
          return true;
        }
        if (token_.size() != kDigestLen) return false;
        status = out_[key_]->add(token_);
        state_ = kArray;
        return status.is_ok();
    }
    return false;
  }

  static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

  std::array<ListBuilder*, 2> out_;
  State state_ = kOut;
  Section key_ = kNone;
  std::string token_;
  bool long_ = false;
  bool done_[2] = {false, false};
};

// 1 when the sorted list `f` holds `digest`, 0 when not, -1 when it cannot
// be read: a search by halves over its fixed-length lines.
int list_holds(plat::File& f, std::string_view digest) {
  int64_t size = 0;
  if (!f.size(&size).is_ok()) return -1;
  int64_t lo = 0, hi = size / int64_t(kRecordLen);
  char rec[kDigestLen];
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (!f.read_at(mid * int64_t(kRecordLen), rec, kDigestLen).is_ok()) return -1;
    const int c = std::string_view(rec, kDigestLen).compare(digest);
    if (c == 0) return 1;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return 0;
}

}  // namespace

bool PREPAREPP(const xb::Value& day) {
  const std::string d = flat_day(day);
  if (d.empty()) return false;
  const std::string folder = plat::resolve(flat_folder());
  std::unique_ptr<plat::File> in;
  if (!plat::fs().open(flat_file_path(d, "json"), plat::OpenMode::kRead, &in).is_ok()) return false;
  ListBuilder active(folder), exempt(folder);
  Scanner scan({&active, &exempt});
  std::string buf(kChunk, '\0');
  int64_t at = 0;
  for (;;) {
    size_t got = 0;
    if (!in->read_at(at, buf.data(), buf.size(), &got).is_ok()) return false;
    if (got == 0) break;
    if (!scan.feed(buf.data(), got)) return false;
    at += int64_t(got);
  }
  in.reset();
  if (!scan.complete()) return false;
  return active.finish(flat_file_path(d, "spc")).is_ok() && exempt.finish(flat_file_path(d, "spz")).is_ok();
}

xb::Value VERYPP(const xb::Value& nip_v, const xb::Value& account_v, const xb::Value& day_v) {
  const std::string day = flat_day(day_v);
  if (day.empty()) return xb::Value::array();
  std::unique_ptr<plat::File> lists[2];
  if (!plat::fs().open(flat_file_path(day, "spc"), plat::OpenMode::kRead, &lists[0]).is_ok() ||
      !plat::fs().open(flat_file_path(day, "spz"), plat::OpenMode::kRead, &lists[1]).is_ok())
    return xb::Value::array();
  const std::string nip = normal_nip(nip_v.str_or("")).value_or("");
  const std::string account = normal_account(account_v.str_or("")).value_or("");
  if (nip.empty() || account.empty())
    return xb::Value::array({"", xb::pl("Niepoprawny numer NIP lub rachunku."), "", "PP-", "", 0});
  const std::string digest = flat_digest(day, nip, account);
  if (digest.empty()) return xb::Value::array();  // no digest: nothing can be told
  // A list that cannot be read answers as a missing one: never "not found".
  int status = 0;
  for (int i = 0; i < 2 && status == 0; ++i) {
    const int held = list_holds(*lists[i], digest);
    if (held < 0) return xb::Value::array();
    if (held > 0) status = i + 1;
  }
  if (status == 0) return xb::Value::array({"", "Rachunek nie jest poprawny", "", "PP-", digest, 0});
  return xb::Value::array({nip, "", day, "PP-" + day, digest, status});
}

}  // namespace biz::web
