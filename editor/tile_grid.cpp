#include "editor/tile_grid.h"

#include <cstring>

void TileGrid::assign(int width, int height, int layers) {
  width_ = width;
  height_ = height;
  layers_ = layers;
  cells_.assign(static_cast<size_t>(width) * height * layers, emptyTile());
}

void TileGrid::reshapeForOverwrite(int width, int height, int layers) {
  width_ = width;
  height_ = height;
  layers_ = layers;
  cells_.resize(static_cast<size_t>(width) * height * layers);
}

void TileGrid::insertRow(int row) {
  size_t rowRecords = static_cast<size_t>(width_) * layers_;
  cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(row * rowRecords), rowRecords,
                emptyTile());
  height_++;
}

void TileGrid::eraseRow(int row) {
  size_t rowRecords = static_cast<size_t>(width_) * layers_;
  auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row * rowRecords);
  cells_.erase(first, first + static_cast<std::ptrdiff_t>(rowRecords));
  height_--;
}

void TileGrid::insertColumn(int column) {
  TileGrid wider(width_ + 1, height_, layers_);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      std::memcpy(wider.cell(c < column ? c : c + 1, r), cell(c, r),
                  sizeof(MapTile) * layers_);
  *this = std::move(wider);
}

void TileGrid::eraseColumn(int column) {
  TileGrid narrower(width_ - 1, height_, layers_);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      if (c != column)
        std::memcpy(narrower.cell(c < column ? c : c - 1, r), cell(c, r),
                    sizeof(MapTile) * layers_);
  *this = std::move(narrower);
}

void TileGrid::insertLayer(int layer) {
  TileGrid deeper(width_, height_, layers_ + 1);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      for (int k = 0; k < layers_; k++) deeper.at(c, r, k < layer ? k : k + 1) = at(c, r, k);
  *this = std::move(deeper);
}

void TileGrid::eraseLayer(int layer) {
  TileGrid shallower(width_, height_, layers_ - 1);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      for (int k = 0; k < layers_; k++)
        if (k != layer) shallower.at(c, r, k < layer ? k : k - 1) = at(c, r, k);
  *this = std::move(shallower);
}

bool TileGrid::operator==(const TileGrid& other) const {
  if (width_ != other.width_ || height_ != other.height_ || layers_ != other.layers_) return false;
  return cells_.empty() ||
         std::memcmp(cells_.data(), other.cells_.data(), cells_.size() * sizeof(MapTile)) == 0;
}
