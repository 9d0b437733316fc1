#pragma once
// The ball shop screen: one scrolling list of entries per shelf line, the totals of both
// currencies, the selection marker and the buy panel. Built once at start-up, then shown over
// whichever screen opened it, which gets its callback when the shop closes.
#include <functional>
#include <vector>

#include "core/fwd.h"
#include "platform/anim/anim.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class ShelfsGUI;
class StanGUI;
class Stan;
class GUI3DShelfs;
class GetBall;

// One line's entries. A list that scrolls along one axis only hands a drag that begins mostly
// along the other axis on to the scrolling list around it (a shelf line scrolls sideways inside
// the vertical list of lines), decided when the drag begins and kept until it ends.
class ShelfScrollView : public ComponentT<ShelfScrollView, ScrollRect> {
public:
    Ref<ShelfsGUI> shelfsGUI;
    std::vector<Ref<StanGUI>> stanGUIs;

    void addElement(Stan& stan);
    void stanClicked(StanGUI& stanGUI);

    void visitRefs(RefVisitor& v) override {
        ScrollRect::visitRefs(v);
        v("shelfsGUI", shelfsGUI, required);
        v("stanGUIs", stanGUIs, required);
    }
};

// One entry: the stand's live picture, the ball's name and price.
class StanGUI : public ComponentT<StanGUI> {
public:
    Ref<ShelfScrollView> shelfScrollView;
    Ref<RawImage> rawImage;
    Ref<Text> nameA;
    Ref<Text> nameB;
    Ref<Text> priceA;
    Ref<Text> priceB;
    Ref<Button> button;
    Ref<Stan> stan;

    void init(ShelfScrollView& view, Stan& stan);
    void onEnable() override;
    void clicked();

    void visitRefs(RefVisitor& v) override {
        v("shelfScrollView", shelfScrollView, required);
        v("rawImage", rawImage, required);
        v("nameA", nameA, required);
        v("nameB", nameB, required);
        v("priceA", priceA, required);
        v("priceB", priceB, required);
        v("button", button, required);
        v("stan", stan, required);
    }
};

// The buy panel, with a stand of its own that shows the ball on offer.
class GetBall : public ComponentT<GetBall> {
public:
    Ref<ShelfsGUI> shelfsGUI;
    Ref<RawImage> rawImage;
    Ref<Stan> stan;
    Ref<Text> priceA;
    Ref<Text> priceB;
    Ref<Text> nameA;
    Ref<Text> nameB;
    Ref<StanGUI> stanGUI;
    Ref<GameObject> goldUnits;
    Ref<GameObject> neonUnits;
    Ref<Animator> look;

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void show(StanGUI& entry);
    void hide();
    void getIt();

    void visitRefs(RefVisitor& v) override {
        v("shelfsGUI", shelfsGUI, required);
        v("rawImage", rawImage, required);
        v("stan", stan, required);
        v("priceA", priceA, required);
        v("priceB", priceB, required);
        v("nameA", nameA, required);
        v("nameB", nameB, required);
        v("stanGUI", stanGUI);
        v("goldUnits", goldUnits, required);
        v("neonUnits", neonUnits, required);
        v("look", look, required);
    }
};

class ShelfsGUI : public ComponentT<ShelfsGUI> {
public:
    Ref<Zellik> zellik;
    Ref<GUI3DShelfs> gui3DShelfs;
    Ref<GameObject> stanGUIPrefab;
    std::vector<Ref<ShelfScrollView>> shelfScrollViews;
    Ref<GetBall> getBall;
    Ref<GameObject> selectionImage;
    Ref<StanGUI> selected;
    Ref<Text> totalA;
    Ref<Text> totalB;
    Ref<Text> neonA;
    Ref<Text> neonB;

    void init();
    void show(std::function<void()> onClosed);
    void hide();
    void stanClicked(StanGUI& stanGUI);
    Stan* getNextGift() const;
    void onEnable() override;
    void onDisable() override;

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik, required);
        v("gui3DShelfs", gui3DShelfs, required);
        v("stanGUIPrefab", stanGUIPrefab, required);
        v("shelfScrollViews", shelfScrollViews, required);
        v("getBall", getBall, required);
        v("selectionImage", selectionImage, required);
        v("selected", selected);
        v("totalA", totalA, required);
        v("totalB", totalB, required);
        v("neonA", neonA, required);
        v("neonB", neonB, required);
    }

private:
    RuntimeOnly<std::function<void()>> onClosed;
};

}  // namespace zk
