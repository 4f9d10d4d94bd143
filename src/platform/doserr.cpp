#include "platform/doserr.h"

#include <cerrno>

namespace plat {

int dos_error(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case EEXIST: return 80;
    case ENOSPC: return 112;
    default: return 31;
  }
}

}  // namespace plat
