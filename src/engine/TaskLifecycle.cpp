// A task's life: construction, reset to the defaults, and the release of
// everything a task opened.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <set>

#include "component/FFmpegLoader.h"
#include "engine/FFmpeg.h"

namespace reelsmith::engine {

using component::FFmpegLoader;
using component::kConverterLibraries;

int TOutputFile::CloseFile() {
  if (!context || !context->oformat || (context->oformat->flags & AVFMT_NOFILE) || !context->pb) return 0;
  // A failed write is kept in the stream; closing may not report it again.
  const int writeError = context->pb->error;
  const int closed = ff::avformat.avio_closep(&context->pb);
  return writeError < 0 ? writeError : closed;
}

TCustomFFmpeg::TCustomFFmpeg() = default;

TCustomFFmpeg::~TCustomFFmpeg() {
  EndThreads();  // before anything the run may still be using goes
  ReleasePreviewWindow();
  if (FFmpegLoader().LibsLoaded(kConverterLibraries)) FreeTaskResources();
}

void TCustomFFmpeg::ResetTask() {
  if (!FFmpegLoader().LibsLoaded(kConverterLibraries)) return;
  FreeTaskResources();
  m_opt = TOptionState{};
  m_setOptionNames.clear();
  for (auto& pending : m_privateOptions) pending.clear();
  m_useFrameHooks = false;
  m_frameCounter = 0;
  m_join = false;
  m_running = false;
  m_stopRequested = false;
  m_finished = false;
  m_terminated = false;
  m_expectedTotalDuration = -1;
  m_lastError.clear();
  CreateOptionContexts();
}

void TCustomFFmpeg::FreeTaskResources() {
  for (auto& context : m_codecOptions) context.reset();
  m_formatOptions.reset();
  m_scalerOptions.reset();

  // Outputs: each real output once, though join mode lists it per input.
  std::set<TOutputFile*> released;
  for (const std::shared_ptr<TOutputFile>& output : m_outputFiles) {
    if (!released.insert(output.get()).second) continue;
    const bool hasFile = output->context && output->context->oformat &&
                         !(output->context->oformat->flags & AVFMT_NOFILE);
    // A run that finished its outputs closed them and reported failures;
    // what is still open belongs to a run that failed or never ran.
    {
      TIoWatch::TCall writing(m_io, TIoWatch::TCallKind::Write);
      output->CloseFile();
    }
    // An output that never received a byte is not a result; leave no empty file.
    struct stat info {};
    const char* path = output->absolutePath.c_str();
    if (hasFile && stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) unlink(path);
  }
  m_outputFiles.clear();
  m_inputFiles.clear();
  m_inputCodecs.clear();

  m_opt.intraMatrix.reset();
  m_opt.interMatrix.reset();
  m_opt.vstatsFileName.clear();
  m_opt.videoCodecName.clear();
  m_opt.audioCodecName.clear();
  m_opt.subtitleCodecName.clear();
  m_opt.videoStandard.clear();
  m_opt.rcOverride.clear();
  m_opt.videoLanguage.clear();
  m_opt.audioLanguage.clear();
  m_opt.subtitleLanguage.clear();
  m_opt.subtitleCodecTag = 0;

  m_frameHooks.Clear();
  ReleaseVideoPathState();  // hook buffer, bitmaps and scalers, filter graph, statistics file
}

void TCustomFFmpeg::Log(component::TLogLevel level, const std::string& message) {
  component::FFLogger().Log(this, level, message);
}

void TCustomFFmpeg::LogFmt(component::TLogLevel level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char line[1024];
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  Log(level, line);
}

}  // namespace reelsmith::engine
