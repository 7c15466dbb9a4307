#pragma once
// A full disk for tests: a tiny file system mounted over a folder, seen only by one child
// process, which runs the code under test there.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Runs `body` in a child process in which `folder` (an existing folder) is a fresh file system
// of `bytes` bytes, and returns the text `body` returned (a note in parentheses when the child
// failed). Nothing outside the child sees the mount. nullopt when the system allows no private
// mounts (no user namespaces).
std::optional<std::string> runOnSmallDisk(const std::filesystem::path& folder, size_t bytes,
                                          const std::function<std::string()>& body);

// Fills the file system that holds `folder` with one file, until no byte is left.
void fillDisk(const std::filesystem::path& folder);
