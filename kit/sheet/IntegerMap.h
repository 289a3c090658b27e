#pragma once

// A map from 64-bit integers to values, for the comparer's hot look-ups
// (text ids of numbers, row keys, key counts), where QHash's spans cost
// more than the work around them.
//
// Open addressing with linear probing over a power-of-two table that grows
// at half load, so a look-up is one mixed hash and a short scan of adjacent
// slots. Keys are mixed with the process's random hash seed, so crafted
// cell contents cannot pile keys onto one probe run. Values stay where they
// are put until the map grows; references are good until the next insert.
// Slots live in zeroed memory (large tables mapped and advised for large
// pages), so a table of millions of slots is neither written when made nor
// faulted in page by page. Not thread-safe; nothing here fails except for
// lack of memory.

#include "workbook/BlockArray.h"

#include <QHashFunctions>
#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

namespace vellumet::SheetComparer {

template <typename Value> class IntegerMap {
    // An all-zero slot is a free one.
    static_assert(std::is_trivially_copyable_v<Value> && std::is_arithmetic_v<Value>);

public:
    explicit IntegerMap(size_t expected = 0) { grow(std::bit_ceil(expected * 2 + 16)); }
    IntegerMap(const IntegerMap&) = delete;
    IntegerMap& operator=(const IntegerMap&) = delete;
    IntegerMap(IntegerMap&& other) noexcept
        : slots_(std::exchange(other.slots_, nullptr)),
          capacity_(std::exchange(other.capacity_, 0)), mask_(other.mask_),
          size_(std::exchange(other.size_, 0)), seed_(other.seed_) {}
    IntegerMap& operator=(IntegerMap&& other) noexcept {
        if (this != &other) {
            release();
            slots_ = std::exchange(other.slots_, nullptr);
            capacity_ = std::exchange(other.capacity_, 0);
            mask_ = other.mask_;
            size_ = std::exchange(other.size_, 0);
            seed_ = other.seed_;
        }
        return *this;
    }
    ~IntegerMap() { release(); }

    // The value of a key, or nullptr.
    const Value* find(quint64 key) const {
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.used)
                return nullptr;
            if (s.key == key)
                return &s.value;
        }
    }

    // The value of a key, made as Value{} when the key is new; `inserted`
    // tells which.
    Value& at(quint64 key, bool* inserted = nullptr) {
        if ((size_ + 1) * 2 > capacity_)
            grow(std::max<size_t>(capacity_ * 2, 16));
        size_t i = slot(key);
        for (; slots_[i].used; i = (i + 1) & mask_)
            if (slots_[i].key == key) {
                if (inserted)
                    *inserted = false;
                return slots_[i].value;
            }
        ++size_;
        slots_[i] = Slot{.key = key, .value = Value{}, .used = true};
        if (inserted)
            *inserted = true;
        return slots_[i].value;
    }

    size_t size() const { return size_; }

private:
    struct Slot {
        quint64 key = 0;
        Value value{};
        bool used = false;
    };

    size_t slot(quint64 key) const {
        // The finaliser of splitmix64 over the seeded key.
        quint64 h = key ^ seed_;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        return size_t(h ^ (h >> 31)) & mask_;
    }

    void grow(size_t capacity) {
        Slot* const old = std::exchange(
            slots_, static_cast<Slot*>(LargeMemory::allocateZeroed(capacity * sizeof(Slot))));
        const size_t oldCapacity = std::exchange(capacity_, capacity);
        mask_ = capacity - 1;
        size_ = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].used)
                at(old[i].key) = old[i].value;
        if (old)
            LargeMemory::release(old, oldCapacity * sizeof(Slot));
    }

    void release() {
        if (slots_)
            LargeMemory::release(slots_, capacity_ * sizeof(Slot));
        slots_ = nullptr;
        capacity_ = 0;
    }

    Slot* slots_ = nullptr;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    size_t size_ = 0;
    quint64 seed_ = quint64(QHashSeed::globalSeed()) * 0x9e3779b97f4a7c15ull + 1;
};

} // namespace vellumet::SheetComparer
