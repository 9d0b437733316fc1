/*
 * Sets the emission, and for gold the shine, of materials that the header's initializers have
 * already created. One value here serves every template built from that material; materials not
 * named keep what Material::create gave them.
 */
#include "content/assets.h"

namespace zk::content {

Assets::Assets() {
    arrowMat->emission = 0.35f;
    goldMat->emission = 0.3f;
    goldMat->shine = 0.7f;
    gemMat->emission = 0.5f;
    downArrowMat->emission = 0.35f;
    plateFrameMat->emission = 0.6f;
    stopperMat->emission = 0.3f;
    wallMat->emission = 0.25f;
    ballMat->emission = 0.2f;
    hammerHeadMat->emission = 0.3f;
    hammerArmMat->emission = 0.2f;
    padMat->emission = 0.7f;
    padCoreMat->emission = 0.6f;
    turbineMat->emission = 0.25f;
    barrelMat->emission = 0.3f;
    bandMat->emission = 0.35f;
    bedMat->emission = 0.35f;
    coilMat->emission = 0.4f;
}

}  // namespace zk::content
