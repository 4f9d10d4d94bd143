// Arbitrary bytes into the text parsers and formatters: no crash, no
// sanitizer report, results within their documented shapes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xbase/amount.h"
#include "xbase/dates.h"
#include "xbase/memvar.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"

namespace xb {
namespace {

// Builds a string of 0 to max_len characters, each drawn from alphabet; the alphabet must not be
// empty, since the index is rng() modulo its size.
std::string random_text(std::mt19937& rng, const std::string& alphabet, size_t max_len) {
  std::string s(rng() % (max_len + 1), ' ');
  for (char& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

TEST(Robustness, ParsersAndFormattersAcceptAnyInput) {
  // A fixed seed makes every input that fails come back the same way on the next run.
  std::mt19937 rng(20240507);
  // Small alphabets make meaningful combinations of special characters far more frequent than
  // uniformly random bytes would.
  const std::string pic_bytes = "@RE!ZB(CX 9#.,*$-/AN!xy";
  const std::string num_bytes = "0123456789.-+ ,eE\xA5";
  const std::string date_bytes = "0123456789./- ymdYMD";
  // The values include a signed zero, magnitudes near the limits of double and one with many
  // digits, to stress width and rounding.
  const double values[] = {0, -0.0, 1.5, -1234567.891, 1e300, -1e300, 1e-300, 99999999999.995};
  for (int i = 0; i < 3000; ++i) {
    std::string pic = random_text(rng, pic_bytes, 24);
    for (double v : values) {
      std::string out = transform(Value(v), pic);
      // For any picture and any of these values the output may grow past the picture by at most 40
      // characters.
      EXPECT_LE(out.size(), pic.size() + 40);
    }
    (void)transform(Value(random_text(rng, num_bytes, 12)), pic);
    // Widths, decimals and places below are drawn so some are negative; for example rng() % 12 - 1
    // spans -1 to 10.
    std::string num = random_text(rng, num_bytes, 30);
    (void)val(num);
    (void)Amount::parse(num, int(rng() % 12) - 1);
    (void)str(values[rng() % 8], int(rng() % 40) - 5, int(rng() % 20) - 3);
    (void)round_half(values[rng() % 8], int(rng() % 40) - 20);
    std::string date_pic = random_text(rng, date_bytes, 12);
    Date d = ctod(random_text(rng, date_bytes, 14), date_pic, 1940);
    (void)dtoc(d, date_pic, rng() % 2);
    (void)date_from_dtos(random_text(rng, date_bytes, 10));
    (void)memvar::mask_match(random_text(rng, "*?ab", 8), random_text(rng, "ab", 8));
    (void)text_compare(random_text(rng, "ab \xA5", 6), random_text(rng, "ab \xA5", 6), rng() % 2);
  }
}

}  // namespace
}  // namespace xb
