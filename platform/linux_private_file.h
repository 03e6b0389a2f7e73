// A file only its owner may read, replaced whole: written to a new
// temporary file beside it (created exclusively, mode 0600, never through
// a link), flushed to disk and renamed over the old one, so a reader sees
// the old contents or the new, never a part, and a failure leaves the old
// file as it was.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// False, with the system's reason in `error`, when the file could not be
// replaced; the temporary file is removed then.
bool replace_private_file(const std::string& path, std::string_view data, std::string& error);

// Whether `path` is there; when it is, why it is no regular file that only
// its owner may read or write ("" when it is one).
bool private_file_problem(const std::string& path, std::string& problem);

}  // namespace platform
