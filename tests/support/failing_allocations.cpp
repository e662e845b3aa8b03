#include "support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_smallestFailing { 0 }; // 0: nothing fails
std::atomic<int> g_failuresLeft { 0 };
std::atomic<int> g_failures { 0 };

bool shouldFail(std::size_t size)
{
    const std::size_t smallest = g_smallestFailing.load(std::memory_order_relaxed);
    if (smallest == 0 || size < smallest)
        return false;
    int left = g_failuresLeft.load();
    while (left > 0) {
        if (g_failuresLeft.compare_exchange_weak(left, left - 1)) {
            ++g_failures;
            return true;
        }
    }
    return false;
}

} // namespace

FailingAllocations::FailingAllocations(std::size_t bytes, int count)
{
    g_failures = 0;
    g_failuresLeft = count;
    g_smallestFailing = bytes;
}

FailingAllocations::~FailingAllocations()
{
    g_smallestFailing = 0;
    g_failuresLeft = 0;
}

int FailingAllocations::failures() const
{
    return g_failures;
}

void *operator new(std::size_t size)
{
    if (shouldFail(size))
        throw std::bad_alloc();
    if (size == 0)
        size = 1;
    for (;;) {
        if (void *memory = std::malloc(size))
            return memory;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

// The library's nothrow forms (std::stable_sort's temporary buffer uses one) must allocate as the
// replaced forms do, since what they return is freed by the replaced operator delete.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return ::operator new(size, std::nothrow);
}

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
