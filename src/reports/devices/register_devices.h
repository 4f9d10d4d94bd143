// The printer devices: installs the factory that turns a printer record
// into its printer object (printer_records.h) and registers the routines
// of the devices.
#pragma once

namespace rpt {

void register_devices();

}  // namespace rpt
