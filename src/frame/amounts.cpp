#include "frame/amounts.h"

#include <algorithm>
#include <cmath>

#include "xbase/numfmt.h"

namespace frame {
namespace {

constexpr int kMaxDecimals = 16;
// Integer positions of the picture the result is formatted with.
constexpr int kResultPositions = 29;

double round5(double f) { return xb::round_half(f, 5); }

}  // namespace

xb::Value XROUND(double v, int decimals) {
  if (decimals < 0) return xb::Value::num(xb::round_half(v, decimals), 0, 0);
  decimals = std::min(decimals, kMaxDecimals);
  double scale = std::pow(10.0, decimals);
  double s = v * scale;
  if (v > 0) s += 0.5;
  if (v < 0) s -= 0.5;
  double w = std::trunc(s);
  double f = s - w;
  if (round5(f) >= 1) w += 1;
  if (round5(f) <= -1) w -= 1;
  double r = w / scale;
  // Read back through the text of the picture, as the platform does; a
  // number too wide for it keeps its computed value instead of asterisks.
  int width = kResultPositions - decimals + (decimals > 0 ? decimals + 1 : 0);
  std::string text = xb::str(r, width, decimals);
  if (!std::isfinite(r) || text.find('*') != std::string::npos)
    return xb::Value::num(r, 0, decimals);
  xb::Number n = xb::val(text);
  return xb::Value(n);
}

namespace {

double compared(double v, int decimals) {
  return xb::round_half(v, std::clamp(decimals, 0, kMaxDecimals));
}

}  // namespace

bool EQ(double a, double b, int decimals) { return compared(a, decimals) == compared(b, decimals); }
bool GT(double a, double b, int decimals) { return compared(a, decimals) > compared(b, decimals); }
bool GE(double a, double b, int decimals) { return compared(a, decimals) >= compared(b, decimals); }

}  // namespace frame
