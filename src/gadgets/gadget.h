#pragma once
// The mark of a gadget: a component of a block that acts on the ball (a sign, a stopper, a fan,
// a tower's Poper...). Pieces that only serve a gadget (a tower's rings, a fan's rings, a
// staircase's posts) and rewards are not marked. Tools list a block's gadgets by this mark, in
// child order, under the class name gadgetName() returns (the column dump's "gadgets").
//
// A new gadget joins by deriving from it too and naming its class:
//   class Hammer : public ComponentT<Hammer>, public Gadget {
//       const char* gadgetName() const override { return "Hammer"; }
//   };
namespace zk {

class Gadget {
public:
    virtual ~Gadget() = default;
    // The component's class name.
    virtual const char* gadgetName() const = 0;
};

}  // namespace zk
