#pragma once

// Storage for the large arrays of a grid (cells, rows, texts) that grows
// without moving what it holds: blocks of doubling size, the first small,
// so a one-cell grid costs little and a grid of millions of cells makes a
// few dozen allocations and never copies a cell to grow. Blocks of two
// megabytes and more ask the system for large pages: where memory is first
// touched page by page at a high price (a virtual machine's page faults),
// this is most of the cost of filling a big grid. References to elements
// stay valid until the array is destroyed or shrunk below them.
//
// Also the zeroed buffers a hash table needs, with the same advice. Any
// thread may use these; a BlockArray is as thread-safe as a std::vector.

#include "base/ProcessHeap.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vellumet {

namespace LargeMemory {

// Blocks from one large page on are mapped on their own and advised for
// large pages.
inline constexpr size_t kLargePageBytes = ProcessHeap::kLargePageBytes;

// Memory of `bytes`, zeroed when asked or when large: blocks of
// kLargePageBytes and more are mapped on their own and advised for large
// pages. Throws std::bad_alloc when none is left. Freed by release with
// the same size.
void* allocate(size_t bytes);
void* allocateZeroed(size_t bytes);
void release(void* p, size_t bytes);
// Asks for large pages over the pages [p, p + bytes) touches, before they
// are first touched; harmless where the system has none, and to memory
// around the stretch on those pages.
void adviseLargePages(void* p, size_t bytes);
// Makes the large page holding p one now, if the system can: for a block
// from malloc, which wrote its header on the first page before the block
// could be advised, so the first large page would otherwise stay small.
void collapseLargePage(void* p);
// Address space for `bytes` (a multiple of kLargePageBytes), aligned to and
// advised for large pages, and charged to the system only as it is touched:
// room to grow into that costs nothing until used. Null where the system
// cannot give it (or has no such mappings); freed by release.
void* reserve(size_t bytes);

} // namespace LargeMemory

template <typename T> class BlockArray {
public:
    BlockArray() = default;
    BlockArray(const BlockArray&) = delete;
    BlockArray& operator=(const BlockArray&) = delete;
    BlockArray(BlockArray&& other) noexcept
        : blocks_(std::exchange(other.blocks_, {})), size_(std::exchange(other.size_, 0)),
          reserved_(std::exchange(other.reserved_, nullptr)),
          reservedBytes_(std::exchange(other.reservedBytes_, 0)),
          reservedBlocks_(std::exchange(other.reservedBlocks_, 0)) {}
    BlockArray& operator=(BlockArray&& other) noexcept {
        if (this != &other) {
            clear();
            blocks_ = std::exchange(other.blocks_, {});
            size_ = std::exchange(other.size_, 0);
            reserved_ = std::exchange(other.reserved_, nullptr);
            reservedBytes_ = std::exchange(other.reservedBytes_, 0);
            reservedBlocks_ = std::exchange(other.reservedBlocks_, 0);
        }
        return *this;
    }
    ~BlockArray() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // For an array about to hold about n elements (many megabytes of them):
    // the blocks for the first n are laid out in one reserved mapping
    // (LargeMemory::reserve), so filling them costs a fault per large page,
    // not per small one, and too large a guess costs only address space.
    // Only an array that has never had a block takes it; elsewhere, or where
    // the mapping is refused, nothing changes.
    void reserve(size_t n) {
        if (n == 0 || reserved_ || blocks_[0])
            return;
        const size_t last = std::min(place(n - 1).first, blocks_.size() - 1);
        // Blocks 0 to last, each twice the one before, end to end.
        const size_t bytes = ((kFirst << (last + 1)) - kFirst) * sizeof(T);
        const size_t mapped =
            (bytes + LargeMemory::kLargePageBytes - 1) & ~(LargeMemory::kLargePageBytes - 1);
        auto* at = static_cast<std::byte*>(LargeMemory::reserve(mapped));
        if (!at)
            return;
        for (size_t b = 0; b <= last; ++b)
            blocks_[b] = reinterpret_cast<T*>(at + ((kFirst << b) - kFirst) * sizeof(T));
        reserved_ = at;
        reservedBytes_ = mapped;
        reservedBlocks_ = last + 1;
    }

    T& operator[](size_t i) {
        const auto [block, offset] = place(i);
        return blocks_[block][offset];
    }
    const T& operator[](size_t i) const {
        const auto [block, offset] = place(i);
        return blocks_[block][offset];
    }
    // The element at i and how many elements from it on share its block,
    // itself included: a caller copying a range copies it run by run.
    std::pair<const T*, size_t> run(size_t i) const {
        const auto [block, offset] = place(i);
        return {blocks_[block] + offset, (kFirst << block) - offset};
    }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    template <typename... Args> T& emplace_back(Args&&... args) {
        const auto [block, offset] = place(size_);
        if (offset == 0 && !blocks_[block])
            blocks_[block] = allocate(block);
        T* at = new (blocks_[block] + offset) T(std::forward<Args>(args)...);
        ++size_;
        return *at;
    }
    void push_back(const T& value) { emplace_back(value); }

    void pop_back() {
        --size_;
        const auto [block, offset] = place(size_);
        blocks_[block][offset].~T();
    }

    // Destroys every element and frees every block.
    void clear() {
        // Cells and spans need no destructor: a large grid frees its blocks
        // without visiting tens of millions of elements first.
        if constexpr (std::is_trivially_destructible_v<T>)
            size_ = 0;
        else
            while (size_ > 0)
                pop_back();
        for (size_t b = 0; b < blocks_.size(); ++b)
            if (blocks_[b]) {
                if (b >= reservedBlocks_)
                    LargeMemory::release(blocks_[b], blockBytes(b));
                blocks_[b] = nullptr;
            }
        if (reserved_)
            LargeMemory::release(reserved_, reservedBytes_);
        reserved_ = nullptr;
        reservedBytes_ = 0;
        reservedBlocks_ = 0;
    }

private:
    // Elements in the first block; block b holds kFirst << b of them.
    static constexpr size_t kFirst = std::bit_floor(std::max<size_t>(1, 1024 / sizeof(T)));
    static constexpr size_t kFirstShift = std::bit_width(kFirst) - 1;
    static_assert(kFirst == size_t(1) << kFirstShift, "block sizes are powers of two");

    static std::pair<size_t, size_t> place(size_t i) {
        const size_t q = (i >> kFirstShift) + 1;
        const size_t block = std::bit_width(q) - 1;
        return {block, i - ((size_t(1) << block) - 1) * kFirst};
    }
    static size_t blockBytes(size_t block) { return (kFirst << block) * sizeof(T); }
    static T* allocate(size_t block) {
        return static_cast<T*>(LargeMemory::allocate(blockBytes(block)));
    }

    // Enough blocks for more elements than memory can hold.
    std::array<T*, 48> blocks_{};
    size_t size_ = 0;
    std::byte* reserved_ = nullptr; // the mapping of blocks 0 to reservedBlocks_ - 1, if any
    size_t reservedBytes_ = 0;
    size_t reservedBlocks_ = 0;
};

} // namespace vellumet
