// The slots of a run, driven by hand from the test's thread as the workers, the flush pool and
// the run's thread drive them: the order the files start in, the window of files ahead of the
// one waited for, the results in file order, and the stop and the hold of the stop token.
#include "run/file_slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Wait = FileSlots::Wait;

FileSlots::File fileOfSize(int number, std::int64_t size) {
  FileSlots::File file;
  file.task.inputPath = L"in/" + std::to_wstring(number) + L".dm";
  file.task.outputPath = L"out/" + std::to_wstring(number) + L".dm";
  file.size = size;
  return file;
}

std::int64_t sum(const std::vector<std::int64_t>& sizes) {
  std::int64_t total = 0;
  for (std::int64_t size : sizes) total += size;
  return total;
}

// Slots with files of these sizes, all added (a one-folder run's list).
struct SlotsOf {
  SlotsOf(const std::vector<std::int64_t>& sizes, int workers) : slots(workers, stop, sum(sizes)) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      slots.addFile(fileOfSize(static_cast<int>(i), sizes[i]));
    }
    slots.endOfFiles();
  }
  StopToken stop;
  FileSlots slots;
};

bool takeFile(FileSlots& slots, int& index) {
  FileSlots::File file;
  if (!slots.takeFile(index, file)) return false;
  EXPECT_EQ(file.task.inputPath, L"in/" + std::to_wstring(index) + L".dm");
  return true;
}

// Takes files while one may start without waiting (the others are left in work).
std::vector<int> takeWhileRoom(FileSlots& slots, int count) {
  std::vector<int> taken;
  int index = -1;
  for (int i = 0; i < count && takeFile(slots, index); ++i) taken.push_back(index);
  return taken;
}

void finish(FileSlots& slots, int index, FileResult result = FileResult::Refused) {
  FileLog log;
  log.logLine(L"lines of %d", index);
  slots.finishFile(index, result, std::move(log), FileOutcome(), std::wstring());
}

TEST(file_slots, files_start_in_list_order_but_one_file_larger_than_the_work_left_per_worker) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> sizes;
    int workers;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"one worker: list order", {10, 10, 10, 500}, 1, {0, 1, 2, 3}},
      {"equal sizes: list order", {10, 10, 10, 10}, 2, {0, 1, 2, 3}},
      // 500 × 2 > 530 bytes not started: the last file would finish alone, it starts first.
      {"one large file at the end", {10, 10, 10, 500}, 2, {3, 0, 1, 2}},
      // 410 × 2 is less than the 1030, 1020 and 1010 bytes not started: list order, until only
      // 810 are left, when the last file would finish alone: it starts before the 400.
      {"a large file jumps only near the end", {10, 10, 200, 400, 410}, 2, {0, 1, 2, 4, 3}},
      // Only one file ahead of its turn at a time: 300 goes first, then the list order.
      {"two large files", {1, 1, 1, 300, 290}, 2, {3, 0, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotsOf all(c.sizes, c.workers);
    EXPECT_EQ(takeWhileRoom(all.slots, static_cast<int>(c.sizes.size())), c.order);
  }
}

// A tree run adds its files as it walks: a worker waits for the next file rather than end, and the
// start rule weighs a file against the bytes of the whole run as counted before it, not against
// the files added so far.
TEST(file_slots, files_added_as_the_run_goes_start_as_they_come_until_the_end_of_the_files) {
  StopToken stop;
  FileSlots slots(2, stop, 1000);
  slots.addFile(fileOfSize(0, 1));
  slots.addFile(fileOfSize(1, 1));
  slots.addFile(fileOfSize(2, 400));  // 400 × 2 workers is less than the 1 000 bytes not started
  EXPECT_EQ(takeWhileRoom(slots, 3), (std::vector<int>{0, 1, 2}));

  std::future<int> waiting = std::async(std::launch::async, [&] {
    int index = -1;
    return takeFile(slots, index) ? index : -1;
  });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);  // file 3 is not added yet
  slots.addFile(fileOfSize(3, 1));
  EXPECT_EQ(waiting.get(), 3);
  // 597 bytes of the run are not started: a file of 300 would finish alone, it goes first.
  slots.addFile(fileOfSize(4, 1));
  slots.addFile(fileOfSize(5, 300));
  EXPECT_EQ(takeWhileRoom(slots, 2), (std::vector<int>{5, 4}));

  std::future<int> last = std::async(std::launch::async, [&] {
    int index = -1;
    return takeFile(slots, index) ? index : -1;
  });
  EXPECT_EQ(last.wait_for(50ms), std::future_status::timeout);
  slots.endOfFiles();
  EXPECT_EQ(last.get(), -1);
  EXPECT_EQ(slots.filesAdded(), 6);
}

TEST(file_slots, a_worker_waits_for_room_when_the_window_ahead_of_the_waited_file_is_full) {
  const int window = FileSlots::kAheadPerWorker * 2;
  SlotsOf all(std::vector<std::int64_t>(static_cast<size_t>(window) + 3, 1), 2);
  FileSlots& slots = all.slots;
  const std::vector<int> first = takeWhileRoom(slots, window);
  ASSERT_EQ(first.size(), static_cast<size_t>(window));
  for (int i = 1; i < window; ++i) finish(slots, i);  // all but file 0, the one waited for

  std::future<int> waiting = std::async(std::launch::async, [&] {
    int index = -1;
    return takeFile(slots, index) ? index : -1;
  });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(slots.waitForFile(0, 1ms), Wait::TimedOut);
  finish(slots, 0);
  ASSERT_EQ(slots.waitForFile(0, 0ms), Wait::Ready);
  EXPECT_EQ(slots.take(0).log.text(), L"lines of 0\r\n");  // room for one more
  EXPECT_EQ(waiting.get(), window);
}

TEST(file_slots, results_come_out_in_file_order_and_a_copy_waits_for_its_flush) {
  SlotsOf all({1, 1, 1}, 3);
  FileSlots& slots = all.slots;
  ASSERT_EQ(takeWhileRoom(slots, 3).size(), 3u);
  slots.finishFile(1, FileResult::Corrected, FileLog(), FileOutcome(), L"copy 1");
  finish(slots, 2);
  EXPECT_EQ(slots.waitForFile(0, 1ms), Wait::TimedOut);
  slots.finishFile(0, FileResult::Corrected, FileLog(), FileOutcome(), L"copy 0");
  EXPECT_EQ(slots.waitForFile(0, 1ms), Wait::TimedOut);  // not on the disk yet
  slots.flushDone(0, true);
  ASSERT_EQ(slots.waitForFile(0, 1ms), Wait::Ready);
  const FileSlots::Finished zero = slots.take(0);
  EXPECT_EQ(zero.copy, L"copy 0");
  EXPECT_TRUE(zero.copyOnDisk);
  slots.flushDone(1, false);
  ASSERT_EQ(slots.waitForFile(1, 1ms), Wait::Ready);
  EXPECT_FALSE(slots.take(1).copyOnDisk);
  ASSERT_EQ(slots.waitForFile(2, 1ms), Wait::Ready);
  EXPECT_EQ(slots.take(2).result, FileResult::Refused);
}

TEST(file_slots, a_stop_starts_nothing_more_and_ends_the_wait_for_a_file_not_started) {
  SlotsOf all({1, 1, 1, 1}, 1);
  FileSlots& slots = all.slots;
  StopToken& stop = all.stop;
  ASSERT_EQ(takeWhileRoom(slots, 2), (std::vector<int>{0, 1}));
  slots.finishFile(1, FileResult::Corrected, FileLog(), FileOutcome(), L"copy 1");
  std::future<Wait> waitForZero =
      std::async(std::launch::async, [&] { return slots.waitForFile(0, 0ms); });
  stop.requestStop(false);
  int index = -1;
  EXPECT_FALSE(takeFile(slots, index));
  // File 0 is in work: its worker finishes it (its corrector sees the stop).
  EXPECT_EQ(waitForZero.wait_for(20ms), std::future_status::timeout);
  finish(slots, 0, FileResult::Cancelled);
  EXPECT_EQ(waitForZero.get(), Wait::Ready);
  EXPECT_EQ(slots.take(0).result, FileResult::Cancelled);
  EXPECT_EQ(slots.waitForFile(2, 0ms), Wait::Stopped);
  EXPECT_EQ(slots.copiesNotTaken(), std::vector<std::wstring>{L"copy 1"});
}

TEST(file_slots, held_workers_start_nothing_until_released) {
  SlotsOf all({1, 1}, 2);
  FileSlots& slots = all.slots;
  StopToken& stop = all.stop;
  stop.hold(true);
  std::future<int> waiting = std::async(std::launch::async, [&] {
    int index = -1;
    return takeFile(slots, index) ? index : -1;
  });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  stop.hold(false);
  EXPECT_EQ(waiting.get(), 0);

  // A stop releases the hold and answers it.
  stop.hold(true);
  std::future<bool> report = std::async(std::launch::async, [&] { return stop.waitWhileHeld(); });
  EXPECT_EQ(report.wait_for(20ms), std::future_status::timeout);
  stop.requestStop(true);
  EXPECT_TRUE(report.get());
  EXPECT_TRUE(stop.confirmed());
}

}  // namespace
