// The text-file viewer (VIEWTXT, VIEWFILE) and the row reader under it.
//
// TextRows reads a text file of any size on demand: nothing is read when it
// opens, and each move reads only the bytes of the rows it passes (through a
// small cache of 64 KiB blocks), so a 100 MB print file opens at once and
// pages in either direction at the same cost.
//
// Rows: a line ends with LF or CR LF (the CR is not shown); the last line
// may have no end.  A line longer than kRowBytes is shown as several rows of
// kRowBytes bytes each, cut from the line's start, so a long line gives the
// same rows whether it is reached forwards or backwards.  A row is named by
// the offset of its line's first byte and its piece number in the line.
//
// Invariant: every Row handed out names a piece that exists in the file as
// it was when the row was found; a file that changes under the viewer gives
// shorter or different texts, never a read outside the file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/status.h"

namespace ui {

class TextRows {
 public:
  static constexpr int64_t kRowBytes = 1024;
  struct Row {
    int64_t line = 0;   // offset of the line's first byte
    int64_t piece = 0;  // 0 for the line's first kRowBytes bytes
    friend bool operator==(const Row&, const Row&) = default;
  };

  // Opens a host path for reading.
  [[nodiscard]] plat::Status open(const std::string& host_path);
  int64_t size() const { return size_; }

  std::optional<Row> first();
  std::optional<Row> last();
  std::optional<Row> next(const Row& r);
  std::optional<Row> prev(const Row& r);
  // The row's bytes without its line end.
  std::string text(const Row& r);

  // Bytes read from the file so far (what a move cost).
  int64_t bytes_read() const { return read_; }

 private:
  static constexpr int64_t kBlock = 64 * 1024;
  struct Piece {
    int64_t begin = 0, end = 0;  // bytes shown
    bool last_in_line = true;
    int64_t next_line = -1;      // start of the next line, -1 at the end
  };
  Piece piece(const Row& r);
  const std::string& block(int64_t index);
  int byte(int64_t pos);
  std::string bytes(int64_t from, int64_t to);
  int64_t find_lf(int64_t from, int64_t to);  // first LF in [from, to), -1
  int64_t find_lf_before(int64_t pos);        // last LF in [0, pos), -1
  Row last_row_of_line_ending(int64_t end);   // end: its LF, or size_

  std::unique_ptr<plat::File> file_;
  int64_t size_ = 0;
  int64_t read_ = 0;
  std::map<int64_t, std::string> cache_;
  uint64_t tick_ = 0;
  std::map<int64_t, uint64_t> used_;
};

// VIEWTXT: the viewer in the rectangle (inclusive) of the current window;
// answers false when the file could not be opened (after the message).
bool VIEWTXT(std::string_view file, int top, int left, int bottom, int right);
// VIEWFILE: the viewer under the header "Przeglądanie zbioru: " + file in a
// frame from the register menu row (MW_LINIA, 2 when not set) to the last
// row but one; the screen is put back afterwards.
bool VIEWFILE(std::string_view file);

void register_viewer();

}  // namespace ui
