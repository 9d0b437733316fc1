#include "content/assets.h"

namespace zk::content {

Assets::Assets() {
    arrowMat->emission = 0.35f;
    goldMat->emission = 0.3f;
    gemMat->emission = 0.5f;
    stopperMat->emission = 0.15f;
    ballMat->emission = 0.2f;
}

}  // namespace zk::content
