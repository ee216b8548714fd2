#include "frontend/screen_html.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/terminal_cells.h"
#include "platform/cp437.h"
#include "platform/machine.h"

namespace dosinst {

namespace {

constexpr int COLUMNS = 80, ROWS = 25;

// The 16 colours of the text mode as the colour adapters show them.
constexpr const char* PALETTE[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                     "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                     "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
// The greys of a monochrome display: normal and bright text, the dark.
constexpr const char* MONO_NORMAL = "#aaaaaa";
constexpr const char* MONO_BRIGHT = "#ffffff";
constexpr const char* MONO_DARK = "#000000";

bool monochrome_display(const Machine& m) {
  if (m.video_mode() == 7) return true;
  const auto& a = m.video.adapters();
  if (a.empty()) return false;
  return a.front() == Adapter::mda || a.front() == Adapter::hercules || a.front() == Adapter::ega_mono ||
         a.front() == Adapter::vga_mono;
}

std::string hex2(unsigned v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02x", v & 0xFF);
  return b;
}

// Foreground and background of an attribute on a monochrome display, as
// the terminal shows it without colours: reverse, bright, invisible.
void mono_colours(uint8_t attribute, const char*& fg, const char*& bg, bool& underline) {
  const MonoLook look = monochrome_look(attribute);
  fg = look.bold ? MONO_BRIGHT : MONO_NORMAL;
  bg = MONO_DARK;
  if (look.reverse) {
    bg = fg;
    fg = MONO_DARK;
  }
  if (look.invisible) fg = bg;
  underline = look.underline;
}

// One class per attribute: "cXX" in colour, "mXX" in greys. Bit 7 blinks.
std::string attribute_rules() {
  std::string css;
  for (unsigned a = 0; a < 256; ++a) {
    const std::string blink = a & 0x80 ? ";animation:blink 1.07s step-end infinite" : "";
    css += ".c" + hex2(a) + "{color:" + PALETTE[a & 15] + ";background:" + PALETTE[(a >> 4) & 7] + blink + "}\n";
    const char *fg = nullptr, *bg = nullptr;
    bool underline = false;
    mono_colours(static_cast<uint8_t>(a), fg, bg, underline);
    css += ".m" + hex2(a) + "{color:" + fg + ";background:" + bg + (underline ? ";text-decoration:underline" : "") +
           blink + "}\n";
  }
  return css;
}

// With scripts the page is a viewer: the snapshot in view at full size on
// top (#view), below it the strip of all of them, small. Without, the strip
// alone at full size.
std::string style_sheet() {
  const std::string w = std::to_string(HTML_CELL_WIDTH), h = std::to_string(HTML_CELL_HEIGHT);
  return "body{margin:0;background:#1e1e1e;color:#dddddd;font:14px sans-serif}\n"
         "figure{margin:0;padding:8px;width:" + std::to_string(COLUMNS * HTML_CELL_WIDTH) + "px}\n"
         "figcaption{height:24px;line-height:24px;white-space:nowrap;overflow:hidden}\n"
         ".js #strip{display:flex;overflow-x:auto;gap:4px;padding:4px}\n"
         ".js #strip figure{zoom:0.25;cursor:pointer;flex:none}\n"
         ".js #strip figcaption{font-size:48px;height:64px;line-height:64px}\n"
         ".js #strip figure.now{background:#6a6aa0}\n"
         ".screen{position:relative;display:grid;grid-template-columns:repeat(80," + w + "px);grid-auto-rows:" + h +
         "px;font-family:'DejaVu Sans Mono','Liberation Mono',monospace;font-size:17px;line-height:" + h + "px}\n"
         ".screen i{font-style:normal;display:block;overflow:hidden;white-space:pre;text-align:center}\n"
         ".cursor{position:absolute;width:" + w + "px}\n"
         "@keyframes blink{50%{color:transparent}}\n" +
         attribute_rules();
}

void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: append_utf8(out, c);
  }
}

void append_escaped_text(std::string& out, const std::string& utf8) {
  for (char c : utf8) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
}

// The cursor as the adapter draws it: the scan lines from start to end of
// its cell, in the cell's foreground colour. Nothing when bit 13 of the
// shape is set, the start lies below the end or the cursor is off screen.
void append_cursor(std::string& out, const ScreenPicture& p) {
  const int row = p.cursor >> 8, col = p.cursor & 0xFF;
  int start = (p.shape >> 8) & 0x1F, end = p.shape & 0x1F;
  if ((p.shape & 0x2000) || start > end || row >= ROWS || col >= COLUMNS) return;
  const int lines = p.char_height;
  if (start >= lines) return;
  if (end >= lines) end = lines - 1;
  const int top = row * HTML_CELL_HEIGHT + start * HTML_CELL_HEIGHT / lines;
  const int bottom = row * HTML_CELL_HEIGHT + (end + 1) * HTML_CELL_HEIGHT / lines;
  const uint8_t attribute = p.cells[static_cast<size_t>((row * COLUMNS + col) * 2 + 1)];
  const char* colour = PALETTE[attribute & 15];
  if (p.monochrome) {
    const char *fg = nullptr, *bg = nullptr;
    bool underline = false;
    mono_colours(attribute, fg, bg, underline);
    colour = fg;
  }
  out += "<div class=cursor style=\"left:" + std::to_string(col * HTML_CELL_WIDTH) + "px;top:" + std::to_string(top) +
         "px;height:" + std::to_string(bottom - top) + "px;background:" + colour + "\"></div>";
}

void append_picture(std::string& out, const ScreenPicture& p, size_t number) {
  // No id: an address #sN must not make the browser scroll to the strip.
  out += "<figure><figcaption>" + std::to_string(number) + " \u00b7 ";
  append_escaped_text(out, p.caption);
  out += "</figcaption><div class=screen>";
  const char prefix = p.monochrome ? 'm' : 'c';
  for (int i = 0; i < ROWS * COLUMNS; ++i) {
    const uint8_t ch = p.cells[static_cast<size_t>(i * 2)], at = p.cells[static_cast<size_t>(i * 2 + 1)];
    out += "<i class=";
    out += prefix;
    out += hex2(at);
    out += '>';
    append_escaped(out, cp437_glyph(ch));
    out += "</i>";
  }
  append_cursor(out, p);
  out += "</div></figure>\n";
}

// Left/Up and Right/Down step through the snapshots, a click on one in the
// strip shows it; the one in view is kept in the address (#sN), so a link
// shows it again. Only the strip scrolls to its mark, never the page, so
// the snapshot in view stays where it is.
constexpr const char* VIEWER =
    "<script>\n"
    "(function(){\n"
    "document.documentElement.className='js';\n"
    "var strip=document.getElementById('strip'),f=strip.getElementsByTagName('figure');\n"
    "var view=document.getElementById('view'),i=0;\n"
    "function show(n){if(!f.length||n<0||n>=f.length)return;f[i].className='';i=n;f[i].className='now';\n"
    "var c=f[i].cloneNode(true);c.className='';view.replaceChildren(c);\n"
    "var r=f[i].getBoundingClientRect(),b=strip.getBoundingClientRect();\n"
    "if(r.left<b.left||r.right>b.right)strip.scrollLeft+=r.left-b.left-(b.width-r.width)/2;\n"
    "history.replaceState(null,'','#s'+(i+1));}\n"
    "var m=/^#s(\\d+)$/.exec(location.hash);\n"
    "show(m?Math.min(Math.max(+m[1]-1,0),f.length-1):0);\n"
    "for(var k=0;k<f.length;++k)f[k].addEventListener('click',show.bind(null,k));\n"
    "document.addEventListener('keydown',function(e){\n"
    "if(e.key==='ArrowRight'||e.key==='ArrowDown'){show(i+1);e.preventDefault();}\n"
    "else if(e.key==='ArrowLeft'||e.key==='ArrowUp'){show(i-1);e.preventDefault();}});\n"
    "})();\n"
    "</script>\n";

}  // namespace

ScreenPicture picture_of(const Machine& m, std::string caption) {
  ScreenPicture p;
  std::memcpy(p.cells.data(), m.displayed_screen(), p.cells.size());
  p.cursor = m.cursor_position(m.displayed_page());
  p.shape = m.cursor_shape();
  p.monochrome = monochrome_display(m);
  // Colour adapters take cursor shapes in the 8 lines of the CGA cell
  // (the VGA BIOS scales them); monochrome ones in their 14 lines.
  p.char_height = p.monochrome ? 14 : 8;
  p.caption = std::move(caption);
  return p;
}

namespace {

// The page is its head, one figure per snapshot, and its tail.
std::string page_head() {
  return "<!DOCTYPE html>\n<html lang=en>\n<head>\n<meta charset=utf-8>\n<title>dosinst screens</title>\n<style>\n" +
         style_sheet() + "</style>\n</head>\n<body>\n<div id=view></div>\n<div id=strip>\n";
}

std::string page_tail() { return std::string("</div>\n") + VIEWER + "</body>\n</html>\n"; }

std::string figure(const ScreenPicture& p, size_t number) {
  std::string out;
  append_picture(out, p, number);
  return out;
}

// Writes all of `text` at `offset`, or appends it when `offset` is -1;
// 0 or the cause of the failure.
int write_all(int fd, const std::string& text, off_t offset = -1) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = offset < 0 ? ::write(fd, text.data() + done, text.size() - done)
                                 : ::pwrite(fd, text.data() + done, text.size() - done,
                                            offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

std::string screen_html_page(const std::vector<ScreenPicture>& pictures) {
  std::string out = page_head();
  for (size_t i = 0; i < pictures.size(); ++i) out += figure(pictures[i], i + 1);
  return out + page_tail();
}

ScreenHtmlFile::~ScreenHtmlFile() {
  if (fd_ >= 0) ::close(fd_);
}

// A regular file (or none yet) gets the empty page written beside it and
// renamed over it, and stays open: each snapshot is then written over the
// tail, followed by the tail again, so the file is a complete page after
// every snapshot and no snapshot is written twice. A device or a pipe
// named as the page cannot be rewritten: it gets the whole page at the end.
bool ScreenHtmlFile::start(std::string& error) {
  struct stat st {};
  streamed_ = ::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  int why = 0;
  if (streamed_) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) why = errno;
  } else {
    const std::string temp = path_ + ".tmp-" + std::to_string(::getpid());
    fd_ = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      why = errno;
    } else {
      const std::string head = page_head();
      why = write_all(fd_, head + page_tail());
      if (why == 0 && ::rename(temp.c_str(), path_.c_str()) != 0) why = errno;
      if (why != 0) ::unlink(temp.c_str());
      end_ = static_cast<off_t>(head.size());
    }
  }
  if (why == 0) return true;
  error = "--screen-html: cannot write '" + path_ + "': " + std::strerror(why);
  return false;
}

void ScreenHtmlFile::add(const Machine& m, const std::string& caption) {
  const std::string f = figure(picture_of(m, caption), ++count_);
  if (streamed_) {
    held_ += f;
    return;
  }
  const int why = failure_.empty() ? write_all(fd_, f + page_tail(), end_) : 0;
  end_ += static_cast<off_t>(f.size());
  note_failure(why);
}

void ScreenHtmlFile::finish() {
  if (fd_ < 0) return;
  int why = 0;
  if (streamed_ && failure_.empty()) why = write_all(fd_, page_head() + held_ + page_tail());
  if (::close(fd_) != 0 && why == 0) why = errno;
  fd_ = -1;
  note_failure(why);
}

void ScreenHtmlFile::note_failure(int why) {
  if (why != 0 && failure_.empty()) failure_ = "--screen-html: cannot write '" + path_ + "': " + std::strerror(why);
}

}  // namespace dosinst
