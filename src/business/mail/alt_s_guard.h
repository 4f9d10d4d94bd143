// Alt+S unbound for a scope and bound to ZEVASENDMAIL again when the scope
// ends by any way (an error included): while a mail dialog is open the key
// cannot open another one.
#pragma once

namespace biz {

class AltSGuard {
 public:
  AltSGuard();
  ~AltSGuard();
  AltSGuard(const AltSGuard&) = delete;
  AltSGuard& operator=(const AltSGuard&) = delete;
};

// Binds Alt+S to ZEVASENDMAIL on the active console.
void bind_mail_key();

}  // namespace biz
