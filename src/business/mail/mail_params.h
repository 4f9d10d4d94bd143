// The user's mail settings: the 10-element mail-parameter record of the
// logged-in user, kept for the whole run, loaded from and stored as the
// user-level value of the parameter MAIL (the parameter store), with the
// run's default recipient list and subject.
//
// Record (1-based): 1 active (logical, false), 2 SMTP server (text <= 40),
// 3 sender address and login (text <= 40), 4 password scrambled (text <= 40),
// 5 keep a log (logical, false), 6 port (number, 25), 7 folder of files to
// send (text <= 60), 8 delete sent files (logical, true), 9 copy to the
// sender (logical, true), 10 default body (text <= 255, CR LF lines; stored
// with 0x7F in their place).  A stored element of another type than its
// default is not taken: the default stays.
//
// Password: scrambled, not encrypted.  Layer 1 XORs every character with
// the characters of a 20-character key in turn, layer 2 with a one-byte
// mask whose top bit is set (so the scrambled form begins with a byte of
// 128 or more).  Key and mask are installation-wide settings (MAILKEY,
// MAILMASK) with fixed defaults; records stored under one pair read only
// under the same pair.  Anyone with the program reads the password back:
// the settings file holding it is kept from other users by its rights.
#pragma once

#include <string>
#include <string_view>

#include "xbase/value.h"

namespace biz {

inline constexpr size_t kMailElements = 10;
inline constexpr char kDefaultMailKey[] = "Zq7#Lp2!Wm9$Tx4&Rb6@";
inline constexpr int kDefaultMailMask = 0xA5;

// The record of the defaults.
xb::Value default_mail_record();
// The record held for the run (a copy is what GETZEVAMAIL answers).
xb::Value& mail_record();

void READMAILPARAMS();
// False when the parameter store could not write it.
bool WRITEMAILPARAMS();
// A copy of the record; given an array, a copy of it becomes the record.
xb::Value GETZEVAMAIL(const xb::Value& record = {});

// Element accessors: answer the previous value, set a value of the right
// type.
xb::Value SETMAILACTIVE(const xb::Value& v);
xb::Value SETSERVEROUT(const xb::Value& v);
xb::Value SETADRESS(const xb::Value& v);
xb::Value SETPASSWORD(const xb::Value& v);
xb::Value SETTRACE(const xb::Value& v);
xb::Value SETPORT(const xb::Value& v);
xb::Value SETOUT(const xb::Value& v);
// The run's default recipient list and subject (ignored unless text).
std::string SETSENDTO(const xb::Value& v);
std::string SETSUBJECT(const xb::Value& v);
const std::string& default_send_to();
const std::string& default_subject();

// CODEPASSWD toggles: a text whose first byte is 128 or more counts as
// scrambled.  A password that itself begins with such a byte (a Polish
// letter) would be taken for a scrambled one, so the dialogs and the
// sending use the two directions by name.
std::string CODEPASSWD(std::string_view text);
std::string DBLCODEPASSWD(std::string_view text);
std::string scramble_password(std::string_view plain);
std::string unscramble_password(std::string_view scrambled);
// Whether a password can be kept: its scrambled form holds no CR, LF or
// NUL (a settings file line could not carry it back).
bool password_storable(std::string_view plain);

// Elements of the record with their defaults for a wrong type.
bool mail_flag(size_t n);
std::string mail_text(size_t n);
int mail_port();

}  // namespace biz
