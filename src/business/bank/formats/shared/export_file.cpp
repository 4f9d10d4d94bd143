#include "business/bank/formats/shared/export_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/console.h"
#include "console/widgets/get_field.h"
#include "frame/cpxchange.h"
#include "frame/path_services.h"
#include "platform/clock.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

namespace {

using xb::Value;

// The folder field is wide enough for a real path and keeps its case.
constexpr long kFolderWidth = 128;

void tell(const std::string& text) {
  if (con::has_active_console()) ui::alert(text);
}

std::shared_ptr<con::GetField> field_of(xb::Args a) {
  return a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
}

// The folder's check: the folder must take a new file.
bool folder_accepted(xb::Args a) {
  auto g = field_of(a);
  if (!g) return true;
  const std::string folder(xb::alltrim(g->value().str_or()));
  if (folder.empty() || frame::PATHACCESIBLE(frame::PATHSLASH(folder))) return true;
  ui::alert(xb::pl("Brak dostępu do katalogu: ") + folder);
  return false;
}

// The dialog "Adres zbioru tekstowego "; false on Esc.
bool ask_file(OpenRequest& r) {
  Value folder(xb::padr(r.folder, kFolderWidth));
  Value name(xb::padr(r.name, 15));
  Value ext(xb::padr(r.extension, 3));
  std::vector<ui::BGetPtr> fields;
  ui::AlertGetSpec f;
  f.binding = con::ref_binding(folder);
  f.name = "KATALOG";
  f.picture = "@S30";
  f.prompt = xb::pl("Podaj nośnik i ścieżkę:");
  f.valid = xb::make_block([](xb::Args a) { return Value(folder_accepted(a)); });
  fields.push_back(ui::ALERTGET(f));
  ui::AlertGetSpec n;
  n.binding = con::ref_binding(name);
  n.name = "ZBIOR";
  n.picture = "@!";
  n.prompt = xb::pl("Podaj nazwę zbioru:    ");
  n.row = 1;
  n.valid = xb::make_block([](xb::Args a) {
    auto g = field_of(a);
    return Value(!g || ui::NKONTRW(*g));
  });
  fields.push_back(ui::ALERTGET(n));
  if (r.ask_extension) {
    ui::AlertGetSpec e;
    e.binding = con::ref_binding(ext);
    e.name = "ROZSZ";
    e.picture = "@!";
    e.prompt = ".";
    e.row = 1;
    e.col = 38;
    fields.push_back(ui::ALERTGET(e));
  }
  if (!ui::run_ok_cancel_dialog(xb::pl("Adres zbioru tekstowego "), std::move(fields), 1, 10)) return false;
  r.folder = std::string(xb::alltrim(folder.str_or()));
  r.name = std::string(xb::alltrim(name.str_or()));
  r.extension = std::string(xb::alltrim(ext.str_or()));
  return true;
}

std::string joined_path(const OpenRequest& r) {
  const std::string folder(xb::alltrim(r.folder));
  const std::string file = std::string(xb::alltrim(r.name)) + "." + std::string(xb::alltrim(r.extension));
  return folder.empty() ? file : frame::PATHSLASH(folder) + file;
}

enum class Existing { kNone, kReplace, kAppend, kRefused };

Existing what_of_existing(const std::string& host, const std::string& shown, bool allow_append) {
  plat::FileInfo info;
  if (!plat::fs().stat(host, &info).is_ok()) return Existing::kNone;
  if (!con::has_active_console()) return Existing::kRefused;  // no one to ask: an existing file is kept
  std::vector<std::string> buttons = {"Kasowanie"};
  if (allow_append) buttons.push_back("Dopisanie");
  buttons.push_back("Rezygnacja");
  const int pick = ui::alert(xb::pl("Zbiór ") + shown + " istnieje", buttons);
  if (pick == 1) return Existing::kReplace;
  if (allow_append && pick == 2) return Existing::kAppend;
  return Existing::kRefused;
}

}  // namespace

namespace {

// The byte table of CPXCHANGE from CP852 to `code_page` (1, 4, 5 or 6): each
// byte of the CP852 row (first match wins) goes to the byte of the same
// position in the row of the code page; every other byte stays.
using ByteTable = std::array<unsigned char, 256>;
using ByteTables = std::array<ByteTable, 4>;

// The four tables, made once (out of the look-up's way).
[[gnu::noinline]] ByteTables made_tables() {
  const auto make = [](int to) {
    ByteTable t{};
    std::array<bool, 256> set{};
    for (int b = 0; b < 256; ++b) t[size_t(b)] = static_cast<unsigned char>(b);
    for (int pos = 0; pos < frame::kCpPositions; ++pos) {
      const unsigned char from = frame::cp_table_byte(frame::kCp852, pos);
      if (set[from] || from < 0x80) continue;  // the conversion copies the bytes below 0x80 in 16s
      set[from] = true;
      t[from] = frame::cp_table_byte(to, pos);
    }
    return t;
  };
  return {make(kCpWindows1250), make(kCpPlainAscii), make(kCpIso88592), make(kCpMazoviaPage)};
}

inline const ByteTable* byte_table(int code_page) {
  static const ByteTables tables = made_tables();
  switch (code_page) {
    case kCpWindows1250: return &tables[0];
    case kCpPlainAscii: return &tables[1];
    case kCpIso88592: return &tables[2];
    case kCpMazoviaPage: return &tables[3];
    default: return nullptr;
  }
}

// The `n` bytes at `p` through the table: every table keeps the bytes
// below 0x80 (checked when it is made), so 16 or 8 of them together need
// no look; only the bytes from 0x80 up are turned.
inline void turn_bytes(const ByteTable& t, char* p, size_t n) {
  char* const end = p + n;
  const auto turn = [&t](char& c) { c = char(t[static_cast<unsigned char>(c)]); };
#if defined(__SSE2__)
  const auto high_of = [](const char* at) {
    return uint64_t(unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)))));
  };
  // 64 bytes: one mask of their bytes from 0x80 up, then only those turned.
  for (; end - p >= 64; p += 64) {
    uint64_t high = high_of(p) | high_of(p + 16) << 16 | high_of(p + 32) << 32 | high_of(p + 48) << 48;
    for (; high != 0; high &= high - 1) turn(p[__builtin_ctzll(high)]);
  }
  for (; end - p >= 16; p += 16) {
    for (uint64_t high = high_of(p); high != 0; high &= high - 1) turn(p[__builtin_ctzll(high)]);
  }
  // The last bytes of a longer text as the end of its last 16, without
  // those before them (turned already).
  if (p != end && n >= 16) {
    const unsigned done = unsigned(16 - (end - p));
    for (uint64_t high = high_of(end - 16) >> done << done; high != 0; high &= high - 1)
      turn(end[int(__builtin_ctzll(high)) - 16]);
    return;
  }
#endif
  for (; end - p >= 8; p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if ((v & 0x8080808080808080ULL) == 0) continue;
    for (int i = 0; i < 8; ++i) turn(p[i]);
  }
  for (; p != end; ++p) turn(*p);
}

}  // namespace

void append_in_code_page(std::string& out, std::string_view line, int code_page) {
  const ByteTable* t = code_page == kCpUnchanged ? nullptr : byte_table(code_page);
  if (!t && code_page != kCpUnchanged) {
    out += frame::CPXCHANGE(line, frame::kCp852, code_page);
    return;
  }
  if (!t) {
    out += line;
    return;
  }
  // The line is appended as it is, then only its bytes from 0x80 up go
  // through the table (`turn_bytes`).
  const size_t at = out.size();
  out += line;
  turn_bytes(*t, out.data() + at, line.size());
}

void code_page_in_place(char* p, size_t n, int code_page) {
  const ByteTable* t = code_page == kCpUnchanged ? nullptr : byte_table(code_page);
  if (t) turn_bytes(*t, p, n);
}

std::string in_code_page(std::string_view line, int code_page) {
  std::string out;
  append_in_code_page(out, line, code_page);
  return out;
}

std::string proposed_name(std::time_t when) {
  const plat::LocalTime t = plat::local_time(when);
  const auto two = [](int v) {
    return std::string(1, char('0' + (v / 10) % 10)) + char('0' + v % 10);
  };
  return std::string(1, char('A' + (t.month - 1))) + two(t.day) + two(t.hour) + two(t.minute) +
         char('0' + t.second / 10);
}

ExportFile::~ExportFile() {
  if (file_) undo();
}

OpenOutcome ExportFile::open(const OpenRequest& req) {
  OpenRequest r = req;
  if (xb::alltrim(r.name).empty()) r.name = proposed_name(plat::now());
  if (r.ask && con::has_active_console() && !ask_file(r)) return OpenOutcome::kCancelled;
  const std::string shown = joined_path(r);
  host_path_ = plat::resolve(shown);
  const Existing existing = what_of_existing(host_path_, shown, r.allow_append);
  if (existing == Existing::kRefused) return OpenOutcome::kCancelled;
  // "Kasowanie" deletes the file and creates it anew.
  const bool removed = existing != Existing::kReplace || plat::fs().remove(host_path_).is_ok();
  const plat::OpenMode mode = existing == Existing::kAppend ? plat::OpenMode::kReadWrite : plat::OpenMode::kCreateNew;
  if (!removed || !plat::fs().open(host_path_, mode, &file_).is_ok() ||
      !file_->size(&start_).is_ok()) {
    file_.reset();
    tell(xb::pl("Nie można utworzyć zbioru ") + shown);
    return OpenOutcome::kFailed;
  }
  created_ = existing != Existing::kAppend;
  open_ = good_;
  appending_ = !created_;
  pos_ = start_;
  path_ = plat::program_form(host_path_);
  return OpenOutcome::kOpened;
}

char* ExportFile::room_made(size_t n) {
  if (!open_) return nullptr;
  if (capacity_ - used_ < n) {
    if (used_ != 0 && !flush()) return nullptr;
    if (capacity_ < n) {
      // Twice a write, so a line never makes a write smaller than one.
      capacity_ = std::max(n, 2 * kBufferBytes);
      buf_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
  }
  return buf_.get() + used_;
}

bool ExportFile::commit_full(size_t used) {
  if (!open_) return false;
  used_ += used;
  if (used_ < kBufferBytes) return true;
  // What is buffered goes out as far as the last place a whole piece of the
  // file ends (a multiple of kBufferBytes from its start), the rest waits
  // for the next write: writes over whole pages of a new file cost the
  // kernel about two thirds of the same bytes written across them.
  // Even an appended file's writes after its first start on such a place.
  return write_out(used_ - size_t((pos_ + int64_t(used_)) % int64_t(kBufferBytes)));
}

bool ExportFile::line_in(std::string_view cp852_line, int code_page) {
  const ByteTable* t = byte_table(code_page);
  if (!t) {
    // A code page without a byte table goes through the runtime's conversion.
    std::string converted = frame::CPXCHANGE(cp852_line, frame::kCp852, code_page);
    converted += "\r\n";
    return bytes(converted);
  }
  const size_t n = cp852_line.size();
  char* const w = room(n + 2);
  if (!w) return false;
  if (n != 0) std::memcpy(w, cp852_line.data(), n);
  turn_bytes(*t, w, n);
  w[n] = '\r';
  w[n + 1] = '\n';
  return commit(n + 2);
}

bool ExportFile::flush() { return write_out(used_); }

bool ExportFile::write_out(size_t n) {
  if (!good_) return false;
  if (n == 0) return true;
  if (!file_->write_at(pos_, buf_.get(), n).is_ok()) {
    good_ = false;
    open_ = false;
    return false;
  }
  pos_ += int64_t(n);
  used_ -= n;
  if (used_ != 0) std::memmove(buf_.get(), buf_.get() + n, used_);
  return true;
}

bool ExportFile::finish() {
  if (!file_) return false;
  open_ = false;
  if (flush() && file_->sync().is_ok()) {
    file_.reset();
    return true;
  }
  good_ = false;
  undo();
  return false;
}

void ExportFile::undo() {
  open_ = false;
  used_ = 0;
  if (created_) {
    file_.reset();
    // A file this export made and could not finish goes; if even that
    // fails it is left as it is and the writer's failure has been told.
    (void)plat::fs().remove(host_path_);
    return;
  }
  // An appended file keeps what it held before this run.
  (void)file_->truncate(start_);  // its failure leaves the run's lines after the old content, already told
  file_.reset();
}

bool open_export_handle(const OpenRequest& req, int* handle, std::string* path) {
  *handle = -1;
  ExportFile probe;
  OpenRequest r = req;
  // The dialog and the question about an existing file are ExportFile's;
  // the handle then takes the file over at its end.
  if (probe.open(r) != OpenOutcome::kOpened) return false;
  if (path) *path = probe.path();
  const std::string host = probe.host_path();
  const bool appending = probe.appending();
  if (!probe.finish()) return false;
  int h = -1;
  if (!plat::handles().open(host, plat::OpenMode::kReadWrite, &h, appending).is_ok()) return false;
  *handle = h;
  return true;
}

}  // namespace biz::bank
