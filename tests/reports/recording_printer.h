// A printer object that records what the router does to it, one entry per
// call: "T:text", "NL", "NP", "POS r,c", "W cpi", "B1"/"B0", "SF s,w",
// "CF r,g,b", "Q dpi", "DOC name", "END".
#pragma once

#include <string>
#include <vector>

#include "reports/printer_object.h"

namespace rpt::testing {

// Tracks a cursor (row, column) as a real printer would, so a router that reads row() and col()
// after its own calls sees positions that agree with what it sent.
class RecordingPrinter : public PrinterObject {
 public:
  explicit RecordingPrinter(Kind kind = Kind::kDeviceContext, int charset = 255, std::string name = "REJESTR")
      : kind_(kind), charset_(charset), name_(std::move(name)) {}
  Kind kind() const override { return kind_; }
  const std::string& name() const override { return name_; }
  int charset() const override { return charset_; }
  // The column advances by the byte count of the text, so "T:ab" at column 3 leaves column 5.
  void text(std::string_view b) override {
    log.push_back("T:" + std::string(b));
    col_ += int(b.size());
  }
  // A line break moves to the next row and resets the column; a page break below resets both to
  // zero.
  void new_line() override {
    log.push_back("NL");
    ++row_;
    col_ = 0;
  }
  void new_page() override {
    log.push_back("NP");
    row_ = col_ = 0;
  }
  void set_pos(int r, int c) override {
    log.push_back("POS " + std::to_string(r) + "," + std::to_string(c));
    row_ = r;
    col_ = c;
  }
  int row() const override { return row_; }
  int col() const override { return col_; }
  // Answers the public last_row_ field, so a test can shorten the page before printing (65 unless
  // changed).
  int last_row() const override { return last_row_; }
  void start_doc(std::string_view n) override { log.push_back("DOC " + std::string(n)); }
  void end_doc() override { log.push_back("END"); }
  void font_width(int cpi) override { log.push_back("W " + std::to_string(cpi)); }
  void bold(bool on) override { log.push_back(on ? "B1" : "B0"); }
  void underline(bool on) override { log.push_back(on ? "U1" : "U0"); }
  void quality(int dpi) override { log.push_back("Q " + std::to_string(dpi)); }
  void font_size(int s, int w) override { log.push_back("SF " + std::to_string(s) + "," + std::to_string(w)); }
  // Components are taken as 0..1 and rounded to 0..255 for the log, e.g. 0.5 gives int(127.5 +
  // 0.5) = 128, so "CF 128,128,128" for mid grey.
  void fill_colour(double r, double g, double b) override {
    log.push_back("CF " + std::to_string(int(r * 255 + 0.5)) + "," + std::to_string(int(g * 255 + 0.5)) + "," +
                  std::to_string(int(b * 255 + 0.5)));
  }
  // Only widths over 80 get the fixed prefix text; 80 and below get an empty string.
  std::string width_text(int width) override { return width > 80 ? "~~W17   " : ""; }
  // Answers a copy of the codes field, which a test fills to stand for a raw printer's driver row.
  std::vector<std::string> code_table() const override { return codes; }

  // One entry per call in call order, in the forms listed at the top; tests compare it whole.
  std::vector<std::string> log;
  std::vector<std::string> codes;  // a raw printer's driver row
  int last_row_ = 65;

 private:
  Kind kind_;
  int charset_;
  std::string name_;
  int row_ = 0, col_ = 0;
};

}  // namespace rpt::testing
