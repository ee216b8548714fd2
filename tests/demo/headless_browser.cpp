#include "headless_browser.h"

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "demo_fixture.h"

namespace dosinst::test {

namespace {

constexpr const char* BROWSER = "/usr/bin/chromium";

}  // namespace

bool browser_available() { return ::access(BROWSER, X_OK) == 0; }

bool render_page(const std::string& page, const std::string& fragment, int width, int height,
                 const std::string& png, std::string& error, bool frames) {
  TempDir profile;  // a fresh profile: nothing of an earlier run is reused
  std::string command = std::string("timeout 120 ") + BROWSER +
                        " --headless --disable-gpu --no-first-run --disable-background-networking"
                        " --disable-component-update --disable-sync --hide-scrollbars"
                        // every cell painted before the picture is taken, also on a busy machine
                        " --run-all-compositor-stages-before-draw";
  // The browser's sandbox refuses to start as root; only then it is off.
  if (::geteuid() == 0) command += " --no-sandbox";
  if (frames) command += " --allow-file-access-from-files";
  command += " --user-data-dir=" + shell_quoted_path(profile.path());
  command += " --window-size=" + std::to_string(width) + "," + std::to_string(height);
  command += " --screenshot=" + shell_quoted_path(png);
  command += " " + shell_quoted_path("file://" + page + fragment) + " 2>&1";
  std::filesystem::remove(png);
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    error = "cannot start the browser";
    return false;
  }
  std::string output;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  const int status = ::pclose(p);
  if (status != 0 || !std::filesystem::exists(png)) {
    error = "the browser failed (status " + std::to_string(status) + "):\n" + output;
    return false;
  }
  return true;
}

}  // namespace dosinst::test
