#include "content/palettes.h"

#include "content/kit.h"

namespace zk::content {

const std::vector<Palette>& palettes() {
    static const std::vector<Palette> p = {
        {rgb(0.62f, 0.88f, 0.96f), rgb(0.12f, 0.42f, 0.74f),
         {rgb(0.10f, 0.62f, 0.70f), rgb(0.93f, 0.95f, 0.95f), rgb(0.98f, 0.55f, 0.42f), rgb(0.16f, 0.27f, 0.48f)}},
        {rgb(1.00f, 0.78f, 0.52f), rgb(0.52f, 0.22f, 0.52f),
         {rgb(0.95f, 0.45f, 0.30f), rgb(0.99f, 0.82f, 0.40f), rgb(0.45f, 0.20f, 0.45f), rgb(0.98f, 0.95f, 0.90f)}},
        {rgb(0.86f, 0.98f, 0.84f), rgb(0.28f, 0.62f, 0.52f),
         {rgb(0.22f, 0.58f, 0.38f), rgb(0.96f, 0.95f, 0.78f), rgb(0.14f, 0.30f, 0.30f), rgb(0.62f, 0.86f, 0.55f)}},
        {rgb(0.22f, 0.22f, 0.42f), rgb(0.03f, 0.03f, 0.12f),
         {rgb(0.48f, 0.36f, 0.88f), rgb(0.96f, 0.76f, 0.22f), rgb(0.16f, 0.16f, 0.32f), rgb(0.86f, 0.86f, 0.96f)}},
        {rgb(1.00f, 0.86f, 0.93f), rgb(0.68f, 0.54f, 0.90f),
         {rgb(0.95f, 0.40f, 0.65f), rgb(0.55f, 0.80f, 0.96f), rgb(1.00f, 1.00f, 1.00f), rgb(0.40f, 0.30f, 0.66f)}},
        {rgb(0.98f, 0.90f, 0.70f), rgb(0.80f, 0.52f, 0.32f),
         {rgb(0.80f, 0.45f, 0.25f), rgb(0.96f, 0.86f, 0.60f), rgb(0.36f, 0.25f, 0.20f), rgb(0.52f, 0.70f, 0.72f)}},
    };
    return p;
}

}  // namespace zk::content
