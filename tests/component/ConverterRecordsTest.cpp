// The task list as the records and option lines build it: what reaches the
// engine, the codec queue of the extra streams, the limits and failures,
// and the "while working" rule.
#include <ctime>
#include <stdexcept>

#include "component/ConverterTestSupport.h"
#include "component/VAvudaZOZRecords.h"

namespace reelsmith::test {
namespace {

using component::TInputOptions;
using component::TOutputOptions;

// Adds readers for a task's first output, as the records built it before any run.
class ConverterRecordsTest : public ConverterTest {
 protected:
  // The encoder names of the audio streams of a task's first output.
  std::vector<std::string> AudioEncoders(int task) {
    std::vector<std::string> names;
    // Walks the stream setups of output 0 in order, so the list follows the order of the audio
    // streams.
    for (const engine::TOutputStreamSetup& stream : converter.Task(task).OutputFile(0).streams)
      if (stream.codec->codec_type == AVMEDIA_TYPE_AUDIO)
        names.push_back(stream.encoder ? stream.encoder->name : "none");
    return names;
  }
  std::string OutputMetadata(int task, const char* key) {
    const AVDictionaryEntry* entry =
        ff::avutil.av_dict_get(converter.Task(task).OutputFile(0).context->metadata, key, nullptr, 0);
    // A missing key reads as the empty string.
    return entry ? entry->value : "";
  }
};

TEST_F(ConverterRecordsTest, OptionTextIsSplitIntoLowerCaseNamesAndWholeValues) {
  // The whole text is trimmed but single lines are not. Lines split on CR, LF, CRLF or the text
  // "<CRLF>", and names are lower-cased up to the first "=". Empty lines and lines with an empty
  // name are dropped, and a line without "=" gets an empty value.
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> lines;
  } cases[] = {
      {"  \r\n", {}},
      {"acodec=mp2<CRLF>NewAudio=<CRLF>", {{"acodec", "mp2"}, {"newaudio", ""}}},
      {"a=1\r\nb=2\rc=3\nd", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", ""}}},
      {"  vf=crop=100:100 ", {{"vf", "crop=100:100"}}},
      {"X = y \n\n=5", {{"x ", " y "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const component::TOptionLine& line : component::SplitOptionLines(c.text))
      lines.emplace_back(line.name, line.value);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(ConverterRecordsTest, InputRecordTakesTheNameAndItsFieldsWinOverLines) {
  const std::string input = Clip("in.mp4");
  const struct {
    std::int64_t startTime;
    std::int64_t expectedStart;
  } cases[] = {{5000000, 5000000}, {AV_NOPTS_VALUE, 10000000}};
  for (const auto& c : cases) {
    TInputOptions options;
    options.StartTime = c.startTime;
    options.ExtOptions = "ss=10<CRLF>vf=crop=8:8";  // vf is an output option: not applied here
    const int task = converter.AddTask(input, &options);
    ASSERT_GE(task, 0) << converter.LastErrMsg();
    // AddTask writes the opened name back into the record.
    EXPECT_EQ(options.FileName, input);
    const engine::TInputFile& opened = converter.Task(task).InputFile(0);
    // Opening seeks to the start and shifts the input's clock back by it.
    const std::int64_t fileStart = opened.context->start_time == AV_NOPTS_VALUE ? 0 : opened.context->start_time;
    // Negating tsOffset and removing the file's own start gives the seek point. For example, a
    // start of 0 with an offset of -10000000 yields 10000000.
    EXPECT_EQ(-opened.tsOffset - fileStart, c.expectedStart);
    EXPECT_EQ(converter.Task(task).Options().videoFilters, "");
  }
  EXPECT_EQ(converter.InputProbe(0, 0).VideoStreamCount(), 1);
}

// Record fields are the codec defaults; without one, the first line is.
// Every such line also waits in the queue of the streams that "newaudio"
// lines add, each taking the next one.
TEST_F(ConverterRecordsTest, ExtraAudioStreamsTakeTheQueuedCodecs) {
  const std::string input = Clip("in.mp4", {.seconds = 0.2, .width = 64, .height = 48});
  const struct {
    const char* audioCodec;
    std::vector<std::string> encoders;
  } cases[] = {{"aac", {"aac", "mp2", "ac3"}}, {"", {"mp2", "mp2", "ac3"}}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.audioCodec);
    // The output name stays empty here and is set below together with the options.
    const int task = AddConversion(input, "");
    TOutputOptions options;
    options.AudioCodec = c.audioCodec;
    options.ExtOptions = "acodec=mp2<CRLF>newaudio=<CRLF>acodec=ac3<CRLF>newaudio=";
    ASSERT_TRUE(converter.SetOutputFile(task, dir.File("out" + std::to_string(index++) + ".mkv"), &options))
        << converter.LastErrMsg();
    // With "aac", the main stream takes the field, and the two added streams take mp2 and then
    // ac3. Without the field, the main stream takes the first line, mp2, and the queue still hands
    // mp2 and ac3 to the added streams.
    EXPECT_EQ(AudioEncoders(task), c.encoders);
  }
}

TEST_F(ConverterRecordsTest, OutputFieldsReachTheEngine) {
  const std::string input = Clip("in.mp4");
  const int task = AddConversion(input, "");
  TOutputOptions options;
  options.ExtOptions = "vfilters=crop=32:32:0:0<CRLF>t=9";
  // In microseconds, this 1.5 s replaces the 9 s from the t line.
  options.Duration = 1500000;
  options.Metadata.Year = 2009;
  // A title containing "=" must reach the metadata whole.
  options.Metadata.Title = "a=b";
  ASSERT_TRUE(converter.SetOutputFile(task, dir.File("out.mp4"), &options)) << converter.LastErrMsg();
  EXPECT_EQ(options.FileName, dir.File("out.mp4"));
  const engine::TOptionState& state = converter.Task(task).Options();
  EXPECT_EQ(state.videoFilters, "crop=32:32:0:0");  // "vfilters" counts as "vf"; its value stays whole
  EXPECT_EQ(state.recordingTime, 1500000);          // the field wins over the line
  EXPECT_EQ(OutputMetadata(task, "year"), "2009");
  EXPECT_EQ(OutputMetadata(task, "title"), "a=b");
}

TEST_F(ConverterRecordsTest, TimeStampIsLocalTimeWithTheStandardOffset) {
  const std::string input = Clip("in.mp4");
  const std::int64_t now = std::time(nullptr);
  const struct {
    double timeStamp;
    std::int64_t expected;  // seconds since 1970 UTC; -1: about now
  } cases[] = {
      {44013.5, 1593601200},  // 2020-07-01 12:00 local is taken as 11:00 UTC: daylight saving not considered
      {43831.0, 1577833200},  // 2020-01-01 00:00 local, 2019-12-31 23:00 UTC
      {-1.0, 0},              // not applied
      {0.0, -1},
  };
  {
    // Central Europe: UTC+1 in winter, UTC+2 in summer.
    ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    int index = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.timeStamp);
      const int task = AddConversion(input, "");
      TOutputOptions options;
      options.Metadata.TimeStamp = c.timeStamp;
      EXPECT_TRUE(converter.SetOutputFile(task, dir.File("out" + std::to_string(index++) + ".mp4"), &options));
      // The day count is turned into UTC using only the zone's standard offset, so winter and
      // summer stamps both sit one hour before the UTC reading of their wall time.
      const std::int64_t stamp = converter.Task(task).Options().recordingTimestamp;
      // A time stamp of 0 means now, allowing five seconds of drift. A time stamp of -1 leaves the
      // stamp unset, and it reads as 0.
      if (c.expected == -1)
        EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(now), 5.0);
      else
        EXPECT_EQ(stamp, c.expected);
    }
  }
  // ScopedEnv restored TZ at the end of its scope, but the C library keeps the zone it read until
  // tzset runs again.
  tzset();  // the process's own zone again
}

TEST_F(ConverterRecordsTest, FailuresReturnTheReason) {
  const std::string input = Clip("in.mp4");
  TInputOptions badInput;
  badInput.ExtOptions = "aspect=0";
  // aspect=0 is rejected while the input is being opened, so no task is added.
  EXPECT_EQ(converter.AddTask(input, &badInput), -1);
  EXPECT_EQ(converter.LastErrMsg(), "Incorrect aspect ratio specification.");
  EXPECT_EQ(converter.AddTask(dir.File("missing.mp4")), -1);
  EXPECT_NE(converter.LastErrMsg().find("missing.mp4"), std::string::npos) << converter.LastErrMsg();
  // Neither failed AddTask leaves a task behind.
  EXPECT_EQ(converter.TaskCount(), 0);

  const int task = AddConversion(input, "");
  TOutputOptions badOutput;
  badOutput.VideoTag = "abc";
  EXPECT_FALSE(converter.SetOutputFile(task, dir.File("bad.mp4"), &badOutput));
  EXPECT_EQ(converter.LastErrMsg(), "video tag parameter must be 4 chars");
  // An extension that no output format claims fails, with the path in the message.
  EXPECT_FALSE(converter.SetOutputFile(task, dir.File("bad.unknownextension")));
  EXPECT_EQ(converter.LastErrMsg(),
            "Unable to find a suitable output format for '" + dir.File("bad.unknownextension") + "'");
  // An index past the task list throws rather than returning false.
  EXPECT_THROW(converter.SetOutputFile(5, dir.File("out.mp4")), std::out_of_range);

  // Twenty outputs fit on one task. The twenty-first is refused, and the count stays at 20.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(converter.SetOutputFile(task, dir.File("out" + std::to_string(i) + ".mp4"))) << converter.LastErrMsg();
  EXPECT_FALSE(converter.SetOutputFile(task, dir.File("out20.mp4")));
  EXPECT_EQ(converter.LastErrMsg(), "max output files 20 reached");
  EXPECT_EQ(converter.Task(task).OutputCount(), 20);
}

TEST_F(ConverterRecordsTest, PropertiesKeepTheirRules) {
  EXPECT_EQ(converter.Version(), "3.3");
  EXPECT_EQ(converter.ProgressInterval(), 500);
  converter.SetProgressInterval(50);
  // Values below 100 are raised to 100, and values at or above it are kept as given.
  EXPECT_EQ(converter.ProgressInterval(), 100);
  converter.SetProgressInterval(101);
  EXPECT_EQ(converter.ProgressInterval(), 101);

  const std::string input = Clip("in.mp4");
  AddConversion(input, "");
  converter.SetPreview(true);
  // The preview setters also change tasks that were already added.
  EXPECT_EQ(converter.Task(0).PreviewFlags(), engine::kPreviewWindow);
  converter.SetPreviewBitmap(true);
  converter.SetPreview(false);
  // Each setter changes only its own flag, so switching the window off keeps the bitmap flag.
  EXPECT_EQ(converter.Task(0).PreviewFlags(), engine::kPreviewBitmap);
  AddConversion(input, "");  // a new task copies both
  EXPECT_EQ(converter.Task(1).PreviewFlags(), engine::kPreviewBitmap);
}

TEST_F(ConverterRecordsTest, AfterARunTheListIsLockedUntilCleared) {
  const std::string input = Clip("in.mp4");
  AddConversion(input, dir.File("out.mp4"));
  // Every task has terminated once StartTask returns, yet the list stays locked.
  converter.StartTask(0);
  ASSERT_TRUE(converter.AllTerminated());
  const struct {
    const char* message;
    std::function<void()> call;
  } operations[] = {
      {"Cannot AddTask while working.", [&] { converter.AddTask(input); }},
      {"Cannot SetOutputFile while working.", [&] { converter.SetOutputFile(0, dir.File("more.mp4")); }},
      {"Cannot RemoveTask while working.", [&] { converter.RemoveTask(0); }},
      {"Cannot StartTask while working.", [&] { converter.StartTask(0); }},
  };
  // Each call must throw a runtime_error that names the operation, and returning normally counts
  // as a failure.
  for (const auto& operation : operations) {
    try {
      operation.call();
      ADD_FAILURE() << "no exception: " << operation.message;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), operation.message);
    }
  }
  converter.ClearTasks();
  EXPECT_FALSE(converter.Working());
  // Clearing unlocks the list, and the next task gets index 0 again.
  EXPECT_EQ(converter.AddTask(input), 0) << converter.LastErrMsg();
}

}  // namespace
}  // namespace reelsmith::test
