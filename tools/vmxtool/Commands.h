#pragma once

#include <string>
#include <vector>

// Each command takes the words after its name and returns the process exit code:
// 0 success, 1 failure (file, codec), 2 bad command line. Messages go to stderr, results to stdout.
namespace vmxtool {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

int encodeCommand(const std::vector<std::string> &words);
int decodeCommand(const std::vector<std::string> &words);
int benchCommand(const std::vector<std::string> &words);

// Prints "vmxtool: <message>" to stderr and returns `code`.
int fail(int code, const std::string &message);

// Reads a whole file; empty error on success.
std::string readWholeFile(const std::string &path, std::vector<unsigned char> &bytes);
std::string writeWholeFile(const std::string &path, const unsigned char *data, size_t length);

} // namespace vmxtool
