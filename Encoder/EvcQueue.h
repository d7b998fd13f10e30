// A small bounded queue between two pipeline threads. The producer closes it when done; the consumer may
// refuse further items (it has all it needs); either side may abort everything. Besides the number of items,
// their bytes may be bounded too; one item is always let in, however large.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace evc {

template <class T> class BoundedQueue {
  public:
    explicit BoundedQueue(size_t capacity, size_t maxBytes = SIZE_MAX)
        : capacity_(capacity), maxBytes_(maxBytes) {}

    // False when the consumer no longer wants items or the run was aborted; the item is then dropped.
    bool Push(T item, size_t bytes = 0) {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [&] {
            const bool room = items_.empty() || (items_.size() < capacity_ && bytes_ + bytes <= maxBytes_);
            return room || refused_ || aborted_;
        });
        if (refused_ || aborted_) return false;
        items_.push_back({std::move(item), bytes});
        bytes_ += bytes;
        if (items_.size() >= wakeAt_) notEmpty_.notify_one();
        return true;
    }

    // Blocks until an item comes; nothing once the producer has closed and all is taken, or on abort.
    std::optional<T> Pop() {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [&] { return !items_.empty() || closed_ || aborted_; });
        return TakeLocked();
    }

    // Like Pop but gives up after `timeout`; `ended` tells a closed, drained queue from a timeout. An empty
    // queue is waited on until `batch` items have come (or the timeout, the close): a consumer that need not
    // hurry then wakes once for many items instead of once for each.
    std::optional<T> PopFor(std::chrono::milliseconds timeout, bool& ended, size_t batch = 1) {
        std::unique_lock lock(mutex_);
        if (items_.empty()) {
            wakeAt_ = std::max<size_t>(1, std::min(batch, capacity_));
            notEmpty_.wait_for(lock, timeout,
                               [&] { return items_.size() >= wakeAt_ || closed_ || aborted_; });
            wakeAt_ = 1;
        }
        ended = items_.empty() && (closed_ || aborted_);
        return TakeLocked();
    }

    // Before the queue is first used.
    void SetCapacity(size_t capacity) { capacity_ = capacity; }

    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        notEmpty_.notify_all();
    }

    void Refuse() {
        std::lock_guard lock(mutex_);
        refused_ = true;
        items_.clear();
        bytes_ = 0;
        notFull_.notify_all();
    }

    void Abort() {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        items_.clear();
        bytes_ = 0;
        notFull_.notify_all();
        notEmpty_.notify_all();
    }

    bool Refused() const {
        std::lock_guard lock(mutex_);
        return refused_ || aborted_;
    }

  private:
    std::optional<T> TakeLocked() {
        if (aborted_ || items_.empty()) return std::nullopt;
        T item = std::move(items_.front().first);
        bytes_ -= items_.front().second;
        items_.pop_front();
        // A waiting producer is woken once half the room is free, not for every item taken: it then fills
        // the room in one go, and both threads switch far less often.
        if (items_.empty() || (items_.size() <= capacity_ / 2 && bytes_ <= maxBytes_ / 2))
            notFull_.notify_one();
        return item;
    }

    size_t capacity_;
    size_t maxBytes_;
    size_t bytes_ = 0;
    size_t wakeAt_ = 1; // the number of items at which a waiting consumer is woken
    mutable std::mutex mutex_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    std::deque<std::pair<T, size_t>> items_;
    bool closed_ = false;
    bool refused_ = false;
    bool aborted_ = false;
};

} // namespace evc
