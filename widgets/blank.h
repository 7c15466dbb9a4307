#pragma once
// T_Blank: an empty white filler, optionally with a black rule along its left or right edge.
// The rule is drawn with the clip lifted and reaches one pixel above and below the blank.
#include "vela/widget.h"

class T_Blank : public vela::VelaWidget {
 public:
  T_Blank(bool ruleOnRight, bool drawRule);
  ~T_Blank() override;

  void draw(int ax, int ay) override;

 protected:
  bool ruleOnRight;
  bool drawRule;
};
