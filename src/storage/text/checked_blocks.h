#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// Bytes of a mapped file whose writer summed them block by block. A block is checked against its
// sum the first time any of its bytes is asked for, and remembered as checked, so that a reader that
// touches a few places of a large file hashes only the few blocks it reads, and each of them once.
// What the sums are and where they lie is the owner's (blockIsSound).
class CheckedBlocks
{
public:
    CheckedBlocks(const CheckedBlocks &) = delete;
    CheckedBlocks &operator=(const CheckedBlocks &) = delete;
    virtual ~CheckedBlocks();

    // Whether the bytes [data, data + size) lie among the checked bytes and are as their writer wrote
    // them. Safe to ask from several threads at once.
    bool holds(const void *data, size_t size) const
    {
        // As numbers: a pointer outside the bytes gives an offset past them.
        const size_t offset = size_t(reinterpret_cast<std::uintptr_t>(data) - m_base);
        if (offset > m_size || size > m_size - offset)
            return false;
        if (size == 0)
            return true;
        const size_t last = (offset + size - 1) >> m_blockShift;
        for (size_t block = offset >> m_blockShift; block <= last; ++block) {
            const std::uint64_t word = m_checked[block >> 6].load(std::memory_order_relaxed);
            if (((word >> (block & 63)) & 1) == 0 && !checkBlock(block))
                return false;
        }
        return true;
    }

protected:
    // size bytes from base, in blocks of 2^blockShift bytes (the last one whole too).
    CheckedBlocks(const void *base, size_t size, int blockShift);
    // Whether block number block, the bytes from block << blockShift on, is as written.
    virtual bool blockIsSound(size_t block) const = 0;

private:
    bool checkBlock(size_t block) const;

    std::uintptr_t m_base;
    size_t m_size;
    int m_blockShift;
    // One bit for each block found sound.
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_checked;
};
