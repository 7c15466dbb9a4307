// The tools' files as a hostile folder gives them: inputs that are no map file or far larger
// than their map, and outputs that cannot all be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "cli_support.h"

namespace cli {
namespace {

// Names and contents of everything in `folder`.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      const std::vector<uint8_t> bytes = readBytes(entry.path());
      entries[name] = std::string(bytes.begin(), bytes.end());
    } else {
      entries[name] = "(not a file)";
    }
  }
  return entries;
}

// Grows `path` to `size` bytes without writing them; false where the file system cannot.
bool makeSparse(const fs::path& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return ok;
}

struct NotAMapFile {
  const char* name;
  // Makes the input in `folder` and returns its path; what the message says it is.
  std::string (*prepare)(const fs::path& folder);
  const char* is;
};
void PrintTo(const NotAMapFile& row, std::ostream* out) { *out << row.name; }

const NotAMapFile kNotMapFiles[] = {
    {"Device", [](const fs::path&) { return std::string("/dev/zero"); }, "a device"},
    {"Pipe",
     [](const fs::path& folder) {
       ::mkfifo((folder / "pipe.qv2").c_str(), 0600);
       return (folder / "pipe.qv2").string();
     },
     "a pipe"},
    {"Folder",
     [](const fs::path& folder) {
       fs::create_directory(folder / "maps.qv2");
       return (folder / "maps.qv2").string();
     },
     "a folder"},
};

class NotAMapFileTest : public CliTest, public ::testing::WithParamInterface<NotAMapFile> {};

// Refused at once, without waiting for a pipe's writer or reading a device without end.
TEST_P(NotAMapFileTest, IsRefusedAndSaysWhatItIs) {
  const std::string in = GetParam().prepare(work.path());
  const std::string expected = std::string("Load Error: Error opening file! ") + in + " is " +
                               GetParam().is + ", not a map file.\n";
  for (const char* tool : {"--export", "--render"}) {
    SCOPED_TRACE(tool);
    const RunResult run = tilvane({tool, in, "out.png", "-tiles", tilesArg()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expected);
    EXPECT_FALSE(fs::exists(path("out.png")));
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, NotAMapFileTest, ::testing::ValuesIn(kNotMapFiles),
                         [](const auto& row) { return std::string(row.param.name); });

using LargeInput = CliTest;

// A small map with 30 GB after it (a sparse file): only the map's bytes are read.
TEST_F(LargeInput, BytesAfterTheDeclaredMapAreNotRead) {
  const std::vector<uint8_t> map =
      mapBytes(LEVEL_TYPE_WIDE, testMap(5, 4, 2, true, true, false));
  writeBytes(path("area"), map);
  if (!makeSparse(path("area"), off_t{30} << 30)) GTEST_SKIP() << "no sparse files here";
  fs::create_directory(path("copy"));
  const auto start = std::chrono::steady_clock::now();
  const RunResult copied = tilvane({"--export", "area", "copy/area", "-tiles", tilesArg()});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(readBytes(path("copy/area")), map);
}

// The header of the largest tagged map and a file long enough to hold it (2.2 TB of records
// in memory): refused before anything is allocated.
TEST_F(LargeInput, MapLargerThanTheMemoryIsRefusedAtOnce) {
  std::vector<uint8_t> header{'Q', 'V', '3', '!', 0xff, 0x7f, 0xff, 0x7f, 0xff};
  writeBytes(path("huge.qv2"), header);
  const off_t length = 9 + off_t{32767} * 32767 * 256;
  if (!makeSparse(path("huge.qv2"), length)) GTEST_SKIP() << "no sparse files of that size here";
  const RunResult run = tilvane({"--export", "huge.qv2", "out.qv2", "-tiles", tilesArg()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("Load Error: Not enough memory! huge.qv2 declares a map of "
                                  "32767x32767 cells and 255 layers; opening it needs "))
      << run.err;
  EXPECT_NE(run.err.find(" GB of memory, more than this computer has ("), std::string::npos);
  EXPECT_FALSE(fs::exists(path("out.qv2")));
}

struct UnwritableTmx {
  const char* name;
  void (*prepare)(const fs::path& folder);  // makes out.tmx impossible to replace
  const char* reason;
};
void PrintTo(const UnwritableTmx& row, std::ostream* out) { *out << row.name; }

const UnwritableTmx kUnwritableTmx[] = {
    {"ReadOnly",
     [](const fs::path& folder) {
       writeBytes(folder / "out.tmx", {'o', 'l', 'd'});
       ::chmod((folder / "out.tmx").c_str(), 0444);
     },
     "The file is read-only."},
    {"Folder", [](const fs::path& folder) { fs::create_directory(folder / "out.tmx"); },
     "The path is a folder, not a file."},
    {"LinkLeadingNowhere",
     [](const fs::path& folder) { fs::create_symlink("gone.tmx", folder / "out.tmx"); },
     "The path is a symbolic link to gone.tmx, which does not exist."},
};

class UnwritableTmxTest : public CliTest, public ::testing::WithParamInterface<UnwritableTmx> {};

// The solid tile's image is written only together with the document: when the document
// cannot be written, the image of an earlier export stays, and nothing else appears.
TEST_P(UnwritableTmxTest, LeavesTheSolidImageOfTheLastExport) {
  writeBytes(path("in.qv2"), mapBytes(LEVEL_TYPE_TAGGED, testMap(4, 3, 2, true, false, false)));
  writeBytes(path("out-solid.png"), {'o', 'l', 'd', ' ', 'p', 'n', 'g'});
  GetParam().prepare(work.path());
  const auto before = snapshot(work.path());
  const RunResult run = tilvane({"--export", "in.qv2", "out.tmx", "-tiles", tilesArg()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.ends_with(std::string("Save Error: Invalid input! File could not be saved "
                                            "at this location! ") +
                                GetParam().reason + "\n"))
      << run.err;
  EXPECT_EQ(snapshot(work.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, UnwritableTmxTest, ::testing::ValuesIn(kUnwritableTmx),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cli
