#pragma once
// How the world makes and parks its pooled copies (the chunks of the pool): one place, so
// the way they are made changes in one edit.
namespace bw {
class ContentLibrary;
class GameObject;
class ObjectPool;
}  // namespace bw

namespace world {
// The engine's object pool (and the library its prefabs come from) that makes the copies.
// The program sets it before the pool is built; making pooled copies without it is an error.
void UseObjectPool(bw::ObjectPool* pool, bw::ContentLibrary* library);
// A copy of the template under parent, awake; it is parked and woken from then on, never
// copied again. A prefab's copy comes from the pool; a template made in code (none of the
// library's prefabs) is copied directly. Throws without a pool, or when the pool fails.
bw::GameObject* SpawnParked(const bw::GameObject& templ, bw::GameObject* parent);
// Takes a copy off the track: hidden where it stands, kept for its next use.
void Park(bw::GameObject& copy);
}  // namespace world
