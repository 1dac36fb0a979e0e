// reelsmith-cli: the command-line front end over the same core as the
// desktop program.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/GlobalUnit.h"
#include "app/ProfileFileInstaller.h"
#include "cli/ConvertCommand.h"
#include "cli/EngineCommand.h"
#include "cli/PlayCommand.h"
#include "cli/ProbeCommand.h"

namespace {

// Printed to standard output for --help and, after an unknown command, to standard error.
constexpr char kUsage[] =
    "Usage: reelsmith-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Reelsmith converts video and audio files for devices and common formats.\n"
    "\n"
    "Commands:\n"
    "  convert [--profile CODE] [--out DIR] [--trim START,LENGTH]\n"
    "          [--crop TOP,LEFT,BOTTOM,RIGHT] [--no] [--effects B,C,S,E]\n"
    "          [--text TEXT|--image FILE [ITEM OPTIONS]]... FILE...\n"
    "                  convert the files with the current profile, as the desktop\n"
    "                  program's Start does; --profile and --out are stored in the\n"
    "                  settings; --trim keeps START seconds on for LENGTH seconds\n"
    "                  (0: to the end); --crop takes even pixel margins; --no answers\n"
    "                  the size question No; the picture edits and watermark\n"
    "                  options are listed by convert --help\n"
    "  play FILE [--start-paused] [--seek SECONDS] [--for SECONDS]\n"
    "          [--snapshot OUT.bmp] [--mute]\n"
    "                  play the file without a window (sound through SDL), printing\n"
    "                  each state change and position; stop after --for seconds or\n"
    "                  at the end; --snapshot saves the last shown picture\n"
    "  probe FILE...   print the container and stream facts of each file\n"
    "  engine [-NAME VALUE]... -i INPUT [-NAME VALUE]... OUTPUT...\n"
    "                  set up one conversion task as a command line describes it:\n"
    "                  each -NAME VALUE is an engine option (every option takes one\n"
    "                  value, flags too: -vn 1), -i opens an input, -join 1 makes\n"
    "                  the next output join the inputs, other arguments open outputs\n"
    "  --help          show this text\n"
    "  --version       show the program version\n"
    "\n"
    "Settings and profiles live in $REELSMITH_DATA_DIR, else\n"
    "$XDG_CONFIG_HOME/reelsmith/ (default ~/.config/reelsmith/).\n";

// The start-up steps shared by every command: the global object and the
// profile file in the data folder.
std::unique_ptr<reelsmith::app::TGlobalObject> StartUp() {
  // The global object comes first, because the profile file's destination is its ProfileIniPath.
  auto global = reelsmith::app::CreateGlobalObject();
  using reelsmith::app::ProfileInstallResult;
  const ProfileInstallResult installed =
      reelsmith::app::InstallProfileFile(reelsmith::app::ShippedProfileFilePath(), global->ProfileIniPath());
  // Neither failure stops the command; each only prints a warning to standard error, and any other
  // result prints nothing.
  if (installed == ProfileInstallResult::NoShippedCopy)
    std::fprintf(stderr, "warning: the program's profile file was not found; profiles use their defaults\n");
  else if (installed == ProfileInstallResult::CopyFailed)
    std::fprintf(stderr, "warning: cannot write %s\n", global->ProfileIniPath().c_str());
  // The caller holds the object for as long as its command runs.
  return global;
}

}  // namespace

// Dispatches on the first argument. Every known command starts up before it runs; an unknown one
// does not.
int main(int argc, char** argv) {
  // No command at all is treated as --help and exits 0.
  const std::string command = argc > 1 ? argv[1] : "--help";
  if (command == "--help" || command == "-h") {
    // Help and version start up too, so the profile file is installed before the usage or version
    // text is printed.
    auto global = StartUp();
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    auto global = StartUp();
    // Title and version text are printed back to back, with no separator added here.
    std::printf("%s%s\n", global->ProductTitle().c_str(), global->GetFileVersionText().c_str());
    return 0;
  }
  if (command == "probe") {
    auto global = StartUp();
    // Each command receives the arguments after its own name; only convert also gets the global
    // object.
    return reelsmith::cli::RunProbeCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (command == "convert") {
    auto global = StartUp();
    return reelsmith::cli::RunConvertCommand(*global, std::vector<std::string>(argv + 2, argv + argc));
  }
  if (command == "play") {
    auto global = StartUp();
    return reelsmith::cli::RunPlayCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (command == "engine") {
    auto global = StartUp();
    return reelsmith::cli::RunEngineCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  // An unknown command gets status 2, the same as an unreadable command line inside a command.
  std::fprintf(stderr, "reelsmith-cli: unknown command '%s'\n%s", command.c_str(), kUsage);
  return 2;
}
