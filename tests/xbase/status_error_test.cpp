// The one translation from a failed status of the lower layers to the
// runtime's error object, and back for errors raised inside them.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/status.h"
#include "xbase/cp852.h"
#include "xbase/error.h"

namespace xb {
namespace {

TEST(StatusToError, CodesTextsAndAllowedAnswers) {
  struct Case {
    const char* what;
    plat::Status status;
    int gen, os;
    bool retry, by_default;
  };
  const Case cases[] = {
      {"sharing violation on open", plat::Status::error(kGenOpen, "w uzyciu", "/d/A.DBF", plat::kDosSharing),
       kGenOpen, 32, true, true},
      {"lock conflict", plat::Status::error(kGenLock, "blokada", "/d/A.DBF", plat::kDosLock), kGenLock, 33,
       true, true},
      {"refused append lock", plat::Status::error(kGenAppendLock, "dopisanie", "/d/A.DBF"), kGenAppendLock,
       0, false, true},
      {"system failure said of a write", plat::Status::from_errno(ENOSPC, "/d/A.DBF").as(kGenWrite, "zapis"),
       kGenWrite, 112, false, false},
      {"damaged file", plat::Status::error(kGenCorruption, "uszkodzony", "/d/A.NTX"), kGenCorruption, 0,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Error e = to_error(c.status, "DBUSEAREA", "DBFNTX");
    EXPECT_EQ(e.gen_code, c.gen);
    EXPECT_EQ(e.os_code, c.os);
    EXPECT_EQ(e.description, c.status.description());
    EXPECT_EQ(e.filename, c.status.file());
    EXPECT_EQ(e.operation, "DBUSEAREA");
    EXPECT_EQ(e.subsystem, "DBFNTX");
    EXPECT_EQ(e.can_retry, c.retry);
    EXPECT_EQ(e.can_default, c.by_default);
  }
}

TEST(StatusToError, TheFileIsNamedInTheProgramsForm) {
  // Host names are UTF-8; messages show CP852.
  Error e = to_error(plat::Status::from_errno(ENOENT, "/d/Księgi/ZAŻÓŁĆ.DBF"), "DBUSEAREA", "DBFNTX");
  EXPECT_EQ(e.filename, "/d/" + pl("Księgi/ZAŻÓŁĆ.DBF"));
  // A name that is not UTF-8 is shown as its bytes.
  EXPECT_EQ(to_error(plat::Status::from_errno(ENOENT, "/d/\xE9t\xE9"), "", "").filename, "/d/\xE9t\xE9");
}

TEST(StatusToError, BareSystemFailuresAndTheWayBack) {
  plat::Status bare = plat::Status::from_errno(ENOENT, "/d/BRAK.DBF");
  EXPECT_FALSE(bare);
  EXPECT_EQ(bare.gen_code(), 0);
  EXPECT_EQ(bare.os_code(), 2);
  EXPECT_EQ(bare.err(), ENOENT);
  EXPECT_FALSE(bare.description().empty());  // the system's text
  EXPECT_EQ(bare.to_string(), bare.description() + ": /d/BRAK.DBF (DOS 2)");
  plat::Status said = bare.as(kGenOpen, "Nie otwarto");
  EXPECT_EQ(said.to_string(), "Nie otwarto: /d/BRAK.DBF (21, DOS 2)");
  EXPECT_EQ(said.err(), ENOENT);
  EXPECT_EQ(plat::Status::from_errno(0, "x").err(), EIO);  // errno not set

  Error raised;
  raised.description = "zly klucz";
  plat::Status back = to_status(raised, "/d/K.NTX");
  EXPECT_EQ(back.gen_code(), kGenArg);  // an error without a code is an argument error
  EXPECT_EQ(back.file(), "/d/K.NTX");
  EXPECT_EQ(back.description(), "zly klucz");
  EXPECT_EQ(plat::Status::error(kGenWrite, "x").in_file("/d/K.NTX").file(), "/d/K.NTX");
  EXPECT_EQ(plat::Status::error(kGenWrite, "x", "/a").in_file("/b").file(), "/a");
  EXPECT_TRUE(plat::Status().in_file("/b"));
}

}  // namespace
}  // namespace xb
