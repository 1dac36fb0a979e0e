#include "ui/WinFileInfo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "component/VAvudaZOZ.h"
#include "probe/AVProbe.h"

namespace reelsmith::ui {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kMicrosecondsPerMillisecond = 1000;
constexpr std::int64_t kMillisecondsPerSecond = 1000;

// Paths of this many characters or more are shortened to their first
// kKeptPathCharacters, "..", the extension and two blanks.
constexpr std::size_t kLongPathCharacters = 46;
constexpr std::size_t kKeptPathCharacters = 40;

// Frame rates keep up to three decimals: 23.976 and 29.97 tell their
// standards apart, more digits tell nothing.
constexpr int kFrameRateDecimals = 3;

// Characters are counted as code points, so that no character is cut in two.
QString ShortenedName(const QString& path) {
  const std::u32string characters = path.toStdU32String();
  if (characters.size() < kLongPathCharacters) return path;
  const qsizetype nameStart = path.lastIndexOf('/') + 1;
  const qsizetype dot = path.lastIndexOf('.');
  const QString extension = dot >= nameStart ? path.mid(dot) : QString();
  return QString::fromStdU32String(characters.substr(0, kKeptPathCharacters)) + ".." + extension + "  ";
}

// Seconds with milliseconds: 12,345,678 µs read "12.345 Second".
QString DurationText(std::int64_t microseconds) {
  if (microseconds < 0) return {};
  return QString::asprintf("%lld.%.3lld Second", static_cast<long long>(microseconds / kMicrosecondsPerSecond),
                           static_cast<long long>(microseconds / kMicrosecondsPerMillisecond % kMillisecondsPerSecond));
}

// The libraries report unknown counts and rates as -1 or 0.
QString KnownNumber(std::int64_t value) { return value > 0 ? QString::number(value) : QString(); }

QString FrameRateText(int num, int den) {
  if (num <= 0 || den <= 0) return {};
  QString text = QString::number(static_cast<double>(num) / den, 'f', kFrameRateDecimals);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

// The stream's length, or the file's when the stream does not know its own.
QString TotalFrameText(const probe::TVideoStreamInfo& video, std::int64_t fileDuration) {
  const std::int64_t duration = video.Duration >= 0 ? video.Duration : fileDuration;
  if (duration < 0 || video.FrameRateNum <= 0 || video.FrameRateDen <= 0) return {};
  const double frames = static_cast<double>(duration) / kMicrosecondsPerSecond * video.FrameRateNum /
                        video.FrameRateDen;
  return QString::number(std::llround(frames));
}

// The codec part of the first audio stream's line of the information text:
// what follows "Audio: ", up to the first comma ("mp3" from "Audio: mp3,
// 44100 Hz, stereo"). Only stream lines are searched, so that a title or
// comment holding "Audio:" is not taken for one.
QString AudioFormatText(const std::string& infoText) {
  constexpr std::string_view kStreamLine = "Stream #";
  constexpr std::string_view kAudio = "Audio: ";
  std::size_t lineStart = 0;
  while (lineStart < infoText.size()) {
    std::size_t lineEnd = infoText.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = infoText.size();
    const std::string_view line = std::string_view(infoText).substr(lineStart, lineEnd - lineStart);
    if (line.starts_with(kStreamLine)) {
      if (const std::size_t audio = line.find(kAudio); audio != std::string_view::npos) {
        const std::string_view rest = line.substr(audio + kAudio.size());
        const std::string_view codec = rest.substr(0, rest.find(','));
        return QString::fromUtf8(codec.data(), static_cast<qsizetype>(codec.size()));
      }
    }
    lineStart = lineEnd + 1;
  }
  return {};
}

QLineEdit* Field(const char* name, const QString& caption, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setAccessibleName(QString(caption).remove(':'));
  return field;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAccessibleName(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

TfrmFileInfo::TfrmFileInfo(const app::TGlobalObject&, QWidget* parent)
    : QDialog(parent),
      m_converter(std::make_unique<component::TVAvudaZOZ>()),
      lblSourceName(new QLabel(this)),
      lblFileLength(new QLabel(this)),
      btn1(new QPushButton("&Ok", this)) {
  setWindowTitle("File information");
  setAccessibleName("File information");
  resize(420, 460);

  lblSourceName->setObjectName("lblSourceName");
  lblSourceName->setAccessibleName("File Name");
  lblFileLength->setObjectName("lblFileLength");
  lblFileLength->setAccessibleName("Duration");
  auto* fileForm = new QFormLayout;
  fileForm->addRow(Caption("File Name:", lblSourceName, this), lblSourceName);
  fileForm->addRow(Caption("Duration:", lblFileLength, this), lblFileLength);

  // The captions of both groups share one width, so that the fields line up.
  std::vector<QLabel*> captions;
  const auto addRow = [&captions](QGroupBox* box, const char* name, const QString& caption) {
    QLineEdit* field = Field(name, caption, box);
    captions.push_back(Caption(caption, field, box));
    static_cast<QFormLayout*>(box->layout())->addRow(captions.back(), field);
    return field;
  };
  auto* videoBox = new QGroupBox("Video ", this);
  videoBox->setAccessibleName("Video");
  new QFormLayout(videoBox);
  edtFormat = addRow(videoBox, "edtFormat", "Format:");
  edtResloution = addRow(videoBox, "edtResloution", "Resloution:");
  edtBitRate = addRow(videoBox, "edtBitRate", "Bit Rate:");
  edtFrameRate = addRow(videoBox, "edtFrameRate", "Frame Rate:");
  edtTotalFrame = addRow(videoBox, "edtTotalFrame", "Total Frame:");
  auto* audioBox = new QGroupBox("Audio", this);
  audioBox->setAccessibleName("Audio");
  new QFormLayout(audioBox);
  edtAudioForamt = addRow(audioBox, "edtAudioForamt", "Format:");
  edtAudioBitRate = addRow(audioBox, "edtAudioBitRate", "Bit Rate:");
  edtSampleRate = addRow(audioBox, "edtSampleRate", "Sample Rate:");
  edtChannel = addRow(audioBox, "edtChannel", "Channel:");
  int captionWidth = 0;
  for (const QLabel* label : captions) captionWidth = std::max(captionWidth, label->sizeHint().width());
  for (QLabel* label : captions) label->setMinimumWidth(captionWidth);

  btn1->setObjectName("btn1");
  btn1->setAccessibleName("Ok");
  btn1->setDefault(true);
  connect(btn1, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fileForm);
  layout->addWidget(videoBox);
  layout->addWidget(audioBox);
  layout->addStretch(1);
  layout->addLayout(buttons);
}

TfrmFileInfo::~TfrmFileInfo() = default;

void TfrmFileInfo::SetSourceFile(const QString& sourceFile) { m_sourceFile = sourceFile; }

void TfrmFileInfo::showEvent(QShowEvent* event) {
  ClearFields();
  if (!m_sourceFile.isEmpty()) ShowFacts();
  QDialog::showEvent(event);
}

void TfrmFileInfo::done(int result) {
  m_converter->ClearTasks();
  m_converter->AVProbe().Close();
  QDialog::done(result);
}

void TfrmFileInfo::ClearFields() {
  lblSourceName->clear();
  lblSourceName->setToolTip({});
  lblFileLength->clear();
  for (QLineEdit* field : {edtFormat, edtResloution, edtBitRate, edtFrameRate, edtTotalFrame, edtAudioForamt,
                           edtAudioBitRate, edtSampleRate, edtChannel})
    field->clear();
}

// The file is read twice: the component's own probe gives the container's
// facts and the information text, the task's input probe the streams' facts
// as a conversion would see them. A file that cannot be opened leaves every
// field empty; one with neither video nor audio shows nothing either.
void TfrmFileInfo::ShowFacts() {
  m_converter->ClearTasks();
  const std::string path = m_sourceFile.toStdString();
  component::TInputOptions input;
  component::InitInputOptions(input);
  input.FileName = path;
  const int task = m_converter->AddTask(path, &input);
  if (task < 0) return;
  probe::TAVProbe& fileProbe = m_converter->AVProbe();
  if (!fileProbe.LoadFile(path, "")) return;
  if (fileProbe.VideoStreamCount() <= 0 && fileProbe.AudioStreamCount() <= 0) return;

  lblSourceName->setText(ShortenedName(m_sourceFile));
  lblSourceName->setToolTip(m_sourceFile);
  const std::int64_t fileDuration = fileProbe.GetFileStreamInfo().Duration;
  lblFileLength->setText(DurationText(fileDuration));
  edtFormat->setText(QString::fromStdString(fileProbe.FormatShortName()));

  probe::TAVProbe& streamProbe = m_converter->InputProbe(task, 0);
  if (const int index = fileProbe.FirstVideoStreamIndex(); fileProbe.IsVideoStream(index)) {
    const probe::TVideoStreamInfo video = streamProbe.GetVideoStreamInfo(index);
    if (video.Width > 0 && video.Height > 0)
      edtResloution->setText(QString("%1x%2").arg(video.Width).arg(video.Height));
    edtBitRate->setText(KnownNumber(video.BitRate));
    edtFrameRate->setText(FrameRateText(video.FrameRateNum, video.FrameRateDen));
    edtTotalFrame->setText(TotalFrameText(video, fileDuration));
  }
  if (const int index = fileProbe.FirstAudioStreamIndex(); fileProbe.IsAudioStream(index)) {
    const probe::TAudioStreamInfo audio = streamProbe.GetAudioStreamInfo(index);
    edtAudioForamt->setText(AudioFormatText(fileProbe.InfoText()));
    edtAudioBitRate->setText(KnownNumber(audio.BitRate));
    edtSampleRate->setText(KnownNumber(audio.SampleRate));
    edtChannel->setText(KnownNumber(audio.Channels));
  }
}

}  // namespace reelsmith::ui
