#pragma once

// A copyable handle that shares ownership of one object: the parts of a panel each keep a
// copy, and the object lives while any copy does.

#include <memory>

namespace tessel::gui
{
template <typename Object>
class SharedPointerHandle
{
public:
    SharedPointerHandle() = default;
    explicit SharedPointerHandle (std::shared_ptr<Object> object) : pointer (std::move (object)) {}

    Object* get() const noexcept        { return pointer.get(); }
    Object* operator->() const noexcept { return pointer.get(); }
    Object& operator*() const noexcept  { return *pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }
    const std::shared_ptr<Object>& getShared() const noexcept { return pointer; }

private:
    std::shared_ptr<Object> pointer;
};
}
