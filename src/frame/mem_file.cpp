/*
 * Converts session variables to the .MEM byte image and back, and runs the save and restore
 * commands on top of that conversion. encode_mem and decode_mem are pure conversions between
 * MemRecord lists and bytes. VARSAVE encodes the visible variables matching a mask and replaces
 * the file atomically. VARSAVE_MERGED does the same under the file's write lock, after decoding
 * the current file so that other stations' records stay. Both retry a failed write while the user
 * picks the first MYALERT button, and record a successful save through ZAPRZ. restore_mem decodes,
 * logs damage and names outside its selection, and assigns the rest.
 */
#include "frame/mem_file.h"

#include "frame/run_log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "frame/error_texts.h"
#include "frame/internal/services.h"
#include "frame/run_log.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/error.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/routine_names.h"

namespace frame {
namespace {

using xb::Value;

// Names are cut to 10 characters, so byte 10 of the 11-byte name field stays NUL.
constexpr size_t kMemNameChars = 10;
// Width and decimals each occupy one header byte.
constexpr int kMaxByteField = 255;
constexpr char kChangeRegister[] = "\\qz\\instal\\REJZMIA.dbf";

// Only ASCII a-z are raised; other bytes pass unchanged. For example, "kontrahent_nr" becomes
// "KONTRAHENT". VARSAVE_MERGED matches records through this form.
std::string stored_name(std::string_view name) {
  std::string out(name.substr(0, kMemNameChars));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Writes the bit pattern low byte first, so the image is little-endian on any host; get_double
// reads it back the same way.
void put_double(std::string& out, double v) {
  static_assert(sizeof(double) == 8);
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out.push_back(char((bits >> (8 * i)) & 0xFF));
}

double get_double(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Bytes 12-15 and 18-31 stay zero from the initializer. Byte 11 gets the type letter with
// kMemTypeFlag set.
void put_header(std::string& out, std::string_view name, char type, uint8_t b16, uint8_t b17) {
  char h[kMemHeaderSize] = {};
  std::string n = stored_name(name);
  std::memcpy(h, n.data(), n.size());
  h[11] = char(uint8_t(type) | kMemTypeFlag);
  h[16] = char(b16);
  h[17] = char(b17);
  out.append(h, kMemHeaderSize);
}

// The error shown when a save fails: description, file and operation, then
// the operating-system text.
std::string save_error_text(const std::string& file, const plat::Status& st) {
  // The status becomes a create-type error for VARSAVE, and its file name is set so that ERRDESC
  // names the file.
  xb::Error e = xb::to_error(st.as(xb::kGenCreate, xb::pl("Błąd zapisu")), "VARSAVE", "BASE");
  e.filename = file;
  return ERRDESC(e) + ERRDOS(e);
}

void record_save(const std::string& file) {
  // Nothing is recorded unless the change register table exists.
  if (!plat::file_exists(kChangeRegister)) return;
  std::string name(plat::name_part(file));
  // Drops the last four characters, so "USER.MEM" gives "USER"; a name of four characters or fewer
  // gives "".
  name.resize(name.size() > 4 ? name.size() - 4 : 0);
  Value change = Value::array({Value::array({Value(xb::pl("Zapisano parametry")), Value(""), Value("")})});
  Value args[] = {change, Value(name), Value(file), Value(""), Value(""), Value(""), Value(0)};
  call_hook(xb::rn::ZAPRZ, args);
}

}  // namespace

std::string encode_mem(const std::vector<MemRecord>& vars, std::vector<std::string>* skipped) {
  std::string out;
  for (const MemRecord& r : vars) {
    const Value& v = r.value;
    switch (v.type()) {
      case xb::Type::Str: {
        // A longer text breaks out to the skipped list, because its length plus the NUL would not
        // fit 16 bits: 65534 + 1 = 65535 is the largest.
        if (v.str().size() > kMemMaxText) break;
        // The length counts the NUL; "ABC" stores 4, so bytes 16-17 are 04 00.
        size_t len = v.str().size() + 1;
        put_header(out, r.name, 'C', uint8_t(len & 0xFF), uint8_t(len >> 8));
        out += v.str();
        out.push_back('\0');
        continue;
      }
      case xb::Type::Num: {
        int width = std::min(xb::default_width(v.number()), kMaxByteField);
        // Decimals are clamped into the one byte that holds them.
        int dec = std::clamp(xb::effective_dec(v.number()), 0, kMaxByteField);
        put_header(out, r.name, 'N', uint8_t(width), uint8_t(dec));
        put_double(out, v.num());
        continue;
      }
      case xb::Type::Date:
        put_header(out, r.name, 'D', 1, 0);
        put_double(out, double(v.date().jd));
        continue;
      case xb::Type::Bool:
        put_header(out, r.name, 'L', 1, 0);
        out.push_back(v.boolean() ? '\1' : '\0');
        continue;
      default: break;
    }
    // Reached only through break: unsupported types and overlong texts.
    if (skipped) skipped->push_back(r.name);
  }
  // The end mark is written even for an empty list, which gives a one-byte image.
  out.push_back(char(kMemEof));
  return out;
}

std::vector<MemRecord> decode_mem(std::string_view bytes, size_t* damaged_at) {
  std::vector<MemRecord> out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t pos = 0;
  // Where the reading stopped, unless at the end mark or the end of the data.
  auto damaged = [&](size_t at) {
    if (damaged_at) *damaged_at = at;
    return out;
  };
  // Set first, so npos remains when the loop ends at the mark or at the end of the data.
  if (damaged_at) *damaged_at = std::string_view::npos;
  for (;;) {
    if (pos == bytes.size() || p[pos] == kMemEof) return out;
    // Fewer than 32 bytes left cannot hold a header.
    if (bytes.size() - pos < kMemHeaderSize) return damaged(pos);
    const unsigned char* h = p + pos;
    size_t name_len = 0;
    while (name_len < kMemNameSize && h[name_len] != 0) ++name_len;
    MemRecord r{std::string(reinterpret_cast<const char*>(h), std::min(name_len, kMemNameChars)), {}};
    char type = char(h[11] & ~kMemTypeFlag);
    size_t size;
    switch (type) {
      // C takes its size from bytes 16-17. N and D always read 8 bytes, whatever the header's
      // width.
      case 'C': size = size_t(h[16]) | size_t(h[17]) << 8; break;
      case 'N':
      case 'D': size = 8; break;
      case 'L': size = 1; break;
      default: return damaged(pos);
    }
    // At least kMemHeaderSize bytes remain here, so this subtraction does not wrap.
    if (bytes.size() - pos - kMemHeaderSize < size) return damaged(pos);
    pos += kMemHeaderSize;
    const unsigned char* v = p + pos;
    switch (type) {
      case 'C': {
        std::string_view text(reinterpret_cast<const char*>(v), size);
        // Only one trailing NUL is removed; a stored size of 0 gives an empty text.
        if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        r.value = Value(std::string(text));
        break;
      }
      // The width and decimals from header bytes 16-17 stay with the number.
      case 'N': r.value = Value::num(get_double(v), h[16], h[17]); break;
      case 'D': {
        double jd = get_double(v);
        // NaN, infinities and days outside 0..1e8 give the empty date. Fractions truncate:
        // 2451545.7 gives 2451545.
        bool valid = std::isfinite(jd) && jd >= 0 && jd <= 1e8;
        r.value = Value(xb::Date{valid ? int32_t(jd) : 0});
        break;
      }
      default: r.value = Value(v[0] != 0); break;
    }
    pos += size;
    out.push_back(std::move(r));
  }
}

bool is_secret_variable(std::string_view name) {
  for (const char* secret : {"IDOLOG", "IDOPSW"})
    if (xb::memvar::mask_match(secret, name)) return true;
  return false;
}

bool VARSAVE(const std::string& file, std::string_view mask) {
  // An empty mask means every name.
  if (mask.empty()) mask = "*";
  std::vector<MemRecord> vars;
  for (const std::string& name : xb::memvar::names(mask))
    if (const Value* v = xb::memvar::find(name); v && !is_secret_variable(name)) vars.push_back({name, *v});
  std::string image = encode_mem(vars);
  for (;;) {
    plat::Status st = plat::write_file_atomic(file, image);
    if (st) break;
    Value buttons = Value::array({Value(xb::pl("Powtórz")), Value("Zaniechaj")});
    // Button 1 retries. Any other answer returns false, so record_save is not reached.
    if (ask_user(save_error_text(file, st), buttons) != 1) return false;
  }
  record_save(file);
  return true;
}

bool VARSAVE_MERGED(const std::string& file, const std::vector<std::string>& changed, std::string_view mask) {
  if (mask.empty()) mask = "*";
  for (;;) {
    // Each attempt acquires the lock anew. The lock is released before the dialog, so other
    // stations are not held while the user decides.
    plat::FileWriteLock lock;
    plat::Status st = lock.acquire(file);
    std::string bytes;
    if (st) st = plat::read_file(file, bytes);
    if (st) {
      std::vector<MemRecord> records = decode_mem(bytes);
      // Matches by stored name, so "abc" overwrites record "ABC". An unknown name is appended
      // after the file's records.
      auto put = [&records](const std::string& name, const Value& v) {
        const std::string key = stored_name(name);
        for (MemRecord& r : records)
          if (r.name == key) {
            r.value = v;
            return;
          }
        records.push_back({key, v});
      };
      for (const std::string& name : changed)
        if (const Value* v = xb::memvar::find(name); v && !is_secret_variable(name)) put(name, *v);
      // This pass adds only names the file lacks, so file values of unchanged variables win.
      for (const std::string& name : xb::memvar::names(mask)) {
        const std::string key = stored_name(name);
        const bool held = std::any_of(records.begin(), records.end(), [&key](const MemRecord& r) { return r.name == key; });
        if (const Value* v = xb::memvar::find(name); !held && v && !is_secret_variable(name)) put(name, *v);
      }
      // Decoding stops at a damaged record, so only the records read before it, plus the changes,
      // are written.
      st = plat::write_file_atomic(file, encode_mem(records));
    }
    if (st) break;
    lock.release();
    Value buttons = Value::array({Value(xb::pl("Powtórz")), Value("Zaniechaj")});
    if (ask_user(save_error_text(file, st), buttons) != 1) return false;
  }
  record_save(file);
  return true;
}

namespace {

MemRestore restore_matching(const std::string& file, const std::function<bool(const std::string&)>& takes,
                            std::string_view label) {
  MemRestore result;
  std::string bytes;
  // An unreadable file leaves read false and assigns nothing.
  if (!plat::read_file(file, bytes)) return result;
  result.read = true;
  size_t damaged_at;
  std::vector<MemRecord> records = decode_mem(bytes, &damaged_at);
  // The notes below are for the administrator; the restore goes on from what
  // was read whether or not the log takes them.
  if (damaged_at != std::string_view::npos)
    (void)log_note(xb::pl("Plik ") + file + xb::pl(": uszkodzony zapis od bajtu ") + std::to_string(damaged_at) +
                   xb::pl(", odczytano zmiennych: ") + std::to_string(records.size()));
  for (MemRecord& r : records) {
    // `takes` receives the stored name: upper case, at most 10 characters.
    if (!takes(r.name)) {
      result.ignored.push_back(std::move(r.name));
      continue;
    }
    xb::memvar::assign(r.name, std::move(r.value));
    result.restored.push_back(std::move(r.name));
  }
  if (!result.ignored.empty()) {
    std::string names;
    for (const std::string& n : result.ignored) names += (names.empty() ? "" : ", ") + n;
    (void)log_note(xb::pl("Plik ") + file + xb::pl(": pominięto zmienne spoza maski ") + std::string(label) + ": " +
                   names);
  }
  return result;
}

}  // namespace

MemRestore restore_mem(const std::string& file, std::string_view mask) {
  // The mask also serves as the label in the log note.
  return restore_matching(file, [mask](const std::string& name) { return xb::memvar::mask_match(mask, name); },
                          mask);
}

MemRestore restore_mem(const std::string& file, const std::vector<std::string>& names, std::string_view label) {
  return restore_matching(
      file, [&names](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); },
      label);
}

}  // namespace frame
