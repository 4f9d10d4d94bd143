// TIniFile: an INI file held whole in memory.
//
// Contents is the file's list in file order: root keys (keys before the
// first section), comment lines (at root level or inside a section) and
// sections with their entries.  Names of sections and keys compare after
// conversion to lower case (Polish letters included), with exact equality;
// they keep the spelling they were first written with.
//
// Reading accepts lines ended by CR LF, LF or CR and a last line without an
// end; TAB characters are dropped.  Writing ends every line with CR LF.
// A section name, key or value holding CR or LF is refused (nothing
// changes, the run log says so): written as it is, it would end its line
// and start keys and sections that were never written.  So is any write
// that would read back otherwise than written (ini_write_fits below).
//
// The file is shared between stations, so UpdateFile is a locked
// read-modify-write: under the file's lock it reads the file afresh,
// replays on it the changes made through this object since it was read
// (WriteString, DeleteKey, EraseSection), replaces the file atomically and
// keeps the merged contents.  Keys another station wrote meanwhile survive.
// A failed write answers false and keeps the pending changes.
//
// TExtIniFile adds values stored as typed text (arrays and other values).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace frame {

// Whether `text` can stand inside one line of an INI file (no CR, no LF).
bool fits_one_ini_line(std::string_view text);

// The two readers: TIniFile drops TABs, trims blanks before a line and
// around "=" (the value keeps its trailing blanks) and ends a section name
// at its first "]"; INI_FILE trims blanks and TABs on both sides of the
// line, the key and the value.
enum class IniReader { kTIniFile, kIniFile };

// Checks a write of an INI class: true when section, key and value fit one
// line and the reader gives them back as written (no blank or TAB the
// reader trims, no "=" in a key, no key read as a section or a comment, no
// "]" ending a TIniFile section early); else notes the refused write of
// `file` in the run log with its reason.
bool ini_write_fits(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value, IniReader reader = IniReader::kTIniFile);

struct IniEntry {
  bool comment = false;  // a comment line: `value` is the whole line
  std::string key;
  std::string value;
};

struct IniItem {
  enum class Kind { kRootKey, kComment, kSection };
  Kind kind = Kind::kRootKey;
  std::string name;                 // key or section name
  std::string value;                // root key value, or the comment line
  std::vector<IniEntry> entries;    // of a section
};

class TIniFile : public xb::Object {
 public:
  // New(fileName): reads the file; a missing file is created empty.  An
  // empty name writes "No filename passed to TIniFile():New()" on the
  // error output and answers nullptr.
  static std::shared_ptr<TIniFile> New(const std::string& file_name);

  std::string class_name() const override { return "TINIFILE"; }

  const std::string& FileName() const { return file_name_; }
  const std::vector<IniItem>& Contents() const { return contents_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& dflt) const;
  // The typed writes answer false when the write was refused (the reason is
  // in the run log) and the file's contents were left as they were.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  double ReadNumber(const std::string& section, const std::string& key, double dflt) const;
  bool WriteNumber(const std::string& section, const std::string& key, const xb::Value& value);
  xb::Date ReadDate(const std::string& section, const std::string& key, xb::Date dflt) const;
  bool WriteDate(const std::string& section, const std::string& key, xb::Date value);
  bool ReadBool(const std::string& section, const std::string& key, bool dflt) const;
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  std::vector<std::string> ReadSection(const std::string& section) const;
  std::vector<std::string> ReadSections() const;
  void DeleteKey(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);
  // Rewrites the file (see above); false when it could not be written.
  bool UpdateFile();

  // The file form of the contents (CR LF line ends).
  static std::string render(const std::vector<IniItem>& contents);
  static std::vector<IniItem> parse(std::string_view text);

 protected:
  explicit TIniFile(std::string file_name) : file_name_(std::move(file_name)) {}
  void load();
  template <class T>
  static std::shared_ptr<T> open(const std::string& file_name);

 private:
  struct Change {
    enum class Op { kWrite, kDeleteKey, kEraseSection } op;
    std::string section, key, value;
  };
  static void apply(std::vector<IniItem>& contents, const Change& c);

  std::string file_name_;
  std::vector<IniItem> contents_;
  std::vector<Change> pending_;
};

class TExtIniFile : public TIniFile {
 public:
  static std::shared_ptr<TExtIniFile> New(const std::string& file_name);
  // An object that only collects changes for UpdateFile, without reading
  // the file first (writers that read nothing back).
  static std::shared_ptr<TExtIniFile> ForUpdate(const std::string& file_name);
  std::string class_name() const override { return "TEXTINIFILE"; }

  // The value stored as typed text; `dflt` when the key is absent.
  xb::Value ReadArray(const std::string& section, const std::string& key,
                      const xb::Value& dflt) const;
  bool WriteArray(const std::string& section, const std::string& key, const xb::Value& value);

 private:
  friend class TIniFile;
  using TIniFile::TIniFile;
};

}  // namespace frame
