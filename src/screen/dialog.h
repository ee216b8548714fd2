// Dialog items and the item levels that tie them to windows, and the
// event loop that runs them (to be filled in by the dialog machinery).
#pragma once

namespace dosinst {

class ItemLevels {
 public:
  void push_item_level() {}
  void pop_item_level() {}
};

}  // namespace dosinst
