// The web-service clients' routines by name.
#pragma once

namespace biz::web {

void register_web();

}  // namespace biz::web
