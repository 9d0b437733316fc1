#pragma once
// World tuning shared by the scene data and the autoplayer. Lengths are in world units: y is up,
// the column's axis is the y axis and a block's octagon has an apothem of 1.
namespace zk::tuning {

// Distance of the ball's rail from the column's axis (units), towards the camera.
constexpr float kRail = 1.3f;
// Height of one block storey (units); the column stacks blocks by their connectors, a storey apart.
constexpr float kBlockHeight = 2.0f;
// Height of a block's entry sign above the block's base (units).
constexpr float kSignY = 1.4f;
// Height above a block's base where a ball thrown by the sign of the block below tops out
// (units): obstacles on the wrong faces wait there.
constexpr float kObstacleY = 0.4f;
// How far above itself a regular sign throws the ball (units).
constexpr float kSignHeight = 0.8f;
// How far below a sign its trigger volume reaches (units); more than the sign's minDown, so a
// re-armed sign catches the ball again.
constexpr float kSignReach = 1.15f;
// The reach of the entry sign of a block that may stand two faces over (units): the ball thrown
// from below meets it this much earlier, so two taps fit after the throw.
constexpr float kWideSignReach = 1.55f;
// How far above a sign its trigger volume reaches (units).
constexpr float kSignTop = 0.3f;
// How far below a sign the ball must fall before the spent sign re-arms (units).
constexpr float kSignRearm = 1.0f;
// Radius of the ball (units).
constexpr float kBallRadius = 0.2f;
// Height of the ball's start above the foot of the column, the initial block's base (units).
constexpr float kBallStartY = 0.6f;

// A fan block's updraft: its foot above the block's base, on the ball's rail, and its height
// (units), near two storeys: the ball a sign throws up the face beside it tops out at its foot
// and rides it a second. A fan inside a storey is one storey high.
constexpr float kFanY = 1.8f;
constexpr float kFanLift = 3.9f;
constexpr float kFanStoreyLift = 1.9f;
// The updraft's target speed (units/s) and gain (N per unit/s short of it, on the 1 kg ball):
// the ball leaves the top at about 4.6 units/s and tops out 0.7 into the next storey, where its
// sign has it a while.
constexpr float kFanSpeed = 5.5f;
constexpr float kFanGain = 12.0f;
// Rise from one post of a spiral staircase to the next (units), and how far a post's sign throws
// the ball above itself: under the next post's reach, so each post is one tap on.
constexpr float kStairRise = 0.25f;
constexpr float kStairThrow = 0.6f;

}  // namespace zk::tuning
