// Renders an HTML page to a PNG in headless Chromium, as a person's browser
// would show it in a window of the given size.
#pragma once

#include <string>

namespace dosinst::test {

// Whether the browser is installed.
bool browser_available();

// Renders `page` (a host path) with `fragment` ("#s3", or empty) into
// `png`. False with `error` holding the browser's output when it fails.
// `frames`: the page may reach pages of other files it holds in frames
// (file:// pages are each their own origin otherwise).
bool render_page(const std::string& page, const std::string& fragment, int width, int height,
                 const std::string& png, std::string& error, bool frames = false);

}  // namespace dosinst::test
