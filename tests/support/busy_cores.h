#pragma once

// Keeps cores busy for its own life: threads that spin at normal priority,
// as other programs on a busy machine do. Tests that must hold under load
// make that load themselves instead of hoping for it.

#include <atomic>
#include <thread>
#include <vector>

class BusyCores {
public:
    // One spinning thread per core by default.
    explicit BusyCores(unsigned threads = std::thread::hardware_concurrency())
    {
        for (unsigned i = 0; i < (threads ? threads : 1); ++i) {
            m_threads.emplace_back([this] {
                unsigned long long n = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    n = n * 6364136223846793005ULL + 1442695040888963407ULL;
                m_sink.fetch_add(n, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned long long> m_sink{0};
    std::vector<std::thread> m_threads;
};
