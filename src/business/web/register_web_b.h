// The white list, its flat file, the online shop and FTP by name.
#pragma once

namespace biz::web {

void register_web_b();

}  // namespace biz::web
