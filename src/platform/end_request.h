// The request to end the run that a termination signal (SIGTERM, SIGHUP)
// leaves for the program: the signal handler only records it; the program
// reaches a safe point (the console's key read, a table lock wait) and runs
// its ordinary end of work from there.
//
// `request_end` is async-signal-safe.  The first request is kept; later
// ones do not replace it.
#pragma once

namespace plat {

// Records a request to end, naming the signal.  Answers true for the first
// request, false when one was already pending.
bool request_end(int signal) noexcept;
// The signal of the pending request, 0 when none.
int end_request() noexcept;
// Forgets the request (a test that raised one).
void clear_end_request() noexcept;

}  // namespace plat
