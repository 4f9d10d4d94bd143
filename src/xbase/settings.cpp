/*
 * Holds the one process-wide Settings instance, created on first call.
 */
#include "xbase/settings.h"

namespace xb {

Settings& settings() {
  static Settings s;
  return s;
}

}  // namespace xb
