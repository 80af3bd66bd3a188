// A fixed set of connections handed out one caller at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace reputation {

template <typename Connection>
class ConnectionPool {
 public:
  // Gives a connection back to the pool when it goes out of scope.
  class Lease {
   public:
    Lease(ConnectionPool& pool, Connection* connection) : pool_(pool), connection_(connection) {}
    ~Lease() { pool_.Release(connection_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_; }

   private:
    ConnectionPool& pool_;
    Connection* connection_;
  };

  void Add(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    free_.push_back(connection.get());
    all_.push_back(std::move(connection));
  }
  std::size_t size() const { return all_.size(); }

  // Waits until a connection is free.
  Lease Acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !free_.empty(); });
    Connection* connection = free_.back();
    free_.pop_back();
    return Lease(*this, connection);
  }

 private:
  void Release(Connection* connection) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(connection);
    }
    available_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Connection*> free_;
  std::vector<std::unique_ptr<Connection>> all_;
};

}  // namespace reputation
