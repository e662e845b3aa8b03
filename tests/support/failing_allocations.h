#pragma once

#include <cstddef>

// Makes memory run out on purpose: while one of these lives, the next `count` allocations through
// operator new of at least `bytes` bytes, on any thread, throw std::bad_alloc. Smaller allocations
// (and Qt's own buffers, which come from malloc) go through as usual, so that a test can starve one
// large block, such as an index over many words, and watch how the program copes.
//
// A test executable that uses it lists support/failing_allocations.cpp among its sources, which
// replaces the global operator new.
class FailingAllocations
{
public:
    explicit FailingAllocations(std::size_t bytes, int count = 1);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;

    // How many allocations have failed so far.
    int failures() const;
};
