// PL852 collation and Polish letter case for code page 852 texts.
//
// Order of bytes: control and punctuation bytes 0x00-0x40 in byte order,
// then the upper-case letters with each Polish letter after its base letter
// (A Ą B C Ć D E Ę F G H I J K L Ł M N Ń O Ó P Q R S Ś T U V W X Y Z Ź Ż),
// then the six bytes 0x5B-0x60 between the two alphabets, then the
// lower-case letters in the same order, then every other byte in byte order.
// The weight of a byte is its rank in that order (a permutation of 0-255),
// so comparing weight strings with memcmp gives the collation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xb {

// The rank of `byte` in the PL852 order.
uint8_t pl_weight(uint8_t byte);

// Compares byte by byte by weight; a proper prefix sorts first.
// Answers <0, 0 or >0.  This is the plain total order used by sorts and
// index keys; the runtime's `<`/`=` rules (blank padding, exact setting)
// live in ops.h.
int pl_compare(std::string_view a, std::string_view b);

// The text with every byte replaced by its weight (for keys compared with
// memcmp).
std::string pl_sort_key(std::string_view s);

// Case of ASCII letters and of the 9 Polish letters of CP852; other bytes
// are unchanged.
char pl_upper(char c);
char pl_lower(char c);
std::string pl_upper(std::string_view s);
std::string pl_lower(std::string_view s);

// Letter tests counting the Polish letters (ISALPHA, ISUPPER, ISLOWER).
bool pl_is_alpha(char c);
bool pl_is_upper(char c);
bool pl_is_lower(char c);

}  // namespace xb
