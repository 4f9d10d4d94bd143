// Registers every routine of the report subsystem built so far under its
// name (WYDRUK, WYDRUK0, WYDRUKUJ, EKRAN0, NPRINTNEW, OUTLINE, the plain
// output device's router entries, the printer placeholders ...).  Safe to
// call more than once.
#pragma once

namespace rpt {

void register_reports();

}  // namespace rpt
