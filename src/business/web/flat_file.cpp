/*
 * Helpers for a day's flat-file set: the folder and a day's file paths, a day value turned into
 * YYYYMMDD, the test for a day's file name, the iterated SHA-512 digest, and the clean-up of the
 * folder. flat_day feeds the path functions and PREPDIRPP. PREPDIRPP turns clean_flat_folder's
 * result and its count of remaining entries into 0, 1 or 2. clean_flat_folder first checks that
 * the folder lies under the installation root, and then deletes only regular files whose names
 * pass is_day_file_name.
 */
#include "business/web/flat_file.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/paths.h"
#include "session/starter.h"
#include "xbase/dates.h"
#include "xbase/strfun.h"

namespace biz::web {

namespace {

namespace stdfs = std::filesystem;

// An empty text is not counted as digits, so "" never passes as a day or a name prefix.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The lowercase hexadecimal text of `n` bytes.
void to_hex(const unsigned char* d, size_t n, char* out) {
  // The high nibble is written first, so byte 0xA7 becomes "a7". The output is not NUL-terminated,
  // and `out` must have room for 2*n chars.
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kHex[d[i] >> 4];
    out[2 * i + 1] = kHex[d[i] & 15];
  }
}

// Whether host path `path` lies inside folder `root` once links and ".."
// are resolved (the part of `path` that does not exist yet is taken as
// written).
bool inside(const std::string& path, const std::string& root) {
  std::error_code ec;
  // weakly_canonical resolves links and ".." in the part that exists, so a link inside the
  // installation that points elsewhere is judged by where it points.
  stdfs::path p = stdfs::weakly_canonical(stdfs::path(path), ec);
  if (ec) return false;
  stdfs::path r = stdfs::weakly_canonical(stdfs::path(root), ec);
  if (ec) return false;
  // If `path` equals `root` the result is ".", which counts as inside. A path elsewhere gives
  // something like "..\other" and is refused. A path that cannot be related to `root` gives an
  // empty result and is refused too.
  auto rel = p.lexically_relative(r);
  if (rel.empty()) return false;
  const std::string first = rel.begin()->string();
  return first != ".." && !rel.is_absolute();
}

}  // namespace

std::string flat_folder() { return session::install_folder() + "BL_PP\\"; }

std::string flat_file_path(std::string_view day, std::string_view ext) {
  // The program-form name is folder + day + "." + ext, and plat::resolve turns it into the host
  // path.
  return plat::resolve(flat_folder() + std::string(day) + "." + std::string(ext));
}

std::string flat_day(const xb::Value& day) {
  // An empty date stands for today.
  if (day.is_date()) return day.date().empty() ? xb::dtos(xb::today()) : xb::dtos(day.date());
  if (day.is_str()) {
    const std::string t(xb::alltrim(day.str()));
    if (t.empty()) return xb::dtos(xb::today());
    // Eight digits that do not make a valid calendar date give "" just like a malformed text.
    if (t.size() != 8 || !all_digits(t) || xb::date_from_dtos(t).empty()) return {};
    return t;
  }
  if (day.is_nil()) return xb::dtos(xb::today());
  // Values of any other type give "", and callers treat that as a bad day.
  return {};
}

bool is_day_file_name(std::string_view name) {
  // A size of at least 10 guarantees one extension character after the dot. "12345678.JSON"
  // passes, while "12345678.json.bak" fails because its extension is "json.bak".
  if (name.size() < 10 || name[8] != '.' || !all_digits(name.substr(0, 8))) return false;
  const std::string ext = lower(name.substr(9));
  return ext == "7z" || ext == "json" || ext == "spc" || ext == "spz";
}

std::string flat_digest(std::string_view day, std::string_view nip, std::string_view account) {
  // The three parts are joined with no separator.
  std::string text = std::string(day) + std::string(nip) + std::string(account);
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // There are 128 chars for the 64-byte SHA-512 digest, with no terminator.
  char hex[2 * 64];
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return {};
  const EVP_MD* md = EVP_sha512();
  bool ok = true;
  const void* in = text.data();
  size_t in_len = text.size();
  // Round one hashes the joined text, and each later round hashes the 128 hex chars of the
  // previous digest. That makes 5000 rounds in all, and the first failure stops the loop.
  for (int i = 0; i < 5000 && ok; ++i) {
    ok = EVP_DigestInit_ex(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, in, in_len) == 1 &&
         EVP_DigestFinal_ex(ctx, d, &n) == 1 && n == 64;
    if (ok) {
      to_hex(d, n, hex);
      in = hex;
      in_len = sizeof hex;
    }
  }
  EVP_MD_CTX_free(ctx);
  // Any failed OpenSSL step gives "", which VERYPP answers with an empty array.
  return ok ? std::string(hex, sizeof hex) : std::string();
}

bool clean_flat_folder(const std::string& folder, std::string_view keep_day, size_t* left) {
  if (left) *left = 0;
  // The check comes before anything is listed, so a folder outside the root is never touched.
  if (!inside(folder, plat::install_root())) return false;
  std::vector<std::string> names;
  const plat::Status listed = plat::fs().list(folder, &names);
  // A missing folder counts as clean, with `left` at 0.
  if (!listed.is_ok()) return listed.err() == ENOENT;  // no folder: nothing to delete
  bool ok = true;
  size_t remaining = 0;
  for (const std::string& name : names) {
    // Entries are kept by their first 8 chars only, so every extension of the kept day stays.
    const bool kept = !keep_day.empty() && std::string_view(name).substr(0, 8) == keep_day;
    std::error_code ec;
    const std::string path = (stdfs::path(folder) / name).string();
    // The entry itself, not what a link points to: a link is never followed
    // and never deleted.
    const bool regular = stdfs::is_regular_file(stdfs::symlink_status(path, ec));
    // Kept entries, links, subfolders, unreadable entries and names that are not a day's file are
    // all counted as remaining.
    if (kept || ec || !regular || !is_day_file_name(name)) {
      ++remaining;
      continue;
    }
    // A failed removal makes the result false but does not stop the loop, so the other files are
    // still tried.
    if (!plat::fs().remove(path).is_ok()) {
      ok = false;
      ++remaining;
    }
  }
  if (left) *left = remaining;
  return ok;
}

int PREPDIRPP(const xb::Value& day) {
  const std::string d = flat_day(day);
  // An invalid day returns 2 without touching the folder.
  if (d.empty()) return 2;
  size_t left = 0;
  const bool ok = clean_flat_folder(plat::resolve(flat_folder()), d, &left);
  // With no failure, 0 entries left gives 0, and 1 to 3 left gives 1. A failure, or 4 or more
  // left, gives 2.
  if (!ok || left > 3) return 2;
  return left > 0 ? 1 : 0;
}

}  // namespace biz::web
