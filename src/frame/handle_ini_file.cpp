/*
 * Implements the INI_FILE object. OpenFile takes the write lock for the writable modes, opens a
 * read handle and parses the whole file once into a list of section and comment elements. GetValue
 * and SetValue work only on that list, and Close renders the list whole and writes it atomically
 * before it releases the handle and the lock. The positional accessors count from 1 over the same
 * list. Reading progress is shown through the ODOMETER1 hook.
 */
#include "frame/handle_ini_file.h"

#include <chrono>

#include "frame/ini_file.h"
#include "frame/internal/services.h"
#include "platform/doserr.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"
#include "xbase/routine_names.h"

namespace frame {
namespace {

plat::Status read_all(int handle, std::string& out) {
  out.clear();
  // Each read starts at offset out.size(), so the chunks follow one another, and a read of 0 bytes
  // marks the end.
  char buf[64000];
  for (;;) {
    size_t n = 0;
    if (plat::Status st = plat::handles().read_at(handle, int64_t(out.size()), buf, sizeof buf, &n); !st) return st;
    if (n == 0) return plat::Status::ok();
    out.append(buf, n);
  }
}

// The lines of the file, each whole whatever its length: a value written
// by SetValue reads back as it was written, however long it is.
std::vector<std::string_view> ini_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as a single line end, so a Windows file gives no empty line between its lines;
    // a lone CR or a lone LF each end a line. For example, "a\r\nb\nc" gives a, b and c.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without an end is kept; a trailing end adds no empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Trims blanks and TABs (keys are written after a TAB).
std::string_view trim_ws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void progress(size_t total, size_t done) {
  // The hook receives the title, an empty text, the total and the number done, with both counts as
  // numbers.
  xb::Value args[] = {xb::Value(xb::pl("Odczyt pliku")), xb::Value(""), xb::Value(double(total)),
                      xb::Value(double(done))};
  call_hook(xb::rn::ODOMETER1, xb::Args(args, 4));
}

}  // namespace

// The handle only holds the file against other writers (the contents are
// written whole by Close): its close cannot lose anything.
IniFileObject::~IniFileObject() {
  if (handle_ >= 0) (void)plat::handles().close(handle_);
}

bool IniFileObject::OpenFile(const std::string& file_name, int write_mode) {
  // Reopening first closes the object, and that close writes the previous contents of a writable
  // file.
  if (handle_ >= 0) Close();
  name_ = file_name;
  write_ = write_mode;
  error_ = 0;
  elements_.clear();
  handle_ = -1;
  if (write_mode != 0) {
    // The lock makes an empty file when there is none; writers replace the
    // file only under it, so the handle opened next reads the locked file.
    if (plat::Status st = lock_.acquire(file_name); !st) {
      error_ = st.os_code();
      return false;
    }
  }
  if (plat::Status st = plat::handles().open(plat::resolve(file_name), plat::OpenMode::kRead, &handle_); !st) {
    error_ = st.os_code();
    lock_.release();
    return false;
  }
  // Mode 2 keeps the handle and the lock but starts empty, so Close replaces the file with only
  // what SetValue added.
  if (write_mode == 2) return true;  // created anew: the old content is not read
  std::string text;
  if (plat::Status st = read_all(handle_, text); !st) {
    error_ = st.os_code();
    // A failed read still counts as an open: Error holds the code and the contents stay empty.
    return true;
  }
  read_contents(text);
  return true;
}

void IniFileObject::read_contents(std::string_view text) {
  ScreenKeeper screen;
  std::vector<std::string_view> lines = ini_lines(text);
  auto last_shown = std::chrono::steady_clock::now();
  progress(lines.size(), 0);
  for (size_t n = 0; n < lines.size(); ++n) {
    auto now = std::chrono::steady_clock::now();
    // The display is refreshed at most about every 100 ms, so a large file does not spend its time
    // redrawing.
    if (now - last_shown > std::chrono::milliseconds(100)) {
      progress(lines.size(), n);
      last_shown = now;
    }
    std::string line(trim_ws(lines[n]));
    if (line.empty()) continue;
    // "[x]" opens the section x and "[]" opens a section with an empty name; a lone "[" is not a
    // section, because it needs at least two characters.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      elements_.push_back(Element{true, line.substr(1, line.size() - 2), {}});
    } else if (size_t eq = line.find('='); eq != std::string::npos) {
      std::string key(trim_ws(std::string_view(line).substr(0, eq)));
      std::string value(trim_ws(std::string_view(line).substr(eq + 1)));
      if (elements_.empty()) {
        ask_user(xb::pl("Błędna struktura pliku ini ") + name_ + xb::pl(".;Brak elementu \"sekcja\";linia ") +
                 std::to_string(n + 1) + " :" + line);
        continue;
      }
      elements_.back().keys.emplace_back(std::move(key), std::move(value));
    } else if (line.front() == ';') {
      elements_.push_back(Element{false, line, {}});
    }
  }
  progress(lines.size(), lines.size());
}

xb::Value IniFileObject::GetValue(const std::string& section, const std::string& key,
                                  const xb::Value& dflt) const {
  for (const auto& e : elements_) {
    // Only the first section with exactly this name is searched; when the key is missing there,
    // the default is answered and later sections of the same name are not looked at.
    if (!e.section || e.text != section) continue;
    for (const auto& [k, v] : e.keys)
      if (k == key) return xb::Value(v);
    return dflt;
  }
  return dflt;
}

xb::Value IniFileObject::SetValue(const std::string& section, const std::string& key,
                                  const xb::Value& value) {
  if (write_ == 0 || !IsOpen()) return {};
  std::string text = value.str_or();
  // Text that this reader would give back differently is refused; the reason goes to the run log
  // and the caller gets NIL.
  if (!ini_write_fits(name_, section, key, text, IniReader::kIniFile)) return {};
  Element* sec = nullptr;
  for (auto& e : elements_)
    if (e.section && e.text == section) {
      sec = &e;
      break;
    }
  if (!sec) {
    // A new section goes to the end, and the pointer is taken after push_back, so it stays valid.
    elements_.push_back(Element{true, section, {}});
    sec = &elements_.back();
  }
  for (auto& [k, v] : sec->keys)
    if (k == key) {
      v = text;
      return value;
    }
  sec->keys.emplace_back(key, text);
  return value;
}

std::string IniFileObject::render(const std::vector<Element>& elements) {
  std::string out;
  for (const auto& e : elements) {
    if (!e.section) {
      out += e.text + "\r\n";
      continue;
    }
    // Every section is preceded by an empty line, and keys are written as TAB, key, " = ", value.
    // The reader trims that padding off again, so "k" with value "v" in "A" gives "\r\n[A]\r\n\tk
    // = v\r\n".
    out += "\r\n[" + e.text + "]\r\n";
    for (const auto& [k, v] : e.keys) out += "\t" + k + " = " + v + "\r\n";
  }
  return out;
}

bool IniFileObject::Close() {
  bool ok = true;
  if (write_ != 0 && IsOpen()) {
    // Only an open, writable object writes; closing a read-only object answers true.
    ok = plat::write_file_atomic(name_, render(elements_)).is_ok();
  }
  if (handle_ >= 0) (void)plat::handles().close(handle_);  // as in the destructor
  lock_.release();
  handle_ = -1;
  elements_.clear();
  return ok;
}

const IniFileObject::Element* IniFileObject::at(int i) const {
  // Positions count from 1; 0, a negative position or one beyond the end answers nullptr, which
  // the accessors turn into "" or 0.
  if (i < 1 || i > int(elements_.size())) return nullptr;
  return &elements_[size_t(i - 1)];
}

std::string IniFileObject::SecName(int i) const {
  const Element* e = at(i);
  return e ? e->text : std::string();
}

int IniFileObject::Params(int i) const {
  const Element* e = at(i);
  return e ? int(e->keys.size()) : 0;
}

std::string IniFileObject::ParNam(int i, int j) const {
  const Element* e = at(i);
  if (!e || j < 1 || j > int(e->keys.size())) return {};
  return e->keys[size_t(j - 1)].first;
}

std::string IniFileObject::ParVal(int i, int j) const {
  const Element* e = at(i);
  if (!e || j < 1 || j > int(e->keys.size())) return {};
  return e->keys[size_t(j - 1)].second;
}

std::shared_ptr<IniFileObject> INIFILE(const xb::Value& file_name, const xb::Value& write_mode) {
  auto f = std::make_shared<IniFileObject>();
  // An object whose file did not open says so through IsOpen.
  if (file_name.is_str() && !file_name.str().empty())
    (void)f->OpenFile(file_name.str(), write_mode.is_num() ? int(write_mode.num()) : 0);
  return f;
}

}  // namespace frame
