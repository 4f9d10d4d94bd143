#include "tables/areas.h"

#include <memory>

namespace tables {

dbf::WorkAreas& work_areas() {
  if (dbf::WorkAreas* w = dbf::WorkAreas::installed()) return *w;
  static std::unique_ptr<dbf::WorkAreas> own;
  own = std::make_unique<dbf::WorkAreas>();
  own->install();
  return *own;
}

}  // namespace tables
