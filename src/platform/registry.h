// The registry as files: a tree of keys holding named text values, one file
// for the current user (HKCU) and one for the machine (HKLM).
//
// Key paths are the Windows ones without the root ("Software\ZUREREZ\MAIL"),
// components separated by backslashes and compared without regard to ASCII
// case; a key keeps the spelling it was created with.  A value name of ""
// is the key's default value.  Values are texts (CP852 bytes, any byte
// allowed).
//
// Every change is a locked read-modify-write of the whole file followed by
// an atomic replace (file_lock.h, files.h), so two processes never lose each
// other's changes and a writer killed at any moment leaves the old file or
// the new one.  Reads take no lock.  A missing file is an empty registry; a
// damaged line is skipped.
//
// The files lie in the registry folder: set_folder(), else the environment
// variable ZV_REGISTRY, else $HOME/.config/zevafk.  Their names are
// "HKCU-<login name>.reg" and "HKLM.reg".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace plat::registry {

enum class Root { kCurrentUser, kLocalMachine };

// "HKCU"/"HKEY_CURRENT_USER", "HKLM"/"HKEY_LOCAL_MACHINE" (any case).
std::optional<Root> parse_root(std::string_view name);

void set_folder(std::string folder);
std::string folder();
std::string file_of(Root root);

bool key_exists(Root root, std::string_view key);
// Names in the order they were created; nullopt when the key does not exist.
std::optional<std::vector<std::string>> subkeys(Root root, std::string_view key);
std::optional<std::vector<std::string>> value_names(Root root, std::string_view key);
std::optional<std::string> get_value(Root root, std::string_view key, std::string_view name);

// Creates the key and its missing parents.  EINVAL for an empty component.
Status create_key(Root root, std::string_view key);
// Sets a value, creating the key as needed.
Status set_value(Root root, std::string_view key, std::string_view name, std::string_view data);
// ENOENT when the key or the value does not exist.
Status delete_value(Root root, std::string_view key, std::string_view name);
// Deletes a key; without `tree` a key with subkeys is refused (ENOTEMPTY).
// ENOENT when it does not exist.
Status delete_key(Root root, std::string_view key, bool tree);

}  // namespace plat::registry
