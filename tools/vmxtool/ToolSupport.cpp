/*
 * Error reporting and whole-file access for the commands. The file functions hand back the error
 * text instead of printing it, so the caller chooses the exit code.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/vmxtool/Commands.h"

namespace vmxtool {

int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "vmxtool: %s\n", message.c_str());
    return code;
}

std::string readWholeFile(const std::string &path, std::vector<unsigned char> &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return path + ": " + std::strerror(errno);
    bytes.clear();
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread() returns 0 at the end of the file and on an error alike; only ferror() tells them
    // apart, and it must be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return path + ": read error";
    return {};
}

std::string writeWholeFile(const std::string &path, const unsigned char *data, size_t length)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return path + ": " + std::strerror(errno);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(length));
    // Closing flushes buffered bytes, so a full disk may only show in the check after it.
    out.close();
    if (!out)
        return path + ": write error";
    return {};
}

} // namespace vmxtool
