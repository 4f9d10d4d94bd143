// The text form of a transfer order: four copies lettered A-D, each 65
// columns (a 63-column frame of CP852 box lines after two blanks), laid out
// for the printer's widest line: 4 copies across from 260 columns, 2 blocks
// of 2 from 130, else 4 blocks of 1.
#pragma once

#include <string>
#include <vector>

#include "xbase/value.h"

namespace biz::bank {

struct TextFormOptions {
  std::string picture;   // amount picture (TRANSFORM); "" for the plain number
  bool comma = false;    // decimal comma
  bool words = true;     // the amount in words
  bool second = true;    // the address lines of payer and recipient
};

inline constexpr int kCopyWidth = 65;

// One copy (letter 'A'-'D'), line by line, each kCopyWidth wide.
std::vector<std::string> text_form_copy(const xb::Value& transfer, char letter, const TextFormOptions& o);

// How many copies stand side by side for the widest printable line.
int copies_across(int max_width);

// The blocks of one transfer: 4 / copies_across blocks, each line the
// copies of the block side by side.
std::vector<std::vector<std::string>> text_form_blocks(const xb::Value& transfer, const TextFormOptions& o,
                                                       int max_width);

}  // namespace biz::bank
