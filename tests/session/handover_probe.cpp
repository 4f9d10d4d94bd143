// A module's side of the launcher hand-over, run as a child process by the
// hand-over tests: prints PARENTCALL's code, READMSGFROMPRNT's answer and
// the session identifier, separated by "|".
#include <cstdio>

#include "session/handover.h"

int main() {
  namespace fs = frame::session;
  int code = 1;
  fs::PARENTCALL(&code);
  int answer = fs::READMSGFROMPRNT();
  std::printf("%d|%d|%s\n", code, answer, fs::GETINSTANCEFLAG().c_str());
  return 0;
}
