#include "member_pool.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "archive_format.h"
#include "host_file.h"

namespace dosinst::tools {

namespace {

struct Result {
  std::string error;    // "" when the member was encoded
  std::string encoded;  // header and data
};

// The state the workers and the writer share, under one lock.
class Pool {
 public:
  Pool(const std::vector<MemberJob>& jobs, const PoolOptions& o) : jobs_(jobs), o_(o), results_(jobs.size()) {}

  // A worker: takes the next job in order when the bytes held allow it,
  // reads and encodes it outside the lock, and posts the result.
  void work() {
    for (;;) {
      size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || next_ == jobs_.size() || may_start(jobs_[next_].size); });
        if (stop_ || next_ == jobs_.size()) return;
        index = next_++;
        held_ += jobs_[index].size;
      }
      Result r = encode(jobs_[index]);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[index] = std::move(r);
      }
      changed_.notify_all();
    }
  }

  // The writer: hands the results to the sink in order and frees each.
  std::string write_all(const EncodedSink& sink) {
    for (size_t i = 0; i < jobs_.size(); ++i) {
      Result r;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return results_[i].has_value(); });
        r = std::move(*results_[i]);
        results_[i].reset();
      }
      std::string error = r.error;
      if (error.empty() && !sink(jobs_[i], r.encoded)) error = "cannot write";
      {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ -= jobs_[i].size;
        if (!error.empty()) stop_ = true;
      }
      changed_.notify_all();
      if (!error.empty()) return error;
    }
    return "";
  }

 private:
  // A job starts when nothing is held (so any member can go through) or
  // when it fits beside what is held.
  bool may_start(uint64_t size) const { return held_ == 0 || held_ + size <= o_.held_bytes; }

  Result encode(const MemberJob& job) const {
    Result r;
    NewMember m;
    m.name = job.name;
    m.dos_stamp = job.dos_stamp;
    if (!read_file(job.path, m.data)) {
      r.error = job.path + ": cannot read";
      return r;
    }
    if (m.data.size() > 0xFFFFFFFFu) {
      r.error = job.path + ": larger than 4 GB";
      return r;
    }
    r.encoded = encode_member(m, o_.compress);
    return r;
  }

  const std::vector<MemberJob>& jobs_;
  const PoolOptions& o_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<Result>> results_;
  size_t next_ = 0;
  uint64_t held_ = 0;
  bool stop_ = false;
};

}  // namespace

std::string encode_members(const std::vector<MemberJob>& jobs, const PoolOptions& options, const EncodedSink& sink) {
  Pool pool(jobs, options);
  const size_t count = std::max<size_t>(1, std::min<size_t>(options.threads, jobs.size()));
  std::vector<std::thread> workers;
  workers.reserve(count);
  for (size_t i = 0; i < count; ++i) workers.emplace_back([&pool] { pool.work(); });
  std::string error = pool.write_all(sink);
  for (std::thread& t : workers) t.join();
  return error;
}

unsigned default_thread_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace dosinst::tools
