#pragma once
// T_Combobox: a one-line drop-down list. Closed it is one 28-pixel row showing the selected
// entry; open it grows downward into up to maxShow entries between two arrow rows, each row
// 28 pixels high. The chooser sits alone in the first pane of a T_Splitter and opens by
// enlarging that pane; outside a splitter it still opens and closes but resizes nothing.
//
// Presses count only with button 1 and at least 0.05 s after the previous counted press,
// which also swallows the (-1, -1) copies of one press that the broadcasts deliver.
#include <allegro5/allegro.h>

#include <string>
#include <vector>

#include "vela/widget.h"

class T_Combobox : public vela::VelaWidget {
 public:
  // A negative maxShow means 5.
  T_Combobox(int maxShow, ALLEGRO_COLOR boxColour, ALLEGRO_COLOR textColour,
             ALLEGRO_COLOR hoverColour);
  ~T_Combobox() override;

  void addValue(std::string value);
  void clearValues();
  // Replaces the entries by "Layer 0" ... "Layer n-1"; the selection is kept.
  void setNumItems(int n);
  // No callback and no range check.
  int getSelected() const { return selected; }
  void setSelected(int index) { selected = index; }
  int getSize() const { return static_cast<int>(values.size()); }
  const std::vector<std::string>& getValues() const { return values; }
  // Entries shown at once when open.
  int getShow() const;
  void set_callback(void (*cb)(int)) { callback = cb; }
  void close_combo();
  // For a window position: -4 outside the open list, -1 the top arrow row, -2 the bottom
  // arrow row, else the index among the shown entries.
  int getIndex(int px, int py);

  bool isOpen() const { return open; }
  int getTop() const { return top; }
  int getHover() const { return hover; }

  void draw(int ax, int ay) override;
  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseDown(int rx, int ry, int ax, int ay, int button) override;

 protected:
  std::vector<std::string> values;
  int maxShow;
  ALLEGRO_COLOR boxColour;
  ALLEGRO_COLOR textColour;
  ALLEGRO_COLOR hoverColour;
  bool open = false;
  // An entry index >= 0, -1 the top arrow row, -2 the bottom arrow row, -3 the closed box,
  // -4 nothing.
  int hover = -4;
  int top = 0;
  int selected = 0;
  void (*callback)(int) = nullptr;
  // timing::clockSeconds() before which presses are ignored.
  double nextClickTime = 0.0;

 private:
  // Sets the first-pane size of the splitter holding the chooser and lays the window out.
  void setPaneSize(int size);
  void drawClosed(float fx, float fy);
  void drawOpen(float fx, float fy);
};
