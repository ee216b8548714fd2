// DOS file names: the 8.3 form, the characters DOS accepts, and the
// FCB-style wildcard match of directory searches. Names are code page 437
// bytes; only a-z have a case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dosinst::dosname {

// a-z made upper case; every other byte unchanged.
std::string upper(std::string_view s);

// Is this byte allowed in a DOS file name (wildcards excluded)?
bool valid_char(unsigned char c);

// A name the program gave, made into the 8.3 form as DOS does: upper case,
// the part before the first dot cut to 8 characters, the part after it to
// 3, a trailing dot dropped. Wildcards "?" and "*" are kept when
// `wildcards` is true. No value when the name is empty, holds a character
// DOS refuses or a second dot.
std::optional<std::string> to_83(std::string_view name, bool wildcards = false);

// A name found on the host as it appears to DOS. Host names are UTF-8: each
// character becomes its code page 437 byte, and the name is seen in its
// upper-case form when that already is a valid 8.3 name (at most 8 + 3
// characters, one dot at most, no trailing dot, allowed characters only).
// Otherwise, and for a host name that is no UTF-8 or has a character
// the code page lacks, none: the entry is invisible.
std::optional<std::string> visible_name(std::string_view host_name);

// The host name a new entry of the 8.3 name gets: ASCII as it is, every
// other byte as the UTF-8 form of its character. None when a byte has no
// character that a host name may hold (the name is refused as invalid).
std::optional<std::string> host_name_of(std::string_view name83);

// The 11-character blank-padded FCB form of an 8.3 name or pattern; "*"
// fills the rest of its part with "?".
std::string fcb_form(std::string_view name83);

// Does `name83` match the search pattern `pattern83` (both 8.3 forms)?
// "?" matches any character, also the padding blank, so "*" matches only
// names without an extension and "*.*" every name.
bool matches(std::string_view pattern83, std::string_view name83);

bool has_wildcards(std::string_view name);

}  // namespace dosinst::dosname
