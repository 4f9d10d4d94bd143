/*
 * Runs registers inside console windows of their own and keeps each window's work areas apart from
 * those of whatever ran below it. A window starts through EWGRDOMT or MASTERMTEWID, which hand it
 * to run_window: the caller's areas are saved, the window's own are put back, its action runs,
 * then the caller's areas return. Windows running now form a chain in WindowsState, the newest
 * last. Bringing a lower window to the top sets `target`, which the registers' loops poll through
 * window_leave_requested so the windows above end and step aside. A window that stepped aside
 * keeps its areas and line and runs again through bring_to_top with a WindowResume.
 */
#include "registers/register_windows.h"

#include <algorithm>
#include <memory>

#include "console/console.h"
#include "dbf/order.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "frame/error_texts.h"
#include "registers/internal/common.h"
#include "registers/dictionaries.h"
#include "registers/key_names.h"
#include "registers/menu_bar.h"
#include "session/window_placement.h"
#include "ui/alert.h"
#include "xbase/args.h"
#include "xbase/cp852.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"
#include "xbase/collate.h"
#include "xbase/strfun.h"

namespace reg {

using xb::Value;

namespace {

using internal::areas;
using internal::state;

// The saved areas reach as far as the areas a module uses.
constexpr int kSavedAreas = 512;
// The window: drawing area 24 x 79 at row 1, column 1 (its frame, with the
// title, on row 0 and column 0; the rest of the frame lies off the screen).
constexpr int kRows = 24, kCols = 79;

// One register window; it stays in `open` from its start until it ends without stepping aside.
struct RegWindow {
  std::string title;  // CP852
  Value action;
  con::WindowId console_id = 0;  // 0 while the window stepped aside
  bool running = false;          // in the chain of windows running now
  // Filled only when the window steps aside; bring_to_top restarts it from these.
  SavedAreas areas;              // its work areas while it stepped aside
  std::optional<int> line;       // its register's line when it stepped aside
};

// The run's window state, reached through state<WindowsState>() and cleared by
// reset_register_windows.
struct WindowsState {
  std::vector<std::string> titles;                // every title opened in the run
  std::vector<std::unique_ptr<RegWindow>> open;   // the windows that exist
  std::vector<RegWindow*> chain;                  // running now, bottom first
  // Set by bring_to_top for a window lower in the chain; cleared once that window is on top again
  // or has stopped running, or when it is forgotten.
  RegWindow* target = nullptr;                    // asked to the top
  // Read once by take_window_resume; cleared when a fresh window starts and whenever a window's
  // run ends.
  std::optional<WindowResume> resume;             // for the register starting again
  // Updated by every MTSAVEAREAS; the routine forms of MTRESTAREAS and MTRESTAREA and
  // saved_areas_from read it.
  SavedAreas last_saved;                          // MTSAVEAREAS by name
};
RegWindow* find_open(const std::string& title) {
  for (auto& w : state<WindowsState>().open)
    if (w->title == title) return w.get();
  return nullptr;
}

// Takes a window out of the list; the caller keeps it alive while it
// still uses it.
std::unique_ptr<RegWindow> forget(RegWindow* w) {
  auto& open = state<WindowsState>().open;
  std::unique_ptr<RegWindow> out;
  // Only the first matching entry is taken; a window not in the list yields an empty pointer.
  for (auto it = open.begin(); it != open.end(); ++it)
    if (it->get() == w) {
      out = std::move(*it);
      open.erase(it);
      break;
    }
  // A forgotten window can no longer be the target, so no loop keeps waiting for it.
  if (state<WindowsState>().target == w) state<WindowsState>().target = nullptr;
  return out;
}

void tell(const std::string& cp852) { ui::alert(cp852); }

std::string table_name(const SavedArea& s) { return s.alias + " (" + s.file + ")"; }

// The window's placement under its title: the console window's record,
// pixels of the default cell.
std::pair<int, int> stored_position(const std::string& title) {
  // The placement record is shared, so it is kept and put back around the lookup; a title with
  // nothing stored answers row 0, column 0.
  const session::WindowPlacement kept = session::window_placement();
  std::pair<int, int> pos{0, 0};
  if (!session::GETWINPROPERTY(title).is_nil())
    pos = {session::window_placement().top / session::kCellHeight, session::window_placement().left / session::kCellWidth};
  session::window_placement() = kept;
  return pos;
}

void store_position(const std::string& title, con::WindowId id) {
  const std::optional<con::WindowInfo> info = con::active_console().window_info(id);
  if (!info) return;
  const session::WindowPlacement kept = session::window_placement();
  // The one subtracted here means a window the console reports at top 5 is stored as 4 cells and
  // opens next time with spec.top 4.
  session::window_placement().top = (info->top - 1) * session::kCellHeight;
  session::window_placement().left = (info->left - 1) * session::kCellWidth;
  // The placement is a convenience: a registry that cannot be written
  // leaves the window where windows open, and it closes all the same.
  (void)session::SETWINPROPERTY(title);
  session::window_placement() = kept;
}

// Runs a window's action in its console window over its own work areas;
// whatever ran below gets its areas back afterwards.
bool run_window(RegWindow& w, const SavedAreas& own) {
  WindowsState& m = state<WindowsState>();
  // Keeps a forgotten window alive to the end of the call, since `w` is still used afterwards by
  // close() and by the message.
  std::unique_ptr<RegWindow> gone;  // a window closed here lives until the end
  con::Console& con = con::active_console();
  const SavedAreas caller = MTSAVEAREAS();
  const con::WindowId below = con.current_window();
  con::WindowSpec spec;
  const auto [top, left] = stored_position(w.title);
  spec.top = top;
  spec.left = left;
  spec.rows = kRows;
  spec.cols = kCols;
  spec.title = w.title;
  spec.tag = "ID_W_EWID";
  spec.modal = false;
  w.console_id = con.open_window(spec);
  con.clear_window();
  // Saves the placement before closing, then gives the focus back to the console window that was
  // current before.
  auto close = [&] {
    store_position(w.title, w.console_id);
    con.close_window(w.console_id);
    w.console_id = 0;
    con.select_window(below);
  };
  std::string failed;
  // The action never runs when the window's own areas cannot be restored; the window closes, the
  // caller's areas return and both failures go into one message.
  if (!MTRESTAREAS(own, &failed)) {
    close();
    std::string back;
    if (!MTRESTAREAS(caller, &back)) failed += "; " + back;
    gone = forget(&w);
    tell(xb::pl("Okno \"") + w.title + xb::pl("\" nie zostało otwarte: nie można otworzyć zbioru ") + failed + ".");
    return false;
  }
  w.running = true;
  m.chain.push_back(&w);
  // Runs however the block leaves: pops the window only if it is still last in the chain and drops
  // any resume so no later start can pick it up.
  struct Leave {
    WindowsState& m;
    RegWindow& w;
    ~Leave() {
      if (!m.chain.empty() && m.chain.back() == &w) m.chain.pop_back();
      w.running = false;
      m.resume.reset();
    }
  };
  bool stepped_aside = false;
  {
    Leave leave{m, w};
    try {
      w.action.block()->call({});
    } catch (...) {
      close();
      gone = forget(&w);
      std::string back;
      (void)MTRESTAREAS(caller, &back);  // an error is on its way up: it is told there
      throw;
    }
    // The action ended because another window was asked to the top: this one keeps its areas and
    // stays in the list to be restarted.
    stepped_aside = m.target && m.target != &w;
    if (stepped_aside) w.areas = MTSAVEAREAS();
  }
  close();
  if (!stepped_aside) gone = forget(&w);
  std::string back;
  if (!MTRESTAREAS(caller, &back))
    tell(xb::pl("Nie można przywrócić zbiorów ewidencji: ") + back + ".");
  // The window asked for is on top again (or gone): the request is done.
  if (m.target && ((!m.chain.empty() && m.chain.back() == m.target) || !m.target->running)) m.target = nullptr;
  return true;
}

bool bring_to_top(RegWindow& w) {
  WindowsState& m = state<WindowsState>();
  // Already on top: nothing to do.
  if (!m.chain.empty() && m.chain.back() == &w) return true;
  if (w.running) {
    // Lower in the chain: the windows above step aside as their registers
    // see the request.
    m.target = &w;
    return true;
  }
  // A window that stepped aside starts again over the current one, its register resuming at the
  // saved line (0 when none was noted).
  m.resume = WindowResume{w.line.value_or(0), w.areas};
  // A copy, because run_window rewrites w.areas if the window steps aside again.
  const SavedAreas own = w.areas;
  return run_window(w, own);
}

}  // namespace

// --- work areas ------------------------------------------------------------------------------

SavedAreas MTSAVEAREAS() {
  SavedAreas s;
  dbf::WorkAreas* wa = areas();
  if (!wa) return s;
  s.current = wa->selected();
  // Areas 1 to kSavedAreas are scanned; areas unused or without an alias are skipped, so they are
  // neither reopened nor touched on restore.
  for (int n = 1; n <= kSavedAreas; ++n) {
    dbf::WorkArea* a = wa->area(n);
    if (!a || !a->in_use() || a->alias().empty()) continue;
    SavedArea sa;
    sa.area = n;
    sa.recno = a->recno();
    sa.order = a->order_number();
    sa.alias = std::string(a->alias());
    sa.file = a->table()->path();
    for (int i = 1; i <= a->order_count(); ++i) sa.indexes.push_back(a->order(i)->file_name());
    sa.shared = a->table()->shared();
    sa.readonly = a->table()->readonly();
    sa.driver = a->driver();
    s.areas.push_back(std::move(sa));
  }
  state<WindowsState>().last_saved = s;
  return s;
}

bool MTRESTAREAS(const SavedAreas& saved, std::string* failed) {
  dbf::WorkAreas* wa = areas();
  if (!wa) return saved.areas.empty();
  for (const SavedArea& s : saved.areas) {
    dbf::WorkArea* a = wa->area(s.area);
    if (!a) continue;
    // An area still holding the same file under the same alias (compared in Polish upper case) is
    // only repositioned, not reopened.
    const bool same = a->in_use() && a->table()->path() == s.file && xb::pl_upper(a->alias()) == xb::pl_upper(s.alias);
    if (!same) {
      dbf::Status st = a->use(s.file, s.alias, dbf::OpenMode{s.shared, s.readonly}, s.driver);
      for (size_t i = 0; st.is_ok() && i < s.indexes.size(); ++i) st = a->add_order_file(s.indexes[i]);
      if (!st.is_ok()) {
        // Example: the table opens but its second index file fails; the area is closed so no
        // half-opened table is left, and the error names the alias and file.
        if (a->in_use()) (void)a->close();  // half opened: nothing of it stays
        if (failed) *failed = table_name(s) + ": " + frame::status_text(st);
        return false;
      }
    }
    dbf::Status st = dbf::Status::ok();
    // An order outside 0..order_count leaves the area's current order as it is.
    if (s.order >= 0 && s.order <= a->order_count()) st = a->set_order(s.order);
    // A record number that is 0 or beyond the table's end goes to reccount()+1: a saved 120 in a
    // table now of 100 records lands on 101.
    if (st) st = a->go_to(s.recno > 0 && s.recno <= a->reccount() ? s.recno : a->reccount() + 1);
    if (!st) {
      if (failed) *failed = table_name(s) + ": " + frame::status_text(st);
      return false;
    }
  }
  // The current area is selected only after every area is in place; a current area of 0 leaves the
  // selection as it is.
  if (saved.current > 0) wa->select(saved.current);
  return true;
}

bool MTRESTAREA(const SavedAreas& saved, const Value& area) {
  dbf::WorkAreas* wa = areas();
  if (!wa) return false;
  for (const SavedArea& s : saved.areas) {
    // A number matches the saved area number; text matches the alias, trimmed and compared in
    // upper case.
    const bool match = area.is_num() ? int(area.num()) == s.area
                                     : area.is_str() && xb::pl_upper(xb::alltrim(area.str())) == xb::pl_upper(s.alias);
    if (!match) continue;
    dbf::WorkArea* a = wa->area(s.area);
    if (!a || !a->in_use() || xb::pl_upper(a->alias()) != xb::pl_upper(s.alias)) return false;
    if (s.order >= 0 && s.order <= a->order_count())
      dbf::checked("ORDSETFOCUS", [&] { return a->set_order(s.order); });
    dbf::checked("DBGOTO", [&] { return a->go_to(s.recno > 0 && s.recno <= a->reccount() ? s.recno : a->reccount() + 1); });
    return true;
  }
  return false;
}

Value saved_areas_value(const SavedAreas& s) {
  Value list = Value::array();
  for (const SavedArea& a : s.areas) {
    Value idx = Value::array();
    for (const std::string& i : a.indexes) idx.items().push_back(Value(i));
    // Items in order: area, record, order, alias, file, index list, shared; the read-only flag,
    // the driver and the current area are not written.
    list.items().push_back(Value::array({Value(a.area), Value(double(a.recno)), Value(a.order), Value(a.alias),
                                         Value(a.file), idx, Value(a.shared)}));
  }
  return list;
}

SavedAreas saved_areas_from(const Value& v) {
  SavedAreas s;
  // The array form holds no current area, so the last MTSAVEAREAS supplies it.
  s.current = state<WindowsState>().last_saved.current;
  if (!v.is_array()) return s;
  for (const Value& e : v.items()) {
    // Entries with fewer than five items are passed over; below, so are entries with no area
    // number or no file.
    if (!e.is_array() || e.items().size() < 5) continue;
    const auto& it = e.items();
    SavedArea a;
    a.area = int(it[0].num_or(0));
    a.recno = uint32_t(it[1].num_or(0));
    a.order = int(it[2].num_or(0));
    a.alias = it[3].str_or();
    a.file = it[4].str_or();
    if (it.size() > 5 && it[5].is_array())
      for (const Value& i : it[5].items()) a.indexes.push_back(i.str_or());
    // Shared is taken as true when the item is absent.
    a.shared = it.size() > 6 ? it[6].bool_or(true) : true;
    if (a.area > 0 && !a.file.empty()) s.areas.push_back(std::move(a));
  }
  return s;
}

// --- windows ---------------------------------------------------------------------------------

bool EWGRDOMT(const Value& key, const Value& action, const Value& title) {
  Value act = action, ttl = title;
  if (key.is_num()) {
    const Value entry = dict_entry(Dict::Actions, key);
    // A key missing from the action dictionary is told and nothing opens.
    if (!entry.is_array() || entry.items().empty()) {
      tell(xb::pl("Nie ma ewidencji pod klawiszem ") + FKEYDESC(key) + ".");
      return false;
    }
    act = entry.items()[0];
    ttl = Value(REMOVEDOT(dict_element(Dict::Actions, key, 2).str_or()));
  }
  const std::string name = ttl.is_str() ? REMOVEDOT(ttl.str()) : std::string();
  // A window already open comes to the top whatever asked for it.
  if (RegWindow* w = name.empty() ? nullptr : find_open(name)) return bring_to_top(*w);
  if (!act.is_block()) {
    tell(xb::pl("Okno ewidencji nie zostało otwarte: ewidencja ") + (name.empty() ? std::string() : "\"" + name + "\" ") +
         xb::pl("nie ma czynności do uruchomienia."));
    return false;
  }
  if (name.empty()) {
    tell(xb::pl("Okno ewidencji nie zostało otwarte: ewidencja nie ma nazwy."));
    return false;
  }
  if (key.is_num()) {
    // The same test as for a register asked for by its key; a condition
    // that does not hold is told, not passed over in silence.
    if (!dict_condition(Dict::Actions, key)) {
      tell(xb::pl("Ewidencja \"") + name + xb::pl("\" jest w tej chwili niedostępna."));
      return false;
    }
    if (!CONDRIGHT(key, Dict::Actions)) return false;
  }
  WindowsState& m = state<WindowsState>();
  // Each title goes into `titles` once, however often it is opened.
  if (std::find(m.titles.begin(), m.titles.end(), name) == m.titles.end()) m.titles.push_back(name);
  return MASTERMTEWID(act, name, MTSAVEAREAS());
}

bool MASTERMTEWID(const Value& action, const std::string& title, const SavedAreas& areas) {
  if (!action.is_block() || !con::has_active_console()) return false;
  if (RegWindow* w = find_open(title)) return bring_to_top(*w);
  auto w = std::make_unique<RegWindow>();
  w->title = title;
  w->action = action;
  RegWindow& ref = *w;
  state<WindowsState>().open.push_back(std::move(w));
  // A fresh window is not a restart, so no resume left over from earlier may reach its register.
  state<WindowsState>().resume.reset();
  return run_window(ref, areas);
}

Value SETRUNEWIDMT(const Value& item) {
  // The action item's second element is the key; a shorter item gives nil, which EWGRDOMT then
  // handles as a key that is not a number.
  const Value key = item.is_array() && item.items().size() > 1 ? item.items()[1] : Value();
  return Value(xb::make_block([key](xb::Args) { return Value(EWGRDOMT(key)); }));
}

Value CHECKMTEWID() {
  Value out = Value::array();
  for (const auto& w : state<WindowsState>().open) out.items().push_back(Value(w->title));
  return out;
}

bool MTAKTYWNE() {
  WindowsState& m = state<WindowsState>();
  if (m.open.empty()) {
    tell(xb::pl("Nie ma otwartych okien ewidencji."));
    return false;
  }
  Value labels = Value::array();
  for (const auto& w : m.open) labels.items().push_back(Value(w->title));
  std::vector<Value> args = {Value("Aktywne ewidencje"), labels, Value(), Value(), Value(1)};
  // MYALERT answers the chosen position counted from 1; 0 or anything past the list means the user
  // gave up.
  const int chosen = int(xb::routines::call(xb::rn::MYALERT, xb::Args(args.data(), args.size())).num_or(0));
  if (chosen < 1 || size_t(chosen) > m.open.size()) return false;
  return bring_to_top(*m.open[size_t(chosen - 1)]);
}

bool window_leave_requested() {
  const WindowsState& m = state<WindowsState>();
  // True only while a target is set and some other window is last in the chain.
  return m.target && !m.chain.empty() && m.chain.back() != m.target;
}

void note_window_line(int line) {
  if (!state<WindowsState>().chain.empty()) state<WindowsState>().chain.back()->line = line;
}

std::optional<WindowResume> take_window_resume() {
  // Moved out and reset, so a second call answers nothing.
  std::optional<WindowResume> r = std::move(state<WindowsState>().resume);
  state<WindowsState>().resume.reset();
  return r;
}

std::string current_window_title() { return state<WindowsState>().chain.empty() ? std::string() : state<WindowsState>().chain.back()->title; }

void reset_register_windows() { state<WindowsState>() = WindowsState(); }

void register_register_windows() {
  namespace r = xb::routines;
  using xb::arg;
  r::define(xb::rn::EWGRDOMT, [](xb::Args a) { return Value(EWGRDOMT(arg(a, 0), arg(a, 1), arg(a, 2))); });
  r::define("MASTERMTEWID", [](xb::Args a) {
    return Value(MASTERMTEWID(arg(a, 0), REMOVEDOT(arg(a, 1).str_or()), saved_areas_from(arg(a, 2))));
  });
  r::define("MTSAVEAREAS", [](xb::Args) { return saved_areas_value(MTSAVEAREAS()); });
  r::define("MTRESTAREAS", [](xb::Args) {
    std::string failed;
    // The routine form always restores the areas of the last save, whatever its caller passed.
    const bool ok = MTRESTAREAS(state<WindowsState>().last_saved, &failed);
    if (!ok) tell(xb::pl("Nie można otworzyć zbioru ") + failed + ".");
    return Value(ok);
  });
  r::define("MTRESTAREA", [](xb::Args a) { return Value(MTRESTAREA(state<WindowsState>().last_saved, arg(a, 0))); });
  r::define("SETRUNEWIDMT", [](xb::Args a) { return SETRUNEWIDMT(arg(a, 0)); });
  r::define(xb::rn::CHECKMTEWID, [](xb::Args) { return CHECKMTEWID(); });
  r::define("MTAKTYWNE", [](xb::Args) { return Value(MTAKTYWNE()); });
}

}  // namespace reg
