// The private-profile INI layer: every call opens the file by path, does one
// read or one write, and closes it again, so a value written by one caller
// is seen by the next read anywhere. Nothing is cached between calls.
//
// Section and key names match regardless of letter case (SimpleIni's
// CSimpleIniA; its "CaseA" variant is the case-sensitive one). Integers must
// parse completely (surrounding blanks allowed) or the default is returned;
// Booleans are written "1"/"0" and read true for any integer other than 0.
// A string key that is absent gives the default; a present, empty one gives
// the empty text. The first write creates the file and its folder.
//
// Only the main thread uses the settings; the functions themselves share no
// state, so they are also safe on other threads for different files.
#pragma once

#include <string>

namespace reelsmith::app {

std::string IniReadString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback);
int IniReadInteger(const std::string& path, const std::string& section, const std::string& key, int fallback);
bool IniReadBool(const std::string& path, const std::string& section, const std::string& key, bool fallback);

// Each write returns false when the file could not be written; the previous
// content of the file is then left as it was.
bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);
bool IniWriteInteger(const std::string& path, const std::string& section, const std::string& key, int value);
bool IniWriteBool(const std::string& path, const std::string& section, const std::string& key, bool value);

// True when the file has the section (any letter case).
bool IniHasSection(const std::string& path, const std::string& section);

// Parses a whole decimal integer with optional sign and surrounding blanks.
// Returns false for anything else, including values outside int's range.
bool ParseWholeInteger(const std::string& text, int& value);

}  // namespace reelsmith::app
