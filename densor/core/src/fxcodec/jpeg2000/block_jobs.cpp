/*
 * Runs decoding jobs on a pool of worker threads plus the calling thread. create gives each
 * worker, and the caller at slot kMaxThreads, one scratch area: sample words followed by context
 * words. It then starts the workers. Jobs wait in one singly linked FIFO guarded by lock. submit
 * appends a chain and sets the batch's pending count. Workers and wait pop jobs, run them with the
 * lock released, then relock to decrement pending.
 */
#include "fxcodec/jpeg2000/block_jobs.h"

#include <system_error>

block_workers* block_workers::create(int threads) {
  if (threads > kMaxThreads) threads = kMaxThreads;
  if (threads < 2) return nullptr;
  block_workers* w = kd_new<block_workers>();
  const size_t words = (size_t)block_decoder::kSampleWords + block_decoder::kContextWords;
  try {
    for (int i = 0; i < threads - 1; i++) w->scratch[i] = kd_new_array<kdu_int32>(words);
    // Slot kMaxThreads is kept apart from the worker slots, so the caller can decode alongside
    // every worker without sharing scratch.
    w->scratch[kMaxThreads] = kd_new_array<kdu_int32>(words);  // the caller's
  } catch (kdu_exception&) {
    kd_delete(w);
    throw;
  }
  for (int i = 0; i < threads - 1; i++) {
    try {
      w->workers[i] = std::thread(&block_workers::work, w, i);
    } catch (const std::system_error&) {
      break;  // fewer workers: the jobs still get done
    }
    w->num_workers++;
  }
  if (w->num_workers == 0) {
    kd_delete(w);
    return nullptr;
  }
  return w;
}

block_workers::~block_workers() {
  {
    std::lock_guard<std::mutex> g(lock);
    stopping = true;
  }
  has_work.notify_all();
  for (int i = 0; i < num_workers; i++) workers[i].join();
  for (kdu_int32* s : scratch) kd_free(s);
}

block_job* block_workers::pop() {
  block_job* j = head;
  if (j) {
    head = j->next;
    if (!head) tail = nullptr;
  }
  return j;
}

void block_workers::finish(block_job* job) {
  if (--job->batch->pending == 0) batch_done.notify_all();
}

void block_workers::submit(block_job* first, int count, block_batch* batch) {
  if (count <= 0) return;
  block_job* last = first;
  while (last->next) last = last->next;
  {
    std::lock_guard<std::mutex> g(lock);
    batch->pending = count;
    if (tail)
      tail->next = first;
    else
      head = first;
    tail = last;
  }
  if (count == 1)
    has_work.notify_one();
  else
    has_work.notify_all();
}

void block_workers::wait(block_batch* batch) {
  const block_scratch s{scratch[kMaxThreads], scratch[kMaxThreads] + block_decoder::kSampleWords};
  std::unique_lock<std::mutex> g(lock);
  while (batch->pending > 0) {
    if (block_job* j = pop()) {
      g.unlock();
      run_block_job(*j, s);
      g.lock();
      finish(j);
    } else {
      batch_done.wait(g);
    }
  }
}

void block_workers::work(int index) {
  const block_scratch s{scratch[index], scratch[index] + block_decoder::kSampleWords};
  std::unique_lock<std::mutex> g(lock);
  for (;;) {
    if (block_job* j = pop()) {
      g.unlock();
      run_block_job(*j, s);
      g.lock();
      finish(j);
    } else if (stopping) {
      return;
    } else {
      has_work.wait(g);
    }
  }
}
