#pragma once
// The body of a module type's factory: a new module, or null when memory is
// short (also when a member's own allocation fails during construction).
#include <new>

class II_miscModuleEngine;

template <typename M>
inline M* kwxNewModule(II_miscModuleEngine* engine) noexcept
{
    try {
        return new M(engine);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
