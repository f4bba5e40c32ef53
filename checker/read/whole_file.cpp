/*
 * Reads a file the player names whole into memory, or gives the reason in a player's words.
 * readWholeFile checks the file's status before opening it: a broken link, a folder, a pipe, a
 * socket, a device or a file over 512 MiB is refused without any read. Only then does it open the
 * file and read every byte in one fread. fileProblem turns system errors into words, and notAFile
 * names the kinds of file that are not regular ones.
 */
#include "checker/read/whole_file.h"

#include <cerrno>

#include "checker/find/paths.h"
#include "checker/system/platform.h"

namespace fs = std::filesystem;

namespace {

// No executable of the game comes near this; a larger file is not read into memory.
constexpr std::uintmax_t kLargestExecutable = 512u << 20;

}  // namespace

// A missing path and a file where a folder should be both give the caller's `missing` text; any
// other error ends in the system's own message.
std::string fileProblem(const std::error_code& error, const char* missing) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
        return missing;
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "access denied (this user may not read it, or a folder on the way)";
    }
    if (error == std::errc::too_many_symbolic_link_levels) return "a loop of symbolic links";
    return "cannot be read (" + error.message() + ")";
}

std::string notAFile(const fs::file_status& status) {
    switch (status.type()) {
        case fs::file_type::fifo: return "a named pipe (FIFO)";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::block:
        case fs::file_type::character: return "a device";
        default: return "";
    }
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes, std::string* why) {
    std::error_code error;
    const fs::path file = pathOf(path);
    // fs::status follows links, so for a link this error is about its target; symlink_status then
    // looks at the link itself.
    const fs::file_status status = fs::status(file, error);
    if (error) {
        // A link whose file is gone (moved, uninstalled): named with where it leads.
        std::error_code linkError;
        const bool link = fs::is_symlink(fs::symlink_status(file, linkError));
        const fs::path target = link ? fs::read_symlink(file, linkError) : fs::path();
        *why = link && !linkError && error == std::errc::no_such_file_or_directory
                   ? "a link to " + textOf(target) + ", which is not there"
                   : fileProblem(error, "no such file");
        return false;
    }
    if (fs::is_directory(status)) {
        *why = "a folder, not the game's executable";
        return false;
    }
    if (!notAFile(status).empty()) {
        *why = notAFile(status) + ", not the game's executable";
        return false;
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        *why = "cannot be read (" + error.message() + ")";
        return false;
    }
    if (size > kLargestExecutable) {
        *why = "too large to be the game's executable";
        return false;
    }
    // The buffer is sized before the open so that fread writes straight into it; for an empty
    // file, 0 bytes read equals 0 wanted, which counts as read.
    bytes->resize(static_cast<std::size_t>(size));
    std::FILE* stream = openToRead(path);
    if (stream == nullptr) {
        *why = fileProblem(std::error_code(errno, std::generic_category()), "no such file");
        return false;
    }
    // A short read, such as from a file that shrank after its size was taken, fails.
    const bool read = std::fread(bytes->data(), 1, bytes->size(), stream) == bytes->size();
    std::fclose(stream);
    if (!read) *why = "cannot be read";
    return read;
}

