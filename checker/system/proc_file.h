#pragma once

// A file of /proc read whole. A process may end at any moment, and its files
// then fail to read (ESRCH) or vanish (ENOENT) halfway: that is an answer, not
// an error to throw.

#include <string>

// The whole file; false when it cannot be read to its end, with errno as the
// read that failed left it (ESRCH or ENOENT: the process has ended).
bool readProcFile(const std::string& path, std::string* text);

// Whether an errno of such a read means that the process has ended.
bool processHasEnded(int error);
