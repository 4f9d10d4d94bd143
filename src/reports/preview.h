// The screen preview: EKRAN0 runs the caller's preview routine or the paged
// preview PRZEGLADAJ of the current table, where "ENAG" + suffix draws the
// headings once and "ELIN" + suffix one record at a screen row.
//
// Screen: records on rows APOCZ .. DL (5 .. 22), AILR (18) per screen,
// AILL (1) row each; column 79 carries the markers: « on the first row when
// records exist above, » on the last row when records exist below, │
// otherwise.  After drawing, the record pointer stands after the last shown
// record; page moves read only the records they show.
//
// "Grupa" narrows the table to the records whose first field begins with
// the typed text: the text is bound as a value in a compiled condition, never
// spliced into expression text.  The filter in force before the preview is
// always put back at its end, and so is the shared report value.
#pragma once

namespace rpt {

void EKRAN0();
void PRZEGLADAJ();

// Screen operations (also bound to PgDn, PgUp, Down, Up, Home, End while
// the preview menu waits).
void PRZEPGDN();
void PRZEPGUP();
void PRZEDOL();
void PRZEGORA();
void PRZEPOCZ();
void PRZEKON();
void STRONA();

void register_preview();

}  // namespace rpt
