#pragma once
// Objects of the scene (game objects and components) and weak handles to them.
// A handle reads as none once its object is destroyed, so a stored reference never dangles.
#include <memory>

namespace bw {

class Object;

struct LifeBlock {
  Object* object = nullptr;
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeBlock>(LifeBlock{this})) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->object = nullptr; }

  const std::shared_ptr<LifeBlock>& life() const { return life_; }

 private:
  std::shared_ptr<LifeBlock> life_;
};

// Untyped part of a handle, so reflection can set any handle.
class HandleBase {
 public:
  HandleBase() = default;
  explicit HandleBase(const Object* o) : life_(o ? o->life() : nullptr) {}
  Object* GetObject() const { return life_ ? life_->object : nullptr; }
  void SetObject(const Object* o) { life_ = o ? o->life() : nullptr; }
  void Reset() { life_.reset(); }
  explicit operator bool() const { return GetObject() != nullptr; }

 protected:
  std::shared_ptr<LifeBlock> life_;
};

template <class T>
class Handle : public HandleBase {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : HandleBase(p) {}
  Handle& operator=(T* p) {
    SetObject(p);
    return *this;
  }
  T* get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator T*() const { return get(); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }
};

}  // namespace bw
