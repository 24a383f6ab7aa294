#pragma once
// The numbers an actor hands to Box2D, made safe. Debian's Box2D keeps its assertions, so a
// NaN position, a negative damping or a density too small to give a body mass ends the
// program; and records, object files, races and scripts may carry any float. The body build
// (ActorRecreatePhysics), the shape makers and the setters that reach a live body pass every
// value through these functions and nothing else touches Box2D with a stored number.
namespace physicsvalues {

// Bodies and shapes.
constexpr float kMinimumHalfExtent = 0.045f;   // the least box half-extent or circle radius
constexpr float kMaximumHalfExtent = 1000.0f;  // beyond any map; keeps areas and inertia finite
constexpr float kMaximumOutlineCoordinate = 1000.0f;
constexpr float kDefaultDensity = 1.0f;
constexpr float kMinimumDensity = 0.001f;      // a body of the least size still has mass and inertia
constexpr float kMaximumDensity = 1000000.0f;  // a body of the largest size keeps a finite mass

// A position, angle or velocity component: itself when finite, else 0.
float finiteOrZero(float value);
double finiteOrZero(double value);
// A damping: finite and not negative (NaN and below 0 give 0, +inf the largest float).
float damping(float value);
// The density of a body that has mass (a non-zero density): within the least and the
// largest density, NaN giving the default.
float density(float value);
// A half-extent or radius: within the least and the largest size; not finite gives the least.
float halfExtent(float value);
// A finite outline coordinate brought within the largest coordinate (chain outlines leave
// out points that are not finite).
float outlineCoordinate(float value);

}  // namespace physicsvalues
