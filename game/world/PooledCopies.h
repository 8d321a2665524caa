#pragma once
// How the world makes and parks its pooled copies (chunks, sky pickups, effects): one
// place, so the way they are made can change in one edit.
namespace bw {
class GameObject;
}

namespace world {
// A parked (inactive) copy of the template under parent, never copied again afterwards.
bw::GameObject* SpawnParked(const bw::GameObject& templ, bw::GameObject* parent);
// Takes a copy off the track: hidden, kept for the next use.
void Park(bw::GameObject& copy);
}  // namespace world
