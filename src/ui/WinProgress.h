// The progress window of a conversion run: the current task's times, size,
// position in the batch and output, a progress bar, the conversion's
// preview, the end-of-batch choices and Pause, Resume, Cancel and a
// snapshot button. Made once by the first run and kept by the main
// window's run, which feeds it; shown application-modal for every run.
// Main thread only.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>

#include <cstdint>
#include <functional>

#include "component/VAvudaZOZ.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace reelsmith::ui {

class TLetterboxImage;

class TfrmProgress : public QDialog {
  Q_OBJECT

 public:
  // The window's size at a scale of 100 %.
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 460;
  // The preview's fill, blue * 65536 + green * 256 + red.
  static constexpr int kPreviewColour = 15780518;
  static constexpr int kTimerInterval = 100;  // milliseconds between two drawings of the preview

  // What the window's commands do; every one may be empty.
  struct THandlers {
    std::function<void()> Pause;
    std::function<void()> Resume;
    // Called whenever the window is about to close (Cancel, the close box,
    // Escape, the run's end); returns when the run has stopped. Events
    // reach the window meanwhile.
    std::function<void()> StopAndWait;
    std::function<void()> Snapshot;
  };

  TfrmProgress(THandlers handlers, QWidget* parent);
  ~TfrmProgress() override;

  // A run starts: the values cleared, "Open the output folder after
  // conversion" ticked (the shut-down box keeps its state), Pause enabled
  // and Resume disabled, the preview cleared to its fill colour and its
  // timer started, the bar at 0 of 0..100; then the window is shown.
  void ShowForRun();

  // A progress report of task info.TaskIndex of taskCount; `source` is the
  // path of the file it converts. The bar shows
  // CurrentDuration * 100 / TotalDuration (whole percent), or a busy
  // indicator while the total is unknown (0 or less).
  void ShowProgress(const component::TProgressInfo& info, int taskCount, const QString& source);
  // A task has ended; a finished one puts the bar at 100. The next task's
  // speed is measured from here.
  void TaskEnded(bool finished);

  // The latest frame of the conversion, drawn into the preview at the
  // timer's next tick. Also what the snapshot saves at full size.
  void SetPreviewFrame(QImage frame) { m_previewFrame = std::move(frame); }
  const QImage& PreviewFrame() const { return m_previewFrame; }
  // The preview as drawn (the frame letterboxed on the fill colour).
  const QImage& PreviewPicture() const;

  bool OpenFolderAfterConversion() const;
  bool ShutDownAfterConversion() const;

  // The text of the "File:" value: the path itself when it has fewer than
  // 51 characters, otherwise its first 44 characters, "..", and its
  // extension (from the file name's last "." on).
  static QString OutputText(const QString& source);
  // Whole percent of a task, CurrentDuration * 100 / TotalDuration in
  // 64-bit integers, kept within 0..100; -1 when the total is not known.
  static int Percent(std::int64_t currentDuration, std::int64_t totalDuration);

 protected:
  void done(int result) override;

 private:
  void CreateControls();
  void Timer1Timer();
  void btnPauseClick();
  void btnResumeClick();
  // Conversion speed (times real time) and the time the current task
  // still needs, from the media time reached and the unpaused time spent.
  void ShowSpeed(const component::TProgressInfo& info);
  std::int64_t WorkedMilliseconds() const;

  THandlers m_handlers;
  QImage m_previewFrame;          // PreviewFrame: replaced by each preview event
  qint64 m_drawnFrameKey = 0;     // cacheKey of the frame last drawn into the preview
  bool m_closing = false;         // inside done(): a second close waits for the first
  QElapsedTimer m_taskClock;      // since the current task started
  QElapsedTimer m_pauseClock;     // since Pause, while paused
  std::int64_t m_pausedMs = 0;    // paused time of the current task before the present pause

  QLabel* lblTime = nullptr;
  QLabel* lblLength = nullptr;
  QLabel* lblSize = nullptr;
  QLabel* lblProgress = nullptr;
  QLabel* lblOutput = nullptr;
  QLabel* lblSpeed = nullptr;
  QLabel* lblRemaining = nullptr;
  QProgressBar* progbarFile = nullptr;
  TLetterboxImage* imgPreview = nullptr;
  QCheckBox* ckShutDown = nullptr;
  QCheckBox* ckOpen = nullptr;
  QPushButton* btnPause = nullptr;
  QPushButton* btnResume = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* imgbtnSnap = nullptr;
  QTimer* Timer1 = nullptr;
};

}  // namespace reelsmith::ui
