/*
 * Writes the answer with plain POSIX calls, so that a failure at any step, closing included,
 * reaches the caller as an exception.
 */
#include "resultfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace regpost {

void ResultFile::write(std::string_view answer) const
{
    std::string line(answer);
    line += "\r\n";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("nelze zapsat " + path_.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < line.size()) {
        // write() may take fewer bytes than asked, so each round goes on from the first unwritten
        // byte.
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // close() may change errno, so the write's own error is kept first.
            const int err = errno;
            ::close(fd);
            throw std::runtime_error("nelze zapsat " + path_.string() + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw std::runtime_error("nelze zapsat " + path_.string() + ": " + std::strerror(errno));
}

}  // namespace regpost
