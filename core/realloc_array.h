#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// A growable array of plain values in one malloc'd block that grows and
// shrinks with realloc. A catalogue list keeps its rows and its text in a few
// blocks of many MiB, which the C library maps on their own; realloc moves
// or trims such a block's pages where they lie, where a std::vector copies
// every byte into fresh pages (which the kernel must fault in and zero) and
// then unmaps the old ones. Shrinking to the size in use is therefore cheap
// and done in place.
template <typename T>
class ReallocArray {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved by realloc");

public:
    ReallocArray() = default;
    ReallocArray(size_t count, const T &value) { resize(count, value); }
    ReallocArray(ReallocArray &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    ReallocArray &operator=(ReallocArray &&other) noexcept
    {
        if (this != &other) {
            std::free(m_data);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ReallocArray(const ReallocArray &) = delete;
    ReallocArray &operator=(const ReallocArray &) = delete;
    ~ReallocArray() { std::free(m_data); }

    T *data() { return m_data; }
    const T *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }

    void reserve(size_t count)
    {
        if (count > m_capacity)
            reallocate(count);
    }
    void push_back(const T &value)
    {
        if (m_size == m_capacity) {
            const T copy = value; // `value` may lie in the block that moves
            grow(m_size + 1);
            m_data[m_size++] = copy;
            return;
        }
        m_data[m_size++] = value;
    }
    void append(const T *values, size_t count)
    {
        if (m_size + count > m_capacity) {
            // Values of this array itself stay valid across the move.
            const bool own = count && values >= m_data && values < m_data + m_size;
            const size_t at = own ? size_t(values - m_data) : 0;
            grow(m_size + count);
            if (own)
                values = m_data + at;
        }
        if (count)
            std::memcpy(static_cast<void *>(m_data + m_size), values, count * sizeof(T));
        m_size += count;
    }
    void resize(size_t count, const T &value = T{})
    {
        reserve(count);
        for (size_t i = m_size; i < count; ++i)
            m_data[i] = value;
        m_size = count;
    }
    void clear() { m_size = 0; }
    // Gives back the capacity beyond the size (in place, see above).
    void shrinkToFit()
    {
        if (m_capacity > m_size)
            reallocate(m_size);
    }

private:
    void grow(size_t atLeast) { reallocate(std::max({atLeast, m_capacity * 2, size_t(16)})); }
    void reallocate(size_t count)
    {
        if (count == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        void *block = std::realloc(static_cast<void *>(m_data), count * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        m_data = static_cast<T *>(block);
        m_capacity = count;
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
