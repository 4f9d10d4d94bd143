// The white list's flat file: the ministry's daily file of hashed account
// numbers, kept in the installation's "BL_PP\" folder, one set of files per
// day (YYYYMMDD): the archive (.7z), its JSON content (.json) and the two
// hash lists, active payers (.spc) and exempt payers (.spz).
//
// The hash lists are this library's own files: one digest a line (128
// lowercase hexadecimal characters and a line feed), sorted, without
// repeats, so that a check is a binary search of a few reads and never
// loads a list.  They are built from the JSON in one streamed pass with
// memory bounded by a 256th of the list (the digests are spread into
// unnamed work files by their first byte, each sorted on its own), written
// beside the list and renamed over it only when whole.
//
// The archive is extracted in this process (libarchive): only regular
// entries with a plain file name are taken (a path, "..", a link or a
// device fails the extraction), each written through plat::fs() beside its
// target and renamed over it when whole, and the sum of the sizes written is
// bounded.  The folder's clean-up deletes only regular files named as a
// day's files (8 digits and one of the four extensions), follows no link,
// and does nothing when the folder resolves outside the installation root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "xbase/value.h"

namespace biz::web {

// The flat-file folder in the program's form (installation folder +
// "BL_PP\").
std::string flat_folder();
// "YYYYMMDD" of a date, of an 8-digit text, or of today for anything else
// empty; "" for a text that is not 8 digits or a date that is not valid.
std::string flat_day(const xb::Value& day);
// Whether `name` is one of a day's files: 8 digits, a dot, and 7z, json,
// spc or spz (letters in either case).
bool is_day_file_name(std::string_view name);

// The ministry's flat-file digest: SHA-512 of day + NIP + account, then
// 4999 times SHA-512 of the lowercase hexadecimal text of the previous one;
// the answer is the last one's lowercase hexadecimal text.
std::string flat_digest(std::string_view day, std::string_view nip, std::string_view account);

// The default bound on the bytes an archive may extract to (8 GiB).
inline constexpr int64_t kMaxExtracted = int64_t(8) << 30;
// Extracts the archive (host path) into `folder` (host path).  `written`
// gets the host paths of the files written.  On failure nothing written by
// this extraction is left behind.
plat::Status extract_archive(const std::string& archive, const std::string& folder, int64_t limit,
                             std::vector<std::string>* written);

// Deletes the day's files of `folder` (host path) as described above; false
// when a deletion failed or the folder lies outside the installation root.
// `keep_day` non-empty keeps that day's files.  `left` gets the number of
// entries still in the folder.
bool clean_flat_folder(const std::string& folder, std::string_view keep_day = {}, size_t* left = nullptr);

// PREPAREPP: the day's two hash lists from its JSON; false when a list
// cannot be read, found or written.
bool PREPAREPP(const xb::Value& day);
// VERYPP: {NIP, message, day, "PP-" + day, digest, status}; status 1 active,
// 2 exempt, 0 in neither (message "Rachunek nie jest poprawny", NIP and day
// cleared); an empty array when the day's lists are missing.
xb::Value VERYPP(const xb::Value& nip, const xb::Value& account, const xb::Value& day);
// PREPDIRPP: deletes the day's files of other days from the folder; 2 when
// a deletion fails or more than 3 entries remain, 1 when some remain, 0 when
// the folder is empty.
int PREPDIRPP(const xb::Value& day);

// The host paths of a day's files in the flat-file folder.
std::string flat_file_path(std::string_view day, std::string_view ext);

}  // namespace biz::web
