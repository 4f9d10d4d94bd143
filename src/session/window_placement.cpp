/*
 * Keeps the run's console placement in one static record and saves it to the registry as the typed
 * text of a 7-item array. GETWINPROPERTY rebuilds the record from defaults, takes the stored font
 * and position only where they pass their checks, and replaces the run's record every time, even
 * when nothing is stored.
 */
#include "session/window_placement.h"

#include "console/console.h"
#include "frame/module_identity.h"
#include "session/modules.h"
#include "frame/typed_text.h"
#include "platform/registry.h"
#include "xbase/routines.h"

namespace session {
namespace {

using xb::Value;
namespace registry = plat::registry;

// The module name when no name is given.
std::string value_name(const std::string& name) {
  // An empty name falls back to the module's name, and to SYSNAME() when the module has none.
  if (!name.empty()) return name;
  std::string module = frame::identity(frame::Identity::kName);
  return module.empty() ? SYSNAME() : module;
}

// The desktop in pixels: the screen in default character cells.
int desktop_width() {
  // Without a console the screen counts as 80 x 25, so the desktop is 640 x 400 pixels.
  return (con::has_active_console() ? con::active_console().screen_cols() : 80) * kCellWidth;
}
int desktop_height() {
  return (con::has_active_console() ? con::active_console().screen_rows() : 25) * kCellHeight;
}

bool number_at(const std::vector<Value>& items, size_t i) { return i < items.size() && items[i].is_num(); }

}  // namespace

WindowPlacement& window_placement() {
  static WindowPlacement p;
  return p;
}

bool SETWINPROPERTY(const std::string& name) {
  const WindowPlacement& p = window_placement();
  Value record = Value::array({Value(p.left), Value(p.top), Value(p.font), Value(p.font_height),
                               Value(p.font_width), Value(p.font_weight), Value(p.font_quality)});
  return registry::set_value(registry::Root::kCurrentUser, kWindowsKey, value_name(name), frame::A2S(record)).is_ok();
}

Value GETWINPROPERTY(const std::string& name) {
  std::optional<std::string> text = registry::get_value(registry::Root::kCurrentUser, kWindowsKey, value_name(name));
  Value record = text ? frame::S2A(*text) : Value();
  WindowPlacement placed;
  // The default font fills the desktop with 80 x 25 cells: 80 columns give a width of 640 / 80 =
  // 8, and 132 columns give 1056 / 80 = 13.
  placed.font_width = desktop_width() / 80;
  placed.font_height = desktop_height() / 25;
  const std::vector<Value> none;
  const std::vector<Value>& it = record.is_array() ? record.items() : none;
  // The font items are taken together or not at all, so one wrong type keeps the whole default
  // font.
  if (it.size() >= 7 && it[2].is_str() && number_at(it, 3) && number_at(it, 4) && number_at(it, 5) &&
      number_at(it, 6)) {
    placed.font = it[2].str();
    placed.font_height = int(it[3].num());
    placed.font_width = int(it[4].num());
    placed.font_weight = int(it[5].num());
    placed.font_quality = int(it[6].num());
  }
  // The position is checked on its own: a left edge of 700 on a 640-pixel desktop keeps (0, 0),
  // while a valid font is still taken.
  if (number_at(it, 0) && number_at(it, 1) && it[0].num() >= 0 && it[0].num() < desktop_width() &&
      it[1].num() >= 0 && it[1].num() < desktop_height()) {
    placed.left = int(it[0].num());
    placed.top = int(it[1].num());
  }
  window_placement() = placed;
  return text ? record : Value();
}

void register_window_placement() {
  namespace r = xb::routines;
  // A first argument that is not text acts as an empty name.
  auto name = [](xb::Args a) { return xb::arg(a, 0).is_str() ? xb::arg(a, 0).str() : std::string(); };
  r::define("SETWINPROPERTY", [name](xb::Args a) { return Value(SETWINPROPERTY(name(a))); });
  r::define("GETWINPROPERTY", [name](xb::Args a) { return GETWINPROPERTY(name(a)); });
}

}  // namespace session
