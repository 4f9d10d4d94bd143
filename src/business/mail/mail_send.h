// Sending a message with the user's mail settings, without a screen: the
// checks, the attachments read through plat::fs(), the message built
// (mail_message.h), the network layer's SMTP call, the log and the removal
// of the files sent.  The dialogs (mail_dialogs.cpp) and callers use it.
//
// Recipients: the text is split at its semicolons; empty entries (the ";"
// that "Wybór" leaves) are dropped; an entry that is not a plain address
// stops the sending before anything connects, and so does a list left
// empty.  With the copy option the sender is added to the envelope (not to
// the To header) once the list is not empty.
//
// Login: the sender's address with the password of element 4 sent as
// UTF-8; with no password kept there is no login.
//
// Log (element 5): appended to the installation's mail log (MAILLOG),
// created readable by owner and group only; it holds the transcript with
// the login masked (plat::net::SecretMask), never the password.
//
// After a successful sending with the deletion option (element 8) an
// attached file is removed only when it lies under the folder of files to
// send (element 7) or the current folder, where print files are made; any
// other is kept.  A failed sending keeps every file.
#pragma once

#include <string>
#include <vector>

namespace biz {

struct SendRequest {
  std::string to;       // CP852, addresses separated by ";"
  std::string subject;  // CP852
  std::string body;     // CP852, lines ending CR LF
  int priority = 3;     // 1 high, 3 normal
  std::vector<std::string> files;  // program paths
};

struct SendOutcome {
  bool sent = false;
  std::string message;              // CP852, lines separated by ";"
  std::vector<std::string> removed;  // files removed after the sending
};

SendOutcome send_mail(const SendRequest& r);

// Whether `file` lies under `folder` (program paths; the folder "" never
// holds anything).
bool lies_under(const std::string& file, const std::string& folder);

}  // namespace biz
