// Work shared with a few worker threads. Code-blocks: the subband decoders hand out whole rows of
// code-blocks as jobs, which the workers and the caller's own thread decode while the caller goes
// on with the wavelet synthesis of the rows before. Tile-components: the region decompressor hands
// out whole tile-components of tiles launched ahead, each job pulling every line of one engine
// whose coded data was gathered beforehand. A job touches only its own coded bytes, its thread's
// scratch and its own part of the output, so the samples do not depend on which thread ran what.
// Everything the threads use is allocated on the caller's thread (the core allocator serves one
// thread), and no job raises an error.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fxcodec/jpeg2000/block_decoder.h"

struct block_batch;
class subband_dequantiser;

// A thread's working room for the block decoder.
struct block_scratch {
  kdu_int32* samples = nullptr;
  kdu_int32* contexts = nullptr;
};

struct block_job {
  // Set for a job of another kind (a whole tile-component): task(task_arg, scratch) runs instead of
  // a code-block decode.
  void (*task)(void* arg, const block_scratch& scratch) = nullptr;
  void* task_arg = nullptr;
  block_coding coding;  // num_passes 0: the block's samples are all zero
  int width = 0, height = 0;  // columns and rows of the row buffer that the block fills
  void* dst = nullptr;        // its first sample in the row buffer
  const subband_dequantiser* dequantiser = nullptr;
  block_batch* batch = nullptr;
  block_job* next = nullptr;  // queue link
};

// A row of code-blocks handed out together; pending is guarded by the workers' lock.
struct block_batch {
  int pending = 0;
};

// Runs one job with the given scratch (block_decoder's sample and context words).
void run_block_job(const block_job& job, const block_scratch& scratch);

class block_workers {
 public:
  static constexpr int kMaxThreads = 32;
  // Decoding on `threads` threads in all: threads - 1 workers and the caller, who decodes while
  // it waits. Null when fewer than two threads are asked for or none can be started.
  static block_workers* create(int threads);
  block_workers() = default;  // through create
  ~block_workers();
  // Hands out `count` jobs chained through next (the last one's next is null); batch->pending is
  // set here.
  void submit(block_job* first, int count, block_batch* batch);
  // Returns once every job of the batch is done, decoding queued jobs meanwhile.
  void wait(block_batch* batch);

 private:
  void work(int index);
  // Takes the next queued job, or null; with the lock held.
  block_job* pop();
  void finish(block_job* job);

  std::mutex lock;
  std::condition_variable has_work, batch_done;
  block_job* head = nullptr;
  block_job* tail = nullptr;
  bool stopping = false;
  int num_workers = 0;
  std::thread workers[kMaxThreads];
  // Scratch of each worker and, last, of the caller.
  kdu_int32* scratch[kMaxThreads + 1] = {};
};
