// Presets: named lists of codec options, built in or read from a text file,
// loaded by the options "apre", "vpre", "spre" and "fpre".
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <strings.h>

#include "engine/FFmpeg.h"
#include "engine/PresetTable.h"
#include "engine/ValueText.h"

namespace reelsmith::engine {

namespace {

const TOptionsPreset* FindBuiltinPreset(const std::string& name) {
  for (const TOptionsPreset& preset : kOptionsPresets)
    if (strcasecmp(preset.name, name.c_str()) == 0) return &preset;
  return nullptr;
}

// The whole file as text; false when there is no readable file at `path`.
bool ReadPresetFile(const std::string& path, std::string& text) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// "\r\n" and lone "\r" become "\n".
std::string NormaliseLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      result += text[i];
    } else {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return result;
}

}  // namespace

void TCustomFFmpeg::load_preset(const std::string& kind, const std::string& name) {
  if (name.empty()) return;

  // The name the preset was found under, which failures quote.
  std::string presetName = name;
  std::string text;
  const TOptionsPreset* builtin = nullptr;
  if (kind != "fpre") {
    builtin = FindBuiltinPreset(name);
    if (builtin == nullptr) {
      // A short name such as "ipod" means the preset of the codec chosen
      // for the kind's stream type ("libx264-ipod").
      const std::string* codecName = nullptr;
      if (kind[0] == 'v' && !m_opt.videoCodecName.empty())
        codecName = &m_opt.videoCodecName;
      else if (kind[0] == 'a' && !m_opt.audioCodecName.empty())
        codecName = &m_opt.audioCodecName;
      else if (!m_opt.subtitleCodecName.empty())
        codecName = &m_opt.subtitleCodecName;
      if (codecName != nullptr) {
        presetName = *codecName + "-" + name;
        builtin = FindBuiltinPreset(presetName);
        if (builtin == nullptr) presetName = name;
      }
    }
  }
  if (builtin != nullptr) {
    text = builtin->text;
  } else if (!ReadPresetFile(name, text)) {
    throw FFmpegException("Preset \"" + name + "\" not found");
  }

  std::istringstream lines(NormaliseLineBreaks(TrimBlanks(text)));
  std::string line;
  while (std::getline(lines, line)) {
    line = TrimBlanks(line);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : TrimBlanks(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? std::string() : TrimBlanks(line.substr(equals + 1));
    if (key.empty() || value.empty())
      throw FFmpegException(presetName + ": Invalid syntax: \"" + line + "\"");

    const std::string lowerKey = AsciiLower(key);
    if (lowerKey == "acodec" || lowerKey == "vcodec" || lowerKey == "scodec") {
      SetOption(lowerKey, value);
    } else if (!set_generic_option(key, value)) {
      throw FFmpegException(presetName + ": Invalid option or argument: \"" + line + "\", parsed as \"" + key +
                            "\" = \"" + value + "\"");
    }
  }
}

}  // namespace reelsmith::engine
