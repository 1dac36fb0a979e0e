// Reading a media file's container and stream facts, as records or as a
// multi-line information text in the manner of the libraries' format dump.
// A probe opens a file itself (LoadFile) or describes a demuxer context it
// does not own (AttachContext: the conversion component's opened inputs).
//
// A probe is used by one thread at a time. An attached context belongs to
// its task: the probe must not be used while the task's worker reads it.
#pragma once

#include <cstdint>
#include <string>

#include "component/FFBaseComponent.h"
#include "component/FFmpegPtr.h"

namespace reelsmith::probe {

struct TFileStreamInfo {
  std::int64_t StartTime = -1;  // microseconds; -1 when unknown
  std::int64_t Duration = -1;   // microseconds; -1 when unknown
  int BitRate = -1;             // bit/s
  std::int64_t TimeStamp = 0;   // creation time, seconds since 1970 UTC; 0 when absent
  int Year = -1;
  int Track = -1;
  std::string Title, Author, Copyright, Comment, Album, Genre;
};

// The fields audio and video streams share.
struct TStreamInfoCommon {
  std::string Language;
  std::string CodecName;
  std::int64_t StreamStartTime = -1;  // stream time base; the libraries' no-value constant when unknown
  std::int64_t StartTime = -1;        // microseconds; -1 when unknown
  std::int64_t StreamDuration = -1;   // stream time base
  std::int64_t Duration = -1;         // microseconds; -1 when unknown
  int BitRate = -1;
};

struct TAudioStreamInfo : TStreamInfoCommon {
  int Channels = -1;
  int SampleRate = -1;
  int SampleFormat = -1;  // the libraries' sample format number
};

struct TVideoStreamInfo : TStreamInfoCommon {
  int Height = -1;
  int Width = -1;
  float AspectRatio = -1.0f;  // display aspect ratio; 0 when the sample aspect ratio is 0
  int PixelFormat = -1;       // the libraries' pixel format number
  int FrameRateNum = -1;
  int FrameRateDen = -1;
};

class TCustomAVProbe : public component::TFFBaseComponent {
 public:
  TCustomAVProbe() = default;
  ~TCustomAVProbe() override;
  TCustomAVProbe(const TCustomAVProbe&) = delete;
  TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

  // Opens the file (formatName empty: detect the format). False with
  // LastErrMsg on failure; throws std::runtime_error when the libraries are
  // not loaded ("LibAVCodec not loaded." ...).
  bool LoadFile(const std::string& fileName, const std::string& formatName);
  // Describes a context opened elsewhere; Close never closes it.
  void AttachContext(AVFormatContext* context);
  // Releases the file (closing it only when this probe opened it).
  void Close();

  TFileStreamInfo GetFileStreamInfo();
  // A negative index means the first stream of that kind.
  TAudioStreamInfo GetAudioStreamInfo(int index);
  TVideoStreamInfo GetVideoStreamInfo(int index);
  bool IsAudioStream(int index);
  bool IsVideoStream(int index);
  // A still picture attached to the file (cover art); the video stream
  // count includes such pictures.
  bool IsCoverPicture(int index);

  std::string FileName();
  std::string FormatShortName();
  std::string InfoText();

  const std::string& LastErrMsg() const { return m_lastErrMsg; }
  const std::string& ForceFormat() const { return m_forceFormat; }
  std::int64_t FileSize() const { return m_fileSize; }
  int StreamCount() const { return m_streamCount; }
  int ProgramCount() const { return m_programCount; }
  int AudioStreamCount() const { return m_audioStreamCount; }
  int VideoStreamCount() const { return m_videoStreamCount; }
  int SubtitleStreamCount() const { return m_subtitleStreamCount; }
  int FirstAudioStreamIndex() const { return m_firstAudioStreamIndex; }
  int FirstVideoStreamIndex() const { return m_firstVideoStreamIndex; }
  int FirstSubtitleStreamIndex() const { return m_firstSubtitleStreamIndex; }

 protected:
  // The described context, or nullptr. Owned by m_owned or by someone else.
  AVFormatContext* Context() const { return m_context; }
  // True with a context; otherwise sets "file not loaded." and logs it.
  bool RequireFile();

 private:
  void ComputeState();
  void ResetState();
  void Fail(const std::string& message, int libraryLevel);
  // Fills the shared fields; false (with the message set) for a bad index
  // or a stream of the other kind.
  bool FillCommon(int& index, int wantedType, TStreamInfoCommon& info);

  component::InputFormatPtr m_owned;  // set when this probe opened the file
  AVFormatContext* m_context = nullptr;
  std::string m_lastErrMsg;
  std::string m_forceFormat;
  std::int64_t m_fileSize = -1;
  int m_streamCount = -1;
  int m_programCount = -1;
  int m_audioStreamCount = -1;
  int m_videoStreamCount = -1;
  int m_subtitleStreamCount = -1;
  int m_firstAudioStreamIndex = -1;
  int m_firstVideoStreamIndex = -1;
  int m_firstSubtitleStreamIndex = -1;
};

class TAVProbe : public TCustomAVProbe {
 public:
  // The first video stream, else the first audio stream, else -1.
  int DefaultStream() const;
  // That stream's raw start time, or the file's when there is no such
  // stream; 0 when unknown.
  std::int64_t DefaultStreamStartTime() const;
};

}  // namespace reelsmith::probe
