// Installation-wide settings of the mail service and the network layer,
// system parameters of the parameter store (defined with their default when
// the installation lacks them):
//   MAILKEY   the 20-character key of the password's first layer
//             (default kDefaultMailKey); another length counts as unset
//   MAILMASK  the one-byte mask of the second layer, 128-255 (default 0xA5)
//   MAILTLS   the connection must be TLS (default false: TLS whenever the
//             server offers STARTTLS, always on port 465)
//   MAILLOG   the log of the sendings (default \QZ\INSTAL\ZEVAMAIL.LOG)
//   NETCONNTO, NETTIMEOUT  the connect and total time-outs in seconds
//             (defaults 30 and 300)
//   NETCABUND the CA bundle (PEM); empty: the system store
#pragma once

#include <string>

namespace biz {

std::string mail_key();
int mail_mask();
bool mail_requires_tls();
std::string mail_log_path();
// The network layer's settings taken from the parameters.
void apply_net_settings();
// A file holding a secret loses every right of other users (owner and
// group keep theirs).
void keep_from_others(const std::string& program_path);

}  // namespace biz
