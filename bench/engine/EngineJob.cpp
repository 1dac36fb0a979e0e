#include "bench/engine/EngineJob.h"

#include <exception>

#include "engine/FFmpeg.h"

namespace reelsmith::bench {

std::string RunEngineJob(const TJob& job, const std::string& input, const std::string& output, int threads,
                         const engine::TCustomHookNotify& hook) {
  engine::TFFmpeg task;
  try {
    task.ResetTask();
    // An option of the input, as the application gives it.
    task.SetOption("threads", std::to_string(threads));
    if (!task.open_input_file(input)) return task.LastErrMsg();
    for (const auto& [name, value] : job.engineOptions) task.SetOption(name, value);
    if (task.open_output_file(output, false) < 0) return task.LastErrMsg();
  } catch (const std::exception& error) {
    return error.what();
  }
  if (job.hook && hook) {
    task.SetOnCustomHook(hook);
  } else if (job.hook) {
    // Paints nothing and asks for the picture back: the cost is the round
    // trip through the bitmap.
    task.SetOnCustomHook([](engine::TBitmap&, int, std::int64_t, bool& update, bool&) { update = true; });
  }
  task.run_task();
  if (task.ErrorOccurred()) return task.ErrorMessage();
  if (!task.Finished()) return "the task did not finish";
  return {};
}

}  // namespace reelsmith::bench
