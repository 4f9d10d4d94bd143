// Small screen routines of the FK modules, the information keys bound at
// start-up (Alt+F5 version, Alt+F6 calling routines, Alt+F7 free file
// handles) and the 25/50-row switch.  All draw on the console's current
// window and put back what they covered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/memory.h"
#include "xbase/value.h"

namespace fk {

void INST_BAJERY();

// The memory row of DISP_LAY_W: the figures the system reports (each in the
// box's picture, in KB when they fit, else in a larger unit), or that it
// reports none.  The low-memory figure of the old systems has no
// counterpart here and says so.
std::string memory_line(const std::optional<plat::MemoryFigures>& figures);

void DISP_LAY_W();
void DISP_LAY_S();
void DISP_LAY_C();
void SWITCH5025();

void BOXC(int top, int left, int bottom, int right);
void INFORM1(std::string_view text1, std::string_view text2);
void PROMPT(std::string_view text, int row, int col, int extra);
bool GET_TN();
int WHERE_CHAR(std::string_view text);
// Bottom-of-screen notice; `wait` < 0: PRNPRZER + 0.1 seconds.
void TB_UWAGA(std::string_view text, double wait, int frame_kind);
// CLEAR24: answers the saved last row (the runtime's screen string).
std::string CLEAR24(const xb::Value& color, int row);
// LINIA24: answers the old contents of the row.
std::string LINIA24(const xb::Value& saved, int row);
// KOD / DEKOD: a text as the list of its character codes and back.
xb::Value KOD(std::string_view text);
std::string DEKOD(const xb::Value& codes);

void register_info_keys();

}  // namespace fk
