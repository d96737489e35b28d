// Helpers shared by the serialization tests: temporary files and byte-array comparisons.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

// A file under /tmp removed at the end of the scope.
class ScopedTempFile
{
public:
    explicit ScopedTempFile(const std::vector<uint8_t>& bytes)
    {
        char name[] = "/tmp/orvex-serialize-XXXXXX";
        const int fd = mkstemp(name);
        m_Path = name;
        if (fd >= 0)
        {
            size_t done = 0;
            while (done < bytes.size())
            {
                const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            close(fd);
        }
    }
    ~ScopedTempFile() { unlink(m_Path.c_str()); }
    const char* Path() const { return m_Path.c_str(); }

private:
    std::string m_Path;
};

inline std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}
