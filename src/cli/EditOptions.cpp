/*
 * Reads the convert command's edit options into one set shared by every file. --effects sets the
 * four picture values; --text and --image each start a watermark item; the options that follow
 * shape the last item started. Text boxes without --size are measured once parsing is done, which
 * needs a GUI application object held by TextRendering. ApplyEdits then copies the result into
 * each record.
 */
#include "cli/EditOptions.h"

#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "cli/NumberList.h"
#include "edit/WaterMarks.h"

namespace reelsmith::cli {
namespace {

constexpr long kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr long kIntMax = std::numeric_limits<std::int32_t>::max();
// Largest colour, with blue, green and red in one byte each.
constexpr long kColorMax = 0xFFFFFF;

}  // namespace

const char kEditOptionsUsage[] =
    "  --effects BRIGHTNESS,CONTRAST,SATURATION,EXPOSURE\n"
    "                 picture values: 0..512 (256 unchanged), -100..100 (0),\n"
    "                 0..512 (256; 0 grey), -255..512 (0)\n"
    "  --text TEXT    start a text watermark; --image FILE a picture watermark\n"
    "                 (a bitmap file drawn at its own size). Options after an item:\n"
    "    --at LEFT,TOP          position in source pixels (may be negative)\n"
    "    --size WIDTH,HEIGHT    text box (default: measured from the text)\n"
    "    --alpha 0..255         opacity (default 255)\n"
    "    --seconds FIRST,LAST   shown from second FIRST to LAST inclusive\n"
    "                           (default: the whole file)\n"
    "    --font NAME,SIZE,STYLE,COLOR  text font: size in points, style bits\n"
    "                           1 bold, 2 italic, 4 underline, 8 strike-out\n"
    "    --back COLOR           fill the text box (default: transparent)\n"
    "                 Colours are blue * 65536 + green * 256 + red, decimal or 0x-hex.\n";

std::optional<std::string> ReadEditOption(const std::string& option, const std::function<const std::string*()>& value,
                                          FileEdits& edits) {
  static const char* const kItemOptions[] = {"--at", "--size", "--alpha", "--seconds", "--font", "--back"};
  const bool itemOption = std::find(std::begin(kItemOptions), std::end(kItemOptions), option) != std::end(kItemOptions);
  // Returns before reading a value, so an argument that is no edit option leaves the caller's
  // position unchanged.
  if (option != "--effects" && option != "--text" && option != "--image" && !itemOption) return std::nullopt;

  const std::string* text = value();
  if (!text) return option + " needs a value";
  std::vector<long> numbers;
  if (option == "--effects") {
    if (!ReadNumbers(*text, {{0, 512}, {-100, 100}, {0, 512}, {-255, 512}}, numbers))
      return "--effects needs BRIGHTNESS,CONTRAST,SATURATION,EXPOSURE within 0..512, -100..100, 0..512, -255..512";
    edits.effects = std::array<int, 4>{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                       static_cast<int>(numbers[2]), static_cast<int>(numbers[3])};
    return "";
  }
  if (option == "--text" || option == "--image") {
    if (text->empty()) return option + " needs a non-empty value";
    edit::TWmRec item;
    item.Kind = option == "--text" ? edit::wkText : edit::wkImage;
    (item.Kind == edit::wkText ? item.Text : item.ImageFile) = *text;
    item.TextAlpha = item.ImageAlpha = 255;
    item.StartTime = 0;
    // Default times span from second 0 to int32's maximum, so the item is shown for the whole file
    // unless --seconds says otherwise.
    item.EndTime = std::numeric_limits<std::int32_t>::max();
    edits.waterMarks.push_back(item);
    // sizeGiven grows in step with waterMarks, so index i of each describes the same item.
    edits.sizeGiven.push_back(false);
    return "";
  }

  // Item options always apply to the last item started; placed before any --text or --image, they
  // are an error.
  if (edits.waterMarks.empty()) return option + " must follow --text or --image";
  edit::TWmRec& item = edits.waterMarks.back();
  const bool isText = item.Kind == edit::wkText;
  if (!isText && (option == "--size" || option == "--font" || option == "--back"))
    return option + " applies to text items only";

  if (option == "--at") {
    if (!ReadNumbers(*text, {{kIntMin, kIntMax}, {kIntMin, kIntMax}}, numbers)) return "--at needs LEFT,TOP in pixels";
    (isText ? item.TextLeft : item.ImageLeft) = static_cast<std::int32_t>(numbers[0]);
    (isText ? item.TextTop : item.ImageTop) = static_cast<std::int32_t>(numbers[1]);
  } else if (option == "--size") {
    if (!ReadNumbers(*text, {{1, 16384}, {1, 16384}}, numbers)) return "--size needs WIDTH,HEIGHT in pixels (1..16384)";
    item.TextWidth = static_cast<std::int32_t>(numbers[0]);
    item.TextHeight = static_cast<std::int32_t>(numbers[1]);
    // The item now keeps these numbers, and MeasureTextBoxes leaves it alone.
    edits.sizeGiven.back() = true;
  } else if (option == "--alpha") {
    const std::optional<long> alpha = ReadNumber(*text, 0, 255);
    if (!alpha) return "--alpha needs a value in 0..255";
    (isText ? item.TextAlpha : item.ImageAlpha) = static_cast<std::int32_t>(*alpha);
  } else if (option == "--seconds") {
    if (!ReadNumbers(*text, {{0, kIntMax}, {0, kIntMax}}, numbers)) return "--seconds needs FIRST,LAST in whole seconds";
    item.StartTime = static_cast<std::int32_t>(numbers[0]);
    item.EndTime = static_cast<std::int32_t>(numbers[1]);
  } else if (option == "--font") {
    // The name may hold commas: the last three parts are the numbers.
    const std::vector<std::string> parts = SplitAtCommas(*text);
    std::optional<long> size, style, color;
    if (parts.size() >= 4) {
      // Counted from the end, so the name may hold commas: "Sans,Mono,12,3,255" gives name
      // "Sans,Mono", size 12, style 3 (bold and italic) and colour 255 (red by the usage formula).
      size = ReadNumber(parts[parts.size() - 3], 1, 1000);
      style = ReadNumber(parts[parts.size() - 2], 0, 15);
      color = ReadNumber(parts[parts.size() - 1], 0, kColorMax);
    }
    std::string name;
    for (std::size_t i = 0; i + 3 < parts.size(); ++i) name += (i ? "," : "") + parts[i];
    if (!size || !style || !color || name.empty())
      return "--font needs NAME,SIZE,STYLE,COLOR (size 1..1000 points, style 0..15, colour 0..0xFFFFFF)";
    item.Font = {name, static_cast<int>(*size), static_cast<unsigned>(*style), static_cast<int>(*color)};
  } else {  // --back
    const std::optional<long> color = ReadNumber(*text, 0, kColorMax);
    if (!color) return "--back needs a colour 0..0xFFFFFF";
    item.BackColor = static_cast<std::int32_t>(*color);
    // The colour alone does not fill the box: the item starts unfilled, and only --back turns
    // filling on.
    item.BackFilled = true;
  }
  return "";
}

bool HasTextItem(const FileEdits& edits) {
  return std::any_of(edits.waterMarks.begin(), edits.waterMarks.end(),
                     [](const edit::TWmRec& item) { return item.Kind == edit::wkText; });
}

// argc and argv are declared before the application, so they are destroyed after it and outlive it
// as it requires; the optional lets construction wait until the platform variable is set.
struct TextRendering::Application {
  // QGuiApplication keeps references to both for its whole life.
  int argc = 1;
  char name[16] = "reelsmith-cli";
  char* argv[2] = {name, nullptr};
  std::optional<QGuiApplication> application;
};

TextRendering::TextRendering() : m_application(std::make_unique<Application>()) {
  // The off-screen platform is picked only when QT_QPA_PLATFORM is unset or empty, so a value the
  // user set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  m_application->application.emplace(m_application->argc, m_application->argv);
}

TextRendering::~TextRendering() = default;

void MeasureTextBoxes(FileEdits& edits) {
  for (std::size_t i = 0; i < edits.waterMarks.size(); ++i) {
    edit::TWmRec& item = edits.waterMarks[i];
    // Skips picture items and text items with --size; the font used is whatever the options left
    // on the item, since measuring runs after all parsing.
    if (item.Kind != edit::wkText || edits.sizeGiven[i]) continue;
    const edit::TTextBox box = edit::MeasureWaterMarkText(item.Text, item.Font);
    item.TextWidth = box.width;
    item.TextHeight = box.height;
  }
}

void ApplyEdits(const FileEdits& edits, edit::TlvFilesRecord& record) {
  // The four picture values change only when --effects was given; otherwise the record keeps its
  // own.
  if (edits.effects) {
    record.Brightness = (*edits.effects)[0];
    record.Contrast = (*edits.effects)[1];
    record.Saturation = (*edits.effects)[2];
    record.Exposure = (*edits.effects)[3];
  }
  record.WaterMarks = edits.waterMarks;
}

}  // namespace reelsmith::cli
