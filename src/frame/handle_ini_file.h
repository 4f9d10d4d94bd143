// INI_FILE: the older INI class that keeps its file open.
//
// Slots in order: Name, Handle (a plat::handles() number the file is read
// through, or NIL), Write (0 read only, 1 read and write, 2 created anew),
// Error (DOS code of the open) and the contents: top-level elements in file
// order, each a section {name, keys} or a comment line.  Names compare
// exactly (case-sensitively).
//
// While a writable file is open this object holds the file's exclusive lock
// (other writers wait); Close writes the contents to a new file and replaces
// the old one atomically before it lets the lock go, so a failed or
// interrupted write leaves the previous file whole.  A read-only open takes
// no lock.  Reading accepts CR LF, LF or CR line ends and a last line
// without one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "xbase/value.h"

namespace frame {

class IniFileObject : public xb::Object {
 public:
  struct Element {
    bool section = false;  // else a comment line
    std::string text;      // section name or the comment line
    std::vector<std::pair<std::string, std::string>> keys;
  };

  IniFileObject() = default;
  ~IniFileObject() override;
  std::string class_name() const override { return "INI_FILE"; }

  // Opens and reads the file (see the header comment); false when it could
  // not be opened (Error holds the DOS code).
  bool OpenFile(const std::string& file_name, int write_mode);
  xb::Value GetValue(const std::string& section, const std::string& key, const xb::Value& dflt) const;
  // NIL (nothing changed) unless the file is open for writing, and when
  // the section, key or value holds CR or LF (ini_file.h: refused, noted).
  xb::Value SetValue(const std::string& section, const std::string& key, const xb::Value& value);
  // Writes a writable file, closes it and empties the contents; false when
  // the write failed (the file keeps its previous content).
  bool Close();
  bool IsOpen() const { return handle_ >= 0; }

  int Sections() const { return int(elements_.size()); }
  std::string SecName(int i) const;                 // from 1; "" beyond the end
  int Params(int i) const;
  std::string ParNam(int i, int j) const;
  // The value of key j of element i: the accessor by positions.
  std::string ParVal(int i, int j) const;

  std::string& Name() { return name_; }
  int Handle() const { return handle_; }
  int& Write() { return write_; }
  int& Error() { return error_; }
  const std::vector<Element>& Elements() const { return elements_; }

  static std::string render(const std::vector<Element>& elements);

 private:
  void read_contents(std::string_view text);
  const Element* at(int i) const;

  std::string name_;
  int handle_ = -1;
  int write_ = 0;
  int error_ = 0;
  std::vector<Element> elements_;
  plat::FileWriteLock lock_;
};

// INIFILE(fileName, writeMode): a new object, opened when a name is given.
std::shared_ptr<IniFileObject> INIFILE(const xb::Value& file_name, const xb::Value& write_mode);

}  // namespace frame
