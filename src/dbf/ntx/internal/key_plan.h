// KeyPlan: the key of a bulk build read straight from the record bytes,
// for the key texts indexes are mostly built on: character fields joined
// with "+", STR of a numeric field at the field's own width and decimals,
// DTOS of a date field (each name plain, FIELD-> or the area's alias->).
//
// The bytes a plan copies are the text the evaluator would give for that
// record; a field whose stored text is in any other form (a number with a
// leading zero or more than 15 digits, a date that is not a calendar day)
// is not copied: `build` answers false and the caller evaluates the key.
// Internal to the index layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dbf {
class WorkArea;
}

namespace ntx {

class KeyPlan {
 public:
  // The plan for character key `key` on the table of `area`, or none when
  // the text is not of the shapes above.
  static std::optional<KeyPlan> make(std::string_view key, const dbf::WorkArea& area);

  size_t size() const { return size_; }
  // The key of record bytes `rec` into `out` (size() bytes); false when a
  // field's text is not in the form the plan copies.
  bool build(const char* rec, char* out) const;

 private:
  struct Part {
    enum Kind : uint8_t { kCopy, kStr, kDtos } kind;
    int dec;
    uint32_t offset;
    uint32_t len;
  };
  std::vector<Part> parts_;
  size_t size_ = 0;
};

}  // namespace ntx
