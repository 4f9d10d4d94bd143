// Report column layout: OUTLINE keeps one layout for the module run (a
// layout stored while an export runs also cuts the report's printed lines
// into cells, export_lines.h),
// YOUTLINE builds a line (or a row of cells while an export is active) from
// a layout and texts, XOUTLINE joins values formatted with pictures.
//
// Layout: one entry per column, a number (width; negative: right-aligned;
// 0: left out) or a pair {width, alignment flag} (0 left, 1 right).
#pragma once

#include <string>

#include "xbase/value.h"

namespace rpt {

// The export that receives report lines, if any (set by the export writers).
enum class ExportKind { kNone, kCsv, kCells };
ExportKind& active_export();

xb::Value YOUTLINE(const xb::Value& layout, const xb::Value& texts, const xb::Value& fill);
xb::Value OUTLINE(const xb::Value& texts_or_widths, const xb::Value& store, const xb::Value& fill,
                  const xb::Value& layout_flag);
std::string XOUTLINE(const xb::Value& pictures, const xb::Value& values, const xb::Value& separator);

void register_outline();

}  // namespace rpt
