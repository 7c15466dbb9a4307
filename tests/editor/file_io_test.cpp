// Map files read no further than their header allows, and files replaced all at once, with
// the reason for every failure and without leaving temporary files behind.
#include "editor/formats/map_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "format_bytes.h"
#include "guarded_bytes.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

Bytes readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Names and contents of everything in `folder`, for comparing a folder before and after.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink())
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      entries[name] = std::string(std::istreambuf_iterator<char>(std::ifstream(entry.path()).rdbuf()), {});
    else
      entries[name] = "(not a file)";
  }
  return entries;
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tilvane-save-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --- Reading --------------------------------------------------------------------------------

struct ReadOutcome {
  bool ok = false;
  std::string message;
  TileGrid tiles;
  std::vector<MapGroup> groups;
  bool operator==(const ReadOutcome&) const = default;
};

// The reader's result for the bytes, read from a copy that ends where readable memory does,
// so that a read past them ends the test program.
ReadOutcome readBytes(LEVEL_TYPE type, const uint8_t* data, size_t size) {
  FormatContext context;
  context.tilesPerRow = 8;
  MapData map;
  ReadOutcome outcome;
  const GuardedBytes guarded(Bytes(data, data + size));
  outcome.ok = readMap(type, guarded.data(), guarded.size(), context, map, outcome.message);
  if (outcome.ok) {
    outcome.tiles = std::move(map.tiles);
    outcome.groups = std::move(map.groups);
  }
  return outcome;
}

// Every input the fuzzers keep, as it is and with a megabyte of other bytes after it: what is
// read of the file gives the reader's result on the whole file, and the bytes after a
// complete map are not read.
TEST(BoundedRead, EveryKeptInputReadsAsItsWholeFileDoes) {
  const std::pair<const char*, LEVEL_TYPE> formats[] = {{"tagged", LEVEL_TYPE_TAGGED},
                                                        {"compact", LEVEL_TYPE_COMPACT},
                                                        {"indexed", LEVEL_TYPE_INDEXED},
                                                        {"wide", LEVEL_TYPE_WIDE}};
  TempDir dir;
  int inputs = 0;
  for (const auto& [folderName, type] : formats) {
    for (const char* kind : {"corpus", "regressions"}) {
      const fs::path folder = fs::path(TILVANE_TEST_DATA) / kind / folderName;
      if (!fs::is_directory(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const Bytes original = readAll(entry.path());
        const bool complete = readBytes(type, original.data(), original.size()).ok;
        for (size_t trailing : {size_t{0}, size_t{1} << 20}) {
          SCOPED_TRACE(entry.path().filename().string() + " + " + std::to_string(trailing));
          Bytes bytes = original;
          bytes.resize(bytes.size() + trailing, 0xA5);
          const fs::path copy = dir.path() / "input";
          writeAll(copy, bytes);
          FileBytes file;
          ReadFailure failure;
          ASSERT_TRUE(readMapFile(copy.string(), type, 4, file, failure)) << failure.heading;
          EXPECT_EQ(readBytes(type, file.data(), file.size),
                    readBytes(type, bytes.data(), bytes.size()));
          if (trailing > 0 && complete) {
            EXPECT_LT(file.size, bytes.size());
          }
          inputs++;
        }
      }
    }
  }
  EXPECT_GT(inputs, 0);
}

// The memory a load takes is the declared grid (one record per cell and layer) and the bytes
// read; a file too short for its map is left to the reader, which refuses it before it makes
// the grid.
TEST(BoundedRead, MemoryBoundCountsTheDeclaredGridAndTheBytesRead) {
  TempDir dir;
  const int width = 50, height = 40, layers = 3;
  const Bytes map = cat({chars("QV3!"), le16(width), le16(height), {static_cast<uint8_t>(layers)},
                         repeat(0, width * height * (layers + 1)), le16(0)});
  const fs::path whole = dir.path() / "whole.qv2";
  writeAll(whole, map);
  const uint64_t need = map.size() + uint64_t{width} * height * layers * sizeof(MapTile);

  FileBytes file;
  ReadFailure failure;
  EXPECT_TRUE(readMapFile(whole.string(), LEVEL_TYPE_TAGGED, 4, file, failure, need));
  EXPECT_EQ(file.size, map.size());
  EXPECT_FALSE(readMapFile(whole.string(), LEVEL_TYPE_TAGGED, 4, file, failure, need - 1));
  EXPECT_EQ(failure.heading, "Not enough memory!");
  EXPECT_TRUE(failure.text.starts_with(
      whole.string() + " declares a map of 50x40 cells and 3 layers; opening it needs "))
      << failure.text;

  const fs::path cut = dir.path() / "cut.qv2";
  writeAll(cut, Bytes(map.begin(), map.end() - 100));
  ASSERT_TRUE(readMapFile(cut.string(), LEVEL_TYPE_TAGGED, 4, file, failure, need - 1));
  EXPECT_EQ(readBytes(LEVEL_TYPE_TAGGED, file.data(), file.size).message, "Premature end of file!");
}

// --- Writing --------------------------------------------------------------------------------

const Bytes kOld = chars("old contents");
const Bytes kNew = chars("new contents, longer than the old ones");

struct WriteFailureRow {
  const char* name;
  // Prepares the folder and returns the target and the reason the write must give.
  std::pair<fs::path, std::string> (*prepare)(const fs::path& dir);
};

const WriteFailureRow kWriteFailures[] = {
    {"ReadOnlyFile",
     [](const fs::path& dir) {
       writeAll(dir / "map.qv2", kOld);
       ::chmod((dir / "map.qv2").c_str(), 0444);
       return std::pair{dir / "map.qv2", std::string("The file is read-only.")};
     }},
    {"ReadOnlyFolder",
     [](const fs::path& dir) {
       fs::create_directory(dir / "kept");
       writeAll(dir / "kept" / "map.qv2", kOld);
       ::chmod((dir / "kept").c_str(), 0555);
       return std::pair{dir / "kept" / "map.qv2", "The folder " + (dir / "kept").string() +
                                                      " is read-only."};
     }},
    {"MissingFolder",
     [](const fs::path& dir) {
       return std::pair{dir / "gone" / "map.qv2",
                        "The folder " + (dir / "gone").string() + " does not exist."};
     }},
    {"FileInThePath",
     [](const fs::path& dir) {
       writeAll(dir / "maps", kOld);
       return std::pair{dir / "maps" / "map.qv2", std::string("A part of the path is not a folder.")};
     }},
    {"NameTooLong",
     [](const fs::path& dir) {
       return std::pair{dir / (std::string(300, 'n') + ".qv2"), std::string("The path is too long.")};
     }},
    {"TargetIsAFolder",
     [](const fs::path& dir) {
       fs::create_directory(dir / "map.qv2");
       return std::pair{dir / "map.qv2", std::string("The path is a folder, not a file.")};
     }},
    {"TargetIsAPipe",
     [](const fs::path& dir) {
       ::mkfifo((dir / "map.qv2").c_str(), 0644);
       return std::pair{dir / "map.qv2", std::string("The path is a pipe, not a file.")};
     }},
    {"LinkLeadingNowhere",
     [](const fs::path& dir) {
       fs::create_symlink(dir / "moved.qv2", dir / "map.qv2");
       return std::pair{dir / "map.qv2", "The path is a symbolic link to " +
                                             (dir / "moved.qv2").string() + ", which does not exist."};
     }},
};

void PrintTo(const WriteFailureRow& row, std::ostream* out) { *out << row.name; }

class WriteFailureTest : public ::testing::TestWithParam<WriteFailureRow> {};

// The folder holds afterwards exactly what it held before: the old file, no new one, no
// temporary file, a link still the link it was.
TEST_P(WriteFailureTest, LeavesEverythingAsItWasAndSaysWhy) {
  TempDir dir;
  const auto [target, expected] = GetParam().prepare(dir.path());
  const auto before = snapshot(dir.path());
  std::string reason;
  EXPECT_FALSE(writeFileAtomically(target.string(), kNew.data(), kNew.size(), &reason));
  EXPECT_EQ(reason, expected);
  EXPECT_EQ(snapshot(dir.path()), before);
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Reasons, WriteFailureTest, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FileReplacement, FullDiskKeepsTheOldFileAndSaysWhy) {
  TempDir dir;
  const Bytes big(200000, 'm');
  const std::optional<std::string> result = runOnSmallDisk(dir.path(), 64 * 1024, [&] {
    writeAll(dir.path() / "map.qv2", kOld);
    fillDisk(dir.path());
    std::string reason;
    const bool ok = writeFileAtomically((dir.path() / "map.qv2").string(), big.data(), big.size(),
                                        &reason);
    const Bytes after = readAll(dir.path() / "map.qv2");
    std::string entries;
    for (const auto& [name, contents] : snapshot(dir.path())) entries += name + " ";
    return std::string(ok ? "written" : "refused") + "|" + reason + "|" +
           std::string(after.begin(), after.end()) + "|" + entries;
  });
  if (!result) GTEST_SKIP() << "this system allows no private mounts";
  EXPECT_EQ(*result, "refused|The disk is full.|old contents|filler map.qv2 ");
}

// A save killed after it wrote its temporary file leaves the file behind; the next save to
// the folder removes it. A save still running elsewhere, and everything that is not a
// temporary file of this machine's user, stay.
TEST(FileReplacement, NextSaveRemovesTheTemporaryFilesOfKilledSavesOnly) {
  TempDir dir;
  const fs::path folder = dir.path();
  // A save that waits, its temporary file written, until `release` is closed.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t running = ::fork();
  if (running == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    FileReplacement replacement;
    std::string reason;
    replacement.add((folder / "b.qv2").string(), kNew.data(), kNew.size(), reason);
    char c = 'r';
    [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
    n = ::read(release[0], &c, 1);
    // _exit leaves the temporary file as a killed save would.
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  struct EndOfRunningSave {
    int release;
    pid_t pid;
    bool ended = false;
    void end() {
      if (ended) return;
      ended = true;
      ::close(release);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    ~EndOfRunningSave() { end(); }
  } runningSave{release[1], running};
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);

  const pid_t killed = ::fork();
  if (killed == 0) {
    FileReplacement replacement;
    std::string reason;
    replacement.add((folder / "a.qv2").string(), kNew.data(), kNew.size(), reason);
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));

  const std::vector<std::string> left = temporariesIn(folder);
  ASSERT_EQ(left.size(), 2u);
  const std::string killedTag = "-" + std::to_string(killed) + "-";
  const auto killedFile = std::find_if(left.begin(), left.end(), [&](const std::string& name) {
    return name.find(killedTag) != std::string::npos;
  });
  ASSERT_NE(killedFile, left.end());
  const std::string runningFile = left[killedFile == left.begin() ? 1 : 0];
  // The name up to the process id, as this machine writes it.
  const std::string ours = killedFile->substr(0, killedFile->find(killedTag) + 1);
  const std::string gone = std::to_string(killed);
  const std::vector<std::string> others = {
      ".tilvane-save-Xy12ab",                                  // no process id
      ".tilvane-save-another-machine-" + gone + "-Ab12Cd",     // another machine
      ours + gone + "-Ab12Cd-x",                               // not of this machine's pattern
      "notes.txt"};
  for (const std::string& name : others) writeAll(folder / name, kOld);
  fs::create_directory(folder / (ours + gone + "-Folder"));
  fs::create_symlink(folder / "notes.txt", folder / (ours + gone + "-Link00"));
  if (::geteuid() == 0) {
    writeAll(folder / (ours + gone + "-Other0"), kOld);
    ASSERT_EQ(::chown((folder / (ours + gone + "-Other0")).c_str(), 4242, 4242), 0);
  }
  auto expected = snapshot(folder);
  expected.erase(*killedFile);
  expected["c.qv2"] = std::string(kNew.begin(), kNew.end());

  ASSERT_TRUE(writeFileAtomically((folder / "c.qv2").string(), kNew.data(), kNew.size()));
  EXPECT_EQ(snapshot(folder), expected);

  // Once the running save's process has ended, its file is stale too.
  runningSave.end();
  ASSERT_TRUE(writeFileAtomically((folder / "c.qv2").string(), kNew.data(), kNew.size()));
  expected.erase(runningFile);
  EXPECT_EQ(snapshot(folder), expected);
}

// When one of several renames fails, the files renamed before it get their old contents back.
TEST(FileReplacement, FailedRenamePutsBackTheFilesReplacedBeforeIt) {
  TempDir dir;
  const fs::path first = dir.path() / "map.tmx";
  const fs::path second = dir.path() / "map-solid.png";
  writeAll(first, kOld);
  writeAll(second, kOld);
  {
    FileReplacement replacement;
    std::string reason;
    ASSERT_TRUE(replacement.add(first.string(), kNew.data(), kNew.size(), reason));
    ASSERT_TRUE(replacement.add(second.string(), kNew.data(), kNew.size(), reason));
    // The second target becomes a folder with something in it, which no rename replaces.
    fs::remove(second);
    fs::create_directories(second / "inside");
    EXPECT_FALSE(replacement.commit(reason));
    EXPECT_FALSE(reason.empty());
  }
  EXPECT_EQ(readAll(first), kOld);
  EXPECT_TRUE(fs::is_directory(second / "inside"));
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

TEST(FileReplacement, CommitReplacesEveryFileAndLeavesNoTemporary) {
  TempDir dir;
  writeAll(dir.path() / "old.tmx", kOld);
  FileReplacement replacement;
  std::string reason;
  ASSERT_TRUE(replacement.add((dir.path() / "old.tmx").string(), kNew.data(), kNew.size(), reason));
  ASSERT_TRUE(replacement.add((dir.path() / "new.png").string(), kNew.data(), kNew.size(), reason));
  EXPECT_EQ(readAll(dir.path() / "old.tmx"), kOld) << "nothing is replaced before the commit";
  ASSERT_TRUE(replacement.commit(reason)) << reason;
  EXPECT_EQ(readAll(dir.path() / "old.tmx"), kNew);
  EXPECT_EQ(readAll(dir.path() / "new.png"), kNew);
  EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace
