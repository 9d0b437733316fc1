/*
 * Three fixed colour tables, each built on the first call to its function and handed out by const
 * reference. The two palette tables run in parallel: entry i has the same sky pair in both and
 * four octagon colours, so an index valid for one is valid for the other and switching tables
 * changes only the blocks. Adding, removing or reordering a zone therefore has to be done in both.
 */
#include "content/palettes.h"

#include "content/kit.h"

namespace zk::content {

const std::vector<Palette>& palettes() {
    // Values are matched to Palette's fields by position: skyBottom, skyTop, then the octagon
    // list. Swapping the first two still compiles but turns the gradient upside down.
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

// The order inside each octagon list matters here: entries 0 and 2 are light, 1 and 3 dark. With
// an even count the alternation also holds where the list wraps, as dark entry 3 meets light entry
// 0; a fifth colour would break that.
const std::vector<Palette>& safePalettes() {
    // Light, dark, light, dark around every block; each zone its own pair of hues.
    static const std::vector<Palette> p = {
        {rgb(0.62f, 0.88f, 0.96f), rgb(0.12f, 0.42f, 0.74f),
         {rgb(0.34f, 0.71f, 0.91f), rgb(0.00f, 0.30f, 0.55f), rgb(0.93f, 0.95f, 0.95f), rgb(0.10f, 0.16f, 0.30f)}},
        {rgb(1.00f, 0.78f, 0.52f), rgb(0.52f, 0.22f, 0.52f),
         {rgb(0.94f, 0.89f, 0.26f), rgb(0.60f, 0.26f, 0.00f), rgb(0.99f, 0.95f, 0.85f), rgb(0.30f, 0.18f, 0.05f)}},
        {rgb(0.86f, 0.98f, 0.84f), rgb(0.28f, 0.62f, 0.52f),
         {rgb(0.80f, 0.93f, 0.87f), rgb(0.00f, 0.42f, 0.30f), rgb(0.60f, 0.82f, 0.95f), rgb(0.05f, 0.22f, 0.18f)}},
        {rgb(0.22f, 0.22f, 0.42f), rgb(0.03f, 0.03f, 0.12f),
         {rgb(0.94f, 0.89f, 0.26f), rgb(0.00f, 0.30f, 0.55f), rgb(0.85f, 0.85f, 0.92f), rgb(0.10f, 0.10f, 0.20f)}},
        {rgb(1.00f, 0.86f, 0.93f), rgb(0.68f, 0.54f, 0.90f),
         {rgb(0.98f, 0.90f, 0.95f), rgb(0.55f, 0.28f, 0.45f), rgb(0.34f, 0.71f, 0.91f), rgb(0.25f, 0.12f, 0.30f)}},
        {rgb(0.98f, 0.90f, 0.70f), rgb(0.80f, 0.52f, 0.32f),
         {rgb(0.90f, 0.62f, 0.00f), rgb(0.25f, 0.17f, 0.08f), rgb(0.98f, 0.93f, 0.80f), rgb(0.00f, 0.35f, 0.60f)}},
    };
    return p;
}

// Filled by position as downArrow, stopper, wall, gem; all four share one type, so a swapped pair
// compiles unnoticed.
const GadgetColours& safeGadgetColours() {
    // The down sign sky blue beside the white up sign, the stopper vermillion, the wall yellow:
    // apart in lightness as well as hue, and each with its own shape.
    static const GadgetColours c = {rgb(0.34f, 0.71f, 0.91f), rgb(0.90f, 0.40f, 0.00f), rgb(0.94f, 0.89f, 0.26f),
                                    rgb(0.85f, 0.50f, 0.70f)};
    return c;
}

}  // namespace zk::content
