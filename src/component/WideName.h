// How file names are handed to the media libraries. Linux file functions
// take UTF-8 names, so a name passes as it is, with one exception: the
// libraries read "xyz:" at the start of a name as a protocol. A name that
// holds ":" but does not start with a protocol we recognise ("clip 10:30.mp4",
// "/media/a:b.avi") is handed over as "file:" + name, and the prefix is
// stripped again when a name comes back from a library context.
#pragma once

#include <string>

struct AVInputFormat;

namespace reelsmith::component {

// The name to give the libraries for a file name (UTF-8).
std::string ToLibraryUrl(const std::string& fileName);

// The file name for a name taken from a library context: strips the
// "file:" prefix that ToLibraryUrl adds and the "unicode:utf8:" form of
// names stored by the desktop platform's build.
std::string FromLibraryUrl(const std::string& url);

// Why fileName must not be opened as an input, or "" when it may be. Read
// through the file protocol, anything but a regular file (a FIFO, socket,
// character or block device, a folder) can leave the open or the first
// read waiting for ever for data that never comes, so it is refused with
// "<fileName>: Not a regular file" before the libraries see it. Names
// handed to a protocol of their own and names a forced demuxer opens
// itself (format without a file, such as a capture device) are not
// concerned; a name that does not exist is left to the libraries to report.
std::string IrregularInputError(const std::string& fileName, const AVInputFormat* format);

}  // namespace reelsmith::component
