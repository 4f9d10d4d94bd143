/*
 * Checks that errno values map to the expected DOS error codes and that a Status built from errno
 * fails, keeps its path in the text and reports the mapped code.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/doserr.h"
#include "platform/status.h"

namespace plat {
namespace {

TEST(DosErr, ErrnoTable) {
  struct Case {
    int err;
    int dos;
  };
  // Several errno values share one code: EMFILE and ENFILE both give 4, EIO and EINVAL both give
  // 31.
  const Case cases[] = {
      {0, 0},       {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
      {EPERM, 5},   {EROFS, 5},   {EEXIST, 80}, {ENOSPC, 112}, {EIO, 31},    {EINVAL, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_error(c.err), c.dos) << "errno " << c.err;
  EXPECT_EQ(kDosSharing, 32);
  EXPECT_EQ(kDosLock, 33);
}

TEST(DosErr, StatusCarriesTheDosCode) {
  Status ok = Status::ok();
  EXPECT_TRUE(ok);
  Status s = Status::from_errno(ENOENT, "/x/y");
  EXPECT_FALSE(s);
  EXPECT_EQ(s.os_code(), 2);
  EXPECT_NE(s.to_string().find("/x/y"), std::string::npos);
  EXPECT_FALSE(Status::from_errno(0, "p"));  // a failure without errno is still a failure
}

}  // namespace
}  // namespace plat
