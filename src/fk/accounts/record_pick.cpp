#include "fk/accounts/record_pick.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "fk/data/area_keep.h"
#include "console/screen_keeper.h"
#include "registers/area_snapshot.h"
#include "registers/lookup_list.h"
#include "ui/colors.h"
#include "xbase/args.h"
#include "xbase/ops.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/strfun.h"

namespace fk {
namespace {

using xb::Value;

constexpr const char* kNames[] = {"FKPICK", "TB"};

// The lists running (a look-up may open another one from its line).
struct Running {
  const RecordPick* pick;
  int width;
};
std::vector<Running>& running() {
  static std::vector<Running> r;
  return r;
}

// Ds_FKPICK(row, kind, highlight): the current record's line at the row.
Value draw_line(xb::Args a) {
  if (running().empty() || !con::has_active_console()) return Value();
  const Running& r = running().back();
  const int row = xb::int_arg(a, 0);
  const std::string text = r.pick->line ? r.pick->line() : std::string();
  con::active_console().write_at(row, r.pick->left + 1, xb::padr(xb::left(text, r.width), r.width));
  return Value();
}

// Puts back the area's own filter when the pick ends.
class KeepFilter {
 public:
  explicit KeepFilter(dbf::WorkArea& a) : a_(a), block_(a.filter_block()), text_(a.filter_text()) {}
  ~KeepFilter() {
    if (block_) a_.set_filter(block_, text_);
    else a_.clear_filter();
  }
  KeepFilter(const KeepFilter&) = delete;
  KeepFilter& operator=(const KeepFilter&) = delete;

 private:
  dbf::WorkArea& a_;
  xb::BlockPtr block_;
  std::string text_;
};

}  // namespace

bool pick_record(dbf::WorkArea& a, const RecordPick& p) {
  if (!con::has_active_console()) return false;
  if (!xb::routines::exists(xb::RoutineName::held("Ds_" + p.name))) register_record_pick();
  con::Console& c = con::active_console();
  RecordPick at = p;
  at.left = std::clamp(at.left, 1, 76);
  at.right = std::clamp(at.right, at.left + 2, 78);
  at.top = std::clamp(at.top, 2, 22);
  at.bottom = std::clamp(at.bottom, at.top, 23);
  const int width = at.right - at.left;
  const con::ScreenKeeper saved(c, at.top - 2, at.left - 1, at.bottom + 1, at.right + 1);
  const con::Attr frame(ui::color_attr("C_I1"));
  c.clear(at.top - 2, at.left - 1, at.bottom + 1, at.right + 1, frame);
  c.box(at.top - 2, at.left - 1, at.bottom + 1, at.right + 1, con::kFrameDouble, frame);
  const std::string title = xb::left(at.title, width + 1);
  if (!title.empty()) c.write_at(at.top - 2, at.left + (width + 1 - int(title.size())) / 2, title, frame);
  // The headings over the lines, which start a column in (the list's mark).
  c.write_at(at.top - 1, at.left, " " + xb::padr(xb::left(at.heading, width), width), frame);

  const reg::AreaSnapshot before = reg::SS_AREA();
  dbf::WorkAreas::installed()->select_number(a.number());
  const uint32_t start = a.recno();
  const bool at_end = a.eof();
  bool chosen = false;
  {
    KeepFilter keep(a);
    if (at.accept) {
      xb::BlockPtr own = a.filter_block();
      std::function<bool()> accept = at.accept;
      a.set_filter(xb::make_block([own, accept](xb::Args) {
                     if (own && !xb::truth(own->call({}))) return Value(false);
                     return Value(accept());
                   }),
                   a.filter_text());
    }
    reg::LookupSpec s;
    s.top = at.top;
    s.left = at.left;
    s.bottom = at.bottom;
    s.right = at.right;
    s.name = at.name;
    s.frame = false;
    s.search = at.search && xb::routines::exists(xb::rn::SZUKLIT);
    // A failed start is raised (the run's error handler shows and logs
    // it); the list then shows what the area stands on.
    if (at.prefix) {
      const std::string prefix = *at.prefix;
      s.scope = Value(xb::make_block([prefix](xb::Args) { return Value(prefix); }));
      dbf::checked("DBSEEK", [&] { return a.seek(Value(prefix), false); });
    } else {
      top_checked(a);
    }
    // Typed letters seek only where the incremental search is registered.
    if (at.search && xb::routines::exists(xb::rn::SZUKLIT)) {
      s.handler = "Szuklit";
      s.search_length = std::max(width - 2, 1);
      s.search_column = at.left;
    }
    running().push_back({&at, width});
    chosen = reg::EWIDTAB(s) == 1;
    running().pop_back();
  }
  const uint32_t here = a.recno();
  reg::SR_AREA(before);
  // SR_AREA puts back the record of the area selected before; the picked
  // area keeps the chosen record, or gets its old one back.  A move that
  // fails is raised: the caller must not take another record for the one
  // chosen.
  if (chosen) {
    dbf::checked("DBGOTO", [&] { return a.go_to(here); });
  } else if (at_end || start == 0) {
    end_checked(a);
  } else {
    dbf::checked("DBGOTO", [&] { return a.go_to(start); });
  }
  return chosen;
}

void register_record_pick() {
  for (const char* name : kNames) xb::routines::define(std::string("Ds_") + name, draw_line);
}

}  // namespace fk
