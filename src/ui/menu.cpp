#include "ui/menu.h"

#include <string>

#include "platform/services/prefs.h"

namespace zk {

void MenuLevelLabel::onEnable() {
    if (!text) text.reset(gameObject().getComponent<Text>());
    if (text) text->setText("LEVEL " + std::to_string(PlayerPrefs::GetInt("last", 0) + 1));
}

}  // namespace zk
