#pragma once
// Two-phase creation, as the platform does it: alloc<T>() makes the object, owned
// by a std::shared_ptr; its init… member then sets it up and may hand out
// shared_from_this(), which is not possible inside a constructor.

#include <memory>
#include <utility>

#ifndef TP_ALLOC_DEFINED
#define TP_ALLOC_DEFINED
template <class T, class... Args> std::shared_ptr<T> alloc(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}
#endif
