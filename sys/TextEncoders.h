#pragma once

#include "base/TextEncoding.h"

#include <optional>
#include <string_view>

namespace sys {

// The encoding `name` stands for: UTF-8 ("UTF-8", "UTF8"), or a code page
// the system knows by that name ("CP1252", "CP1250", "ISO-8859-2") with one
// byte a character and ASCII in its first 128 bytes. nullopt for a name the
// system does not know and for any other encoding.
std::optional<base::TextEncoder> textEncoder(std::string_view name);

// What text files are written in where nothing else is asked for: UTF-8 on
// POSIX systems; the system's ANSI code page on Windows, as other programs
// there read them (UTF-8 where that code page has more than one byte a
// character).
base::TextEncoder defaultTextEncoder();

}  // namespace sys
