/*
 * Reads a whole file into a string in 8192-byte reads until one returns 0, retrying interrupted
 * ones; a failure leaves the failed call's errno for processHasEnded to sort.
 */
#include "checker/system/proc_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool readProcFile(const std::string& path, std::string* text) {
    text->clear();
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    char buffer[8192];
    ssize_t got = 0;
    while ((got = read(file, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Kept across close, which may change errno.
            const int error = errno;
            close(file);
            errno = error;
            return false;
        }
        text->append(buffer, static_cast<std::size_t>(got));
    }
    close(file);
    return true;
}

bool processHasEnded(int error) { return error == ESRCH || error == ENOENT; }
