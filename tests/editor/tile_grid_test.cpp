// Stored copies of a grid (the undo history's snapshots): they share the grid's records in
// chunks, so every write into the grid must leave them as they were, a read must copy
// nothing, the history's count holds each shared chunk once, and a copy can be read on
// another thread while the grid is edited.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "allocation_probe.h"
#include "editor/tile_grid.h"

namespace {

// 70 x 50 cells of 3 layers: 10500 records, in three chunks of 4096.
constexpr int kWidth = 70, kHeight = 50, kLayers = 3;
constexpr size_t kChunkBytes = 4096 * sizeof(MapTile);

// Every record different: tile number `seed` + its index.
TileGrid numbered(int width, int height, int layers, int seed) {
  TileGrid grid(width, height, layers);
  int n = seed;
  for (MapTile& t : grid.records()) t = makeTile(n++ % kMaxTileNumber, 0, 0, 0, 0);
  return grid;
}

// A copy holding records of its own, whatever `grid` shares.
TileGrid plain(const TileGrid& grid) { return grid.plainCopy(); }

struct Writer {
  const char* name;
  std::function<void(TileGrid&)> write;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> list = {
      {"at", [](TileGrid& g) { g.at(5, 7, 2).number = 99; }},
      // Cell 1365 holds records 4095 to 4097: the first chunk's last, the second's first two.
      {"cell across two chunks",
       [](TileGrid& g) {
         MapTile* cell = g.cell(1365 % kWidth, 1365 / kWidth);
         for (int k = 0; k < kLayers; k++) cell[k].number = 7;
       }},
      {"records", [](TileGrid& g) {
         for (MapTile& t : g.records()) t.sheet = 3;
       }},
      {"assign", [](TileGrid& g) { g.assign(kWidth, kHeight, kLayers); }},
      {"reshapeForOverwrite",
       [](TileGrid& g) {
         g.reshapeForOverwrite(kWidth, kHeight, kLayers);
         for (MapTile& t : g.records()) t = emptyTile();
       }},
      {"insertRow", [](TileGrid& g) { g.insertRow(3); }},
      {"eraseRow", [](TileGrid& g) { g.eraseRow(3); }},
      {"insertColumn", [](TileGrid& g) { g.insertColumn(4); }},
      {"eraseColumn", [](TileGrid& g) { g.eraseColumn(4); }},
      {"insertLayer", [](TileGrid& g) { g.insertLayer(1); }},
      {"eraseLayer", [](TileGrid& g) { g.eraseLayer(1); }},
      {"copy assignment", [](TileGrid& g) { g = numbered(kWidth, kHeight, kLayers, 500); }},
      {"restore of another grid's copy",
       [](TileGrid& g) {
         TileGrid other = numbered(kWidth, kHeight, kLayers, 900);
         g.restore(other.store());
       }},
      {"restore of a copy of another shape",
       [](TileGrid& g) {
         TileGrid other = numbered(kWidth + 1, kHeight, kLayers, 900);
         g.restore(other.store());
       }},
      {"rewriteEverywhere of the grid alone",
       [](TileGrid& g) {
         TileGrid::rewriteEverywhere({&g}, [](MapTile* records, size_t count) {
           for (size_t i = 0; i < count; i++) records[i].x = 9;
         });
       }},
  };
  return list;
}

TEST(TileGridStoredCopies, EveryWriterLeavesTheStoredCopiesAsTheyWere) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    TileGrid grid = numbered(kWidth, kHeight, kLayers, 0);
    const TileGrid older = grid.store();
    const TileGrid olderRecords = plain(older);
    grid.at(60, 40, 0).number = 1;  // the newer copy differs from the older one in a chunk
    const TileGrid stored = grid.store();
    const TileGrid storedRecords = plain(stored);
    ASSERT_FALSE(olderRecords == storedRecords);

    TileGrid expected = storedRecords;
    w.write(expected);
    w.write(grid);
    EXPECT_TRUE(grid == expected) << "the write itself";
    EXPECT_TRUE(plain(stored) == storedRecords);
    EXPECT_TRUE(plain(older) == olderRecords);
    EXPECT_TRUE(stored == storedRecords) << "compared chunk by chunk";

    // Back and forth between the copies, writing in between.
    grid.restore(stored);
    EXPECT_TRUE(grid == storedRecords);
    w.write(grid);
    grid.restore(older);
    EXPECT_TRUE(grid == olderRecords);
    w.write(grid);
    grid.restore(stored);
    EXPECT_TRUE(grid == storedRecords);
    EXPECT_TRUE(plain(older) == olderRecords);
  }
}

TEST(TileGridStoredCopies, AReadCopiesNothingAndAWriteCopiesOneChunk) {
  TileGrid grid = numbered(kWidth, kHeight, kLayers, 0);
  const TileGrid stored = grid.store();
  {
    AllocationProbe probe;
    const TileGrid& reader = grid;
    long sum = 0;
    for (int r = 0; r < kHeight; r++)
      for (int c = 0; c < kWidth; c++) sum += reader.at(c, r, 1).number + reader.cell(c, r)->x;
    for (const MapTile& t : reader.records()) sum += t.number;
    reader.forEachChunk([&](const MapTile* records, size_t) { sum += records[0].number; });
    EXPECT_TRUE(grid == stored);
    EXPECT_GT(sum, 0);
    EXPECT_EQ(probe.largest(), 0u) << "a read allocated";
  }
  {
    AllocationProbe probe;
    grid.at(1, 1, 1).number = 5;
    EXPECT_GT(probe.largest(), 0u);
    EXPECT_LE(probe.largest(), kChunkBytes);
  }
  {
    // Putting the copy back copies the one chunk that differs, into the grid's storage.
    AllocationProbe probe;
    grid.restore(stored);
    EXPECT_LE(probe.largest(), kChunkBytes);
  }
  EXPECT_TRUE(grid == stored);
}

// joinSet and leaveSet: a set of copies holds each chunk once, whoever else shares it.
TEST(TileGridStoredCopies, TheSetCountsEachSharedChunkOnce) {
  TileGrid grid = numbered(kWidth, kHeight, kLayers, 0);
  const size_t recordBytes = grid.records().size() * sizeof(MapTile);
  const TileGrid first = grid.store();
  const size_t firstBytes = first.joinSet();
  EXPECT_GE(firstBytes, recordBytes);
  EXPECT_LE(firstBytes, recordBytes + 1024);

  grid.at(0, 0, 0).number = 1;  // one chunk of the grid's own from now on
  const TileGrid second = grid.store();
  const size_t secondBytes = second.joinSet();
  EXPECT_GE(secondBytes, kChunkBytes);
  EXPECT_LE(secondBytes, kChunkBytes + 1024);

  const TileGrid again = second;  // the same chunks once more: their list only
  const size_t againBytes = again.joinSet();
  EXPECT_LT(againBytes, 1024u);

  // A chunk leaves with the last copy that holds it: the first copy takes its own first
  // chunk, the second copy the rest; what leaves in all is what came.
  const size_t firstLeaves = first.leaveSet();
  EXPECT_EQ(firstLeaves, secondBytes);
  EXPECT_EQ(again.leaveSet(), againBytes);
  EXPECT_EQ(second.leaveSet(), firstBytes + secondBytes - firstLeaves);
}

TEST(TileGridStoredCopies, RewriteEverywhereRewritesEachRecordOnceAndNoOtherCopy) {
  TileGrid grid = numbered(kWidth, kHeight, kLayers, 0);
  TileGrid older = grid.store();
  grid.at(3, 3, 0).number = 1;
  TileGrid newer = grid.store();
  grid.at(69, 49, 2).number = 2;
  const TileGrid outside = grid.store();  // held by someone else: stays as it is
  const TileGrid outsideRecords = plain(outside);

  auto shifted = [](TileGrid g) {
    for (MapTile& t : g.records()) t.number = t.number + 1;
    return g;
  };
  const TileGrid wantGrid = shifted(plain(grid));
  const TileGrid wantOlder = shifted(plain(older));
  const TileGrid wantNewer = shifted(plain(newer));
  TileGrid::rewriteEverywhere({&grid, &older, &newer}, [](MapTile* records, size_t count) {
    for (size_t i = 0; i < count; i++) records[i].number = records[i].number + 1;
  });
  EXPECT_TRUE(grid == wantGrid);
  EXPECT_TRUE(plain(older) == wantOlder);
  EXPECT_TRUE(plain(newer) == wantNewer);
  EXPECT_TRUE(plain(outside) == outsideRecords);

  // The rewritten copies still share with the grid: writing into it leaves them alone.
  grid.at(3, 3, 0).number = 40;
  grid.restore(newer);
  EXPECT_TRUE(grid == wantNewer);
  grid.restore(older);
  EXPECT_TRUE(grid == wantOlder);
}

// Writes into some layers only copy those layers for the stored copies, which go on reading
// the others from the grid: a random run of such writes, whole writes, structural edits,
// stores, restores, drops and rewrites, with small chunks, must leave every stored copy equal
// to the plain copy taken beside it. Layer counts that do and do not divide the chunk, and
// one past the 64 that layer sets name.
TEST(TileGridStoredCopies, WritesIntoSomeLayersLeaveEveryStoredCopyAsItWas) {
  TileGrid::setChunkRecordsForTests(16);
  for (const int layers : {1, 3, 4, 65}) {
    SCOPED_TRACE("layers " + std::to_string(layers));
    std::mt19937 random(static_cast<unsigned>(layers));
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TileGrid grid = numbered(9, 7, layers, 0);
    TileGrid model = plain(grid);
    struct Kept {
      TileGrid stored;
      TileGrid records;
    };
    std::vector<Kept> kept;
    int value = 1000;
    for (int step = 0; step < 3000; step++) {
      const int op = below(20);
      const int cells = grid.width() * grid.height();
      if (op < 4) {
        kept.push_back({grid.store(), plain(grid)});
        if (kept.size() > 6) kept.erase(kept.begin() + below(static_cast<int>(kept.size())));
      } else if (op < 11) {
        // A run of cells, some of their layers.
        const int first = below(cells);
        const int last = std::min(cells - 1, first + below(40));
        uint64_t set = 0;
        for (int k = 0; k < grid.layers(); k++)
          if (below(3) == 0) set |= TileGrid::layerBit(k);
        const auto l = static_cast<size_t>(grid.layers());
        MapTile* records = grid.recordsForAnnouncedWrites();
        grid.announceWrite(first * l, (last - first + 1) * l, set);
        for (int c = first; c <= last; c++)
          for (int k = 0; k < grid.layers(); k++)
            if (set & TileGrid::layerBit(k)) {
              const MapTile t = makeTile(value++ % kMaxTileNumber, 0, 0, 0, 0);
              records[c * l + k] = t;
              model.at(c % grid.width(), c / grid.width(), k) = t;
            }
      } else if (op < 13) {
        const int c = below(grid.width()), r = below(grid.height()), k = below(grid.layers());
        const int number = value++ % kMaxTileNumber;
        grid.at(c, r, k).number = number;
        model.at(c, r, k).number = number;
      } else if (op < 14) {
        const int c = below(grid.width()), r = below(grid.height());
        for (int k = 0; k < grid.layers(); k++) {
          grid.cell(c, r)[k].sheet = static_cast<int16_t>(value % 100);
          model.cell(c, r)[k].sheet = static_cast<int16_t>(value % 100);
        }
        value++;
      } else if (op < 15) {
        if (grid.height() < 12 && below(2) == 0) {
          const int r = below(grid.height() + 1);
          grid.insertRow(r);
          model.insertRow(r);
        } else if (grid.height() > 2) {
          const int r = below(grid.height());
          grid.eraseRow(r);
          model.eraseRow(r);
        }
      } else if (op < 18) {
        if (!kept.empty()) {
          const Kept& back = kept[static_cast<size_t>(below(static_cast<int>(kept.size())))];
          grid.restore(back.stored);
          model = back.records;
        }
      } else if (op < 19) {
        if (!kept.empty()) kept.erase(kept.begin() + below(static_cast<int>(kept.size())));
      } else {
        std::vector<TileGrid*> grids = {&grid};
        for (Kept& k : kept) grids.push_back(&k.stored);
        auto bump = [](MapTile* records, size_t count) {
          for (size_t i = 0; i < count; i++) records[i].y = static_cast<uint8_t>(records[i].y + 1);
        };
        TileGrid::rewriteEverywhere(grids, bump);
        bump(model.records().data(), model.records().size());
        for (Kept& k : kept) bump(k.records.records().data(), k.records.records().size());
      }
      ASSERT_TRUE(grid == model) << "step " << step << ", op " << op;
      if (step % 50 == 0 || op >= 15)
        for (const Kept& k : kept) {
          ASSERT_TRUE(plain(k.stored) == k.records) << "step " << step << ", op " << op;
          ASSERT_TRUE(k.stored == k.records) << "step " << step << ", op " << op;
        }
    }
  }
  TileGrid::setChunkRecordsForTests(4096);
}

// A stored copy read on another thread while the grid writes into every chunk, takes and drops
// copies of its own and puts copies back. (Run under ThreadSanitizer this also checks the
// counts and the chunk copies for data races.)
TEST(TileGridStoredCopies, ACopyReadOnAnotherThreadKeepsItsRecordsWhileTheGridIsEdited) {
  TileGrid grid = numbered(256, 64, 4, 0);  // 16 chunks
  TileGrid handedOver = grid.store();
  const TileGrid want = plain(handedOver);

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<int> wrong{0};
  std::thread reader([&, copy = std::move(handedOver)]() mutable {
    while (!stop.load() || reads.load() < 3) {
      if (!(copy.plainCopy() == want)) wrong++;
      size_t first = 0;
      copy.forEachChunk([&](const MapTile* records, size_t count) {
        for (size_t i = 0; i < count; i++)
          if (!(records[i] == want.records()[first + i])) {
            wrong++;
            break;
          }
        first += count;
      });
      reads++;
    }
    copy = TileGrid();  // the last holder of some chunks lets go on this thread
  });

  std::vector<TileGrid> kept;
  for (int round = 0; round < 40; round++) {
    for (int r = 0; r < grid.height(); r += 3)
      for (int c = 0; c < grid.width(); c += 5) grid.at(c, r, round % 4).number = round;
    kept.push_back(grid.store());
    if (kept.size() > 4) kept.erase(kept.begin());
    if (round % 7 == 0) grid.restore(kept.front());
  }
  stop = true;
  reader.join();
  EXPECT_GE(reads.load(), 3);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
