/*
 * Implements TIniFile and TExtIniFile. parse turns INI text into root keys, comments and sections
 * with their entries, and render writes that list back; names compare without regard to Polish
 * letter case. Each WriteString, DeleteKey and EraseSection is applied at once to the contents in
 * memory and also queued in pending_. UpdateFile takes the file's write lock, reads the file
 * again, replays the queue on it and writes the result atomically, so changes other writers made
 * in the meantime are kept. ini_write_fits refuses, with a note in the run log, any section, key
 * or value that would not read back as written.
 */
#include "frame/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frame/run_log.h"
#include "frame/typed_text.h"
#include "platform/file_lock.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/strfun.h"

namespace frame {
namespace {

bool same(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && xb::pl_lower(a[i]) != xb::pl_lower(b[i])) return false;
  return true;
}

IniItem* find_section(std::vector<IniItem>& c, const std::string& name) {
  for (auto& it : c)
    if (it.kind == IniItem::Kind::kSection && same(it.name, name)) return &it;
  return nullptr;
}

const IniItem* find_section(const std::vector<IniItem>& c, const std::string& name) {
  // The const overload reuses the mutable search, which only reads, so nothing is changed through
  // the cast.
  return find_section(const_cast<std::vector<IniItem>&>(c), name);
}

// Splits text into lines ended by CR LF, LF or CR; a last line without an
// end is a line too.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one line end; a lone CR or LF ends a line too.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A name for the run log: its line ends shown as "|".
std::string one_line(std::string text) {
  // Keeps the log note on a single line even when the refused name holds line ends.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = '|';
  return text;
}

}  // namespace

bool fits_one_ini_line(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

namespace {

bool blank_at(std::string_view s, bool tab_too) {
  auto is_blank = [tab_too](char c) { return c == ' ' || (tab_too && c == '\t'); };
  // An empty text never counts as having a blank at its edge.
  return !s.empty() && (is_blank(s.front()) || is_blank(s.back()));
}

// Why the reader would give the write back otherwise; "" when it would not.
std::string ini_misread(const std::string& section, const std::string& key, const std::string& value,
                        IniReader reader) {
  const bool has_tab = (section + key + value).find('\t') != std::string::npos;
  const bool key_starts_other = !key.empty() && (key[0] == '[' || key[0] == ';');
  if (reader == IniReader::kTIniFile) {
    // parse removes every TAB from a line, so a TAB anywhere in the section, key or value would
    // vanish on reading.
    if (has_tab) return "zawiera znak tabulacji";
    // parse ends a section name at its first ']'.
    if (section.find(']') != std::string::npos) return xb::pl("nazwa sekcji zawiera znak ]");
    // parse trims the left of the whole line and the right of the key, and trims the left of the
    // value, so a blank at either end of the key or at the start of the value would be lost;
    // trailing blanks of a value survive.
    if (blank_at(key, false) || (!value.empty() && value[0] == ' ')) return xb::pl("ma odstęp na brzegu");
  } else {
    // INI_FILE's reader trims blanks and TABs at both ends of both the key and the value.
    if (blank_at(key, true) || blank_at(value, true)) return xb::pl("ma odstęp na brzegu");
  }
  // A key holding '=' would be split at that '=' on reading, and a key starting with '[' or ';'
  // would read back as a section or a comment.
  if (key.find('=') != std::string::npos) return "klucz zawiera znak =";
  if (key_starts_other) return xb::pl("klucz zaczyna się znakiem [ lub ;");
  return {};
}

}  // namespace

bool ini_write_fits(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value, IniReader reader) {
  std::string why;
  // A line end in any of the three parts would split the entry across lines.
  if (!fits_one_ini_line(section) || !fits_one_ini_line(key) || !fits_one_ini_line(value))
    why = xb::pl("zawiera znak końca wiersza");
  else
    why = ini_misread(section, key, value, reader);
  if (why.empty()) return true;
  // The caller goes on without the value: a note is all that can be done,
  // and a log that cannot take it leaves nobody else to tell.
  (void)log_note(xb::pl("Plik ") + file + xb::pl(": nie zapisano klucza ") + one_line(key) + xb::pl(" w sekcji [") +
                 one_line(section) + xb::pl("] - nazwa lub wartość ") + why + ".");
  return false;
}

std::vector<IniItem> TIniFile::parse(std::string_view text) {
  std::vector<IniItem> out;
  IniItem* section = nullptr;
  for (std::string_view raw : split_lines(text)) {
    std::string line;
    // The common case without TABs only trims the left side; otherwise the TABs are removed first,
    // anywhere in the line.
    if (raw.find('\t') == std::string_view::npos) {
      line.assign(xb::ltrim(raw));
    } else {
      for (char c : raw)
        if (c != '\t') line += c;
      line = std::string(xb::ltrim(line));
    }
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      IniItem s;
      s.kind = IniItem::Kind::kSection;
      // Without a ']' the name is the rest of the line, so "[abc" gives "abc"; in "[a]x" the text
      // after ']' is dropped.
      s.name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      out.push_back(std::move(s));
      section = &out.back();
      continue;
    }
    IniEntry e;
    if (line[0] == ';') {
      e.comment = true;
      e.value = line;
    } else if (size_t eq = line.find('='); eq != std::string::npos) {
      e.key = std::string(xb::rtrim(std::string_view(line).substr(0, eq)));
      e.value = std::string(xb::ltrim(std::string_view(line).substr(eq + 1)));
    } else {
      // A line without '=' becomes a key with an empty value, so it renders back as "key=".
      e.key = std::string(xb::rtrim(line));
    }
    // Lines before the first section become root items and keep their order.
    if (section) {
      section->entries.push_back(std::move(e));
    } else {
      IniItem item;
      item.kind = e.comment ? IniItem::Kind::kComment : IniItem::Kind::kRootKey;
      item.name = e.key;
      item.value = e.value;
      out.push_back(std::move(item));
    }
  }
  return out;
}

std::string TIniFile::render(const std::vector<IniItem>& contents) {
  std::string out;
  for (const auto& it : contents) {
    switch (it.kind) {
      case IniItem::Kind::kRootKey: out += it.name + "=" + it.value + "\r\n"; break;
      case IniItem::Kind::kComment: out += it.value + "\r\n"; break;
      // A section renders as its header, its entries and an empty line; parse skips that empty
      // line, so "[A]\r\nk=v\r\n\r\n" reads and renders back the same.
      case IniItem::Kind::kSection:
        out += "[" + it.name + "]\r\n";
        for (const auto& e : it.entries)
          out += (e.comment ? e.value : e.key + "=" + e.value) + "\r\n";
        out += "\r\n";
        break;
    }
  }
  return out;
}

template <class T>
std::shared_ptr<T> TIniFile::open(const std::string& file_name) {
  if (file_name.empty()) {
    // An empty name is reported on stderr and answers nullptr, which callers must check.
    std::fputs("No filename passed to TIniFile():New()\n", stderr);
    return nullptr;
  }
  std::shared_ptr<T> f(new T(file_name));
  f->load();
  return f;
}

std::shared_ptr<TIniFile> TIniFile::New(const std::string& file_name) {
  return open<TIniFile>(file_name);
}

void TIniFile::load() {
  std::string text;
  plat::Status st = plat::read_file(file_name_, text);
  // Only a missing file is created; any other read failure also leaves the contents empty.
  if (!st && st.err() == ENOENT) {
    // A missing file is made empty (as the family's programs do); one that
    // cannot be made shows when the first value is written.
    std::unique_ptr<plat::File> made;
    (void)plat::fs().open(plat::resolve(file_name_), plat::OpenMode::kCreateNew, &made);
  }
  contents_ = st ? parse(text) : std::vector<IniItem>{};
  pending_.clear();
}

// The stored value of a key, nullptr when absent.
static const std::string* lookup(const std::vector<IniItem>& c, const std::string& section,
                          const std::string& key) {
  // An empty section name means the root keys that come before the first section.
  if (section.empty()) {
    for (const auto& it : c)
      if (it.kind == IniItem::Kind::kRootKey && same(it.name, key)) return &it.value;
    return nullptr;
  }
  if (const IniItem* s = find_section(c, section))
    for (const auto& e : s->entries)
      if (!e.comment && same(e.key, key)) return &e.value;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& dflt) const {
  const std::string* v = lookup(contents_, section, key);
  return v ? *v : dflt;
}

void TIniFile::apply(std::vector<IniItem>& c, const Change& ch) {
  switch (ch.op) {
    case Change::Op::kWrite: {
      if (ch.section.empty()) {
        for (auto& it : c)
          if (it.kind == IniItem::Kind::kRootKey && same(it.name, ch.key)) {
            it.value = ch.value;
            return;
          }
        IniItem root;
        root.name = ch.key;
        root.value = ch.value;
        // A new root key goes to the front, so it renders before any section; written after a
        // section, it would read back as part of that section.
        c.insert(c.begin(), std::move(root));
        return;
      }
      IniItem* s = find_section(c, ch.section);
      if (!s) {
        IniItem item;
        item.kind = IniItem::Kind::kSection;
        item.name = ch.section;
        c.push_back(std::move(item));
        s = &c.back();
      }
      for (auto& e : s->entries)
        if (!e.comment && same(e.key, ch.key)) {
          e.value = ch.value;
          return;
        }
      s->entries.push_back(IniEntry{false, ch.key, ch.value});
      return;
    }
    case Change::Op::kDeleteKey: {
      if (ch.section.empty()) {
        for (auto it = c.begin(); it != c.end(); ++it)
          if (it->kind == IniItem::Kind::kRootKey && same(it->name, ch.key)) {
            c.erase(it);
            return;
          }
        return;
      }
      IniItem* s = find_section(c, ch.section);
      if (!s) return;
      for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (!it->comment && same(it->key, ch.key)) {
          s->entries.erase(it);
          return;
        }
      return;
    }
    case Change::Op::kEraseSection: {
      if (ch.section.empty()) {
        // Erasing the empty section removes every root key but keeps the root comments.
        std::erase_if(c, [](const IniItem& it) { return it.kind == IniItem::Kind::kRootKey; });
        return;
      }
      // Only the first section that matches is removed.
      for (auto it = c.begin(); it != c.end(); ++it)
        if (it->kind == IniItem::Kind::kSection && same(it->name, ch.section)) {
          c.erase(it);
          return;
        }
      return;
    }
  }
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  if (key.empty()) {
    std::fputs("Must specify an identifier\n", stderr);
    return false;
  }
  if (!ini_write_fits(file_name_, section, key, value)) return false;
  // Queued before it is applied, so that UpdateFile can replay the change on the file as it is
  // then.
  pending_.push_back({Change::Op::kWrite, section, key, value});
  apply(contents_, pending_.back());
  return true;
}

double TIniFile::ReadNumber(const std::string& section, const std::string& key, double dflt) const {
  const std::string* v = lookup(contents_, section, key);
  return v ? xb::val(*v).v : dflt;
}

bool TIniFile::WriteNumber(const std::string& section, const std::string& key,
                           const xb::Value& value) {
  // A value that is not a number writes the default Number, as formatted by str and trimmed.
  xb::Number n = value.is_num() ? value.number() : xb::Number{};
  return WriteString(section, key, std::string(xb::alltrim(xb::str(n))));
}

xb::Date TIniFile::ReadDate(const std::string& section, const std::string& key, xb::Date dflt) const {
  // The default goes through dtos, so a missing key and a stored date are both read by
  // date_from_dtos.
  return xb::date_from_dtos(ReadString(section, key, xb::dtos(dflt)));
}

bool TIniFile::WriteDate(const std::string& section, const std::string& key, xb::Date value) {
  return WriteString(section, key, xb::dtos(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool dflt) const {
  // Only the exact text ".t." is true, so ".T." reads false; a missing key reads the default's own
  // text.
  return ReadString(section, key, dflt ? ".t." : ".f.") == ".t.";
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? ".t." : ".f.");
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> out;
  if (section.empty()) {
    for (const auto& it : contents_)
      if (it.kind == IniItem::Kind::kRootKey) out.push_back(it.name);
    return out;
  }
  if (const IniItem* s = find_section(contents_, section))
    for (const auto& e : s->entries)
      if (!e.comment) out.push_back(e.key);
  return out;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  for (const auto& it : contents_)
    if (it.kind == IniItem::Kind::kSection) out.push_back(it.name);
  return out;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  pending_.push_back({Change::Op::kDeleteKey, section, key, {}});
  apply(contents_, pending_.back());
}

void TIniFile::EraseSection(const std::string& section) {
  pending_.push_back({Change::Op::kEraseSection, section, {}, {}});
  apply(contents_, pending_.back());
}

bool TIniFile::UpdateFile() {
  plat::FileWriteLock lock;
  // When the lock cannot be taken the queue is kept, so a later call can still write it.
  if (!lock.acquire(file_name_)) return false;
  std::string text;
  plat::Status st = plat::read_file(file_name_, text);
  // A missing file merges onto empty contents; any other read failure ends here with the queue
  // intact.
  if (!st && st.err() != ENOENT) return false;
  std::vector<IniItem> merged = parse(text);
  for (const auto& ch : pending_) apply(merged, ch);
  // On a failed write neither contents_ nor pending_ changes, so a later call replays the same
  // changes.
  if (!plat::write_file_atomic(file_name_, render(merged))) return false;
  contents_ = std::move(merged);
  pending_.clear();
  return true;
}

std::shared_ptr<TExtIniFile> TExtIniFile::New(const std::string& file_name) {
  return open<TExtIniFile>(file_name);
}

std::shared_ptr<TExtIniFile> TExtIniFile::ForUpdate(const std::string& file_name) {
  if (file_name.empty()) return nullptr;
  // ForUpdate does not load the file: reads answer their defaults, while writes are queued and
  // merged with the file by UpdateFile.
  return std::shared_ptr<TExtIniFile>(new TExtIniFile(file_name));
}

xb::Value TExtIniFile::ReadArray(const std::string& section, const std::string& key,
                                 const xb::Value& dflt) const {
  // The default is turned into text with A2S, so a missing key reads back through S2A as the
  // default value.
  return S2A(ReadString(section, key, A2S(dflt)));
}

bool TExtIniFile::WriteArray(const std::string& section, const std::string& key,
                             const xb::Value& value) {
  return WriteString(section, key, A2S(value));
}

}  // namespace frame
