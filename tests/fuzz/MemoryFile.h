/*
 * Holds bytes in an anonymous memory file and names it by a /proc/self/fd path, which works while
 * the object lives. Each Write replaces the content under that same path.
 */
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>

// The kit reads files by path; an in-memory file gives it one without touching the disk.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : m_fd(memfd_create(name, 0)) {
        if (m_fd < 0) std::abort();
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~MemoryFile() { close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& Write(std::span<const std::byte> bytes) {
        // Drops the tail of a longer earlier input: 40 bytes written after 100 leave 40.
        if (ftruncate(m_fd, 0) != 0) std::abort();
        size_t written = 0;
        // pwrite may take only part, so the loop resumes at the count already written.
        while (written < bytes.size()) {
            const ssize_t n =
                pwrite(m_fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
            if (n <= 0) std::abort();
            written += static_cast<size_t>(n);
        }
        return m_path;
    }

private:
    int m_fd;
    std::string m_path;
};
