#include "storage/text/checked_blocks.h"

CheckedBlocks::CheckedBlocks(const void *base, size_t size, int blockShift)
    : m_base(reinterpret_cast<std::uintptr_t>(base))
    , m_size(size)
    , m_blockShift(blockShift)
    , m_checked(new std::atomic<std::uint64_t>[(((size >> blockShift) + 63) / 64) + 1]())
{
}

CheckedBlocks::~CheckedBlocks() = default;

bool CheckedBlocks::checkBlock(size_t block) const
{
    if (!blockIsSound(block))
        return false;
    m_checked[block >> 6].fetch_or(std::uint64_t(1) << (block & 63), std::memory_order_relaxed);
    return true;
}
