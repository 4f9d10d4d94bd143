// A module's side of the launcher hand-over, run as a child process by the
// hand-over tests: prints PARENTCALL's code, READMSGFROMPRNT's answer and
// the session identifier, separated by "|".
#include <cstdio>

#include "session/handover.h"

int main() {
  int code = 1;
  session::PARENTCALL(&code);
  int answer = session::READMSGFROMPRNT();
  std::printf("%d|%d|%s\n", code, answer, session::GETINSTANCEFLAG().c_str());
  return 0;
}
