/*
 * Each time the label is enabled, it finds its text if none is set and writes the next level's
 * number into it.
 */
#include "ui/menu_label.h"

#include <string>

#include "core/level.h"

namespace zk {

void MenuLevelLabel::onEnable() {
    if (!text) text.reset(gameObject().getComponent<Text>());
    if (text) text->setText("LEVEL " + std::to_string(Level::nextLevel()));
}

}  // namespace zk
